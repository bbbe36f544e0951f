" Vostrel Helper scripts.
autocmd BufRead,BufNewFile *.vsq setfiletype vsq

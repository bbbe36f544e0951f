-- A script: comments start with ";", and vostrel-check --lsp checks it as
-- you type.
vim.bo.commentstring = '; %s'
-- An if block's lines stand two spaces in, as the examples have them and
-- as formatting (vim.lsp.buf.format) puts them.
vim.bo.shiftwidth = 2
vim.bo.softtabstop = -1
vim.bo.expandtab = true
require('vostrel').attach(vim.api.nvim_get_current_buf())

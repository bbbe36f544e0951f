-- A script: comments start with ";", and vostrel-check --lsp checks it as
-- you type.
vim.bo.commentstring = '; %s'
require('vostrel').attach(vim.api.nvim_get_current_buf())

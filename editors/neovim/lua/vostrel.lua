-- Starts vostrel-check --lsp for Vostrel Helper scripts, on Neovim 0.7 and
-- later. The checker is vim.g.vostrel_check, a full path or a name found
-- on PATH, "vostrel-check" unless set.
local M = {}

local function command()
  return { vim.g.vostrel_check or 'vostrel-check', '--lsp' }
end

local function folder(buffer)
  local name = vim.api.nvim_buf_get_name(buffer)
  return name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
end

-- Neovim 0.8 and later start a server, or reuse the one running, with one
-- call; on 0.7 one client serves every script.
local client

function M.attach(buffer)
  local config = { name = 'vostrel-check', cmd = command(), root_dir = folder(buffer) }
  if vim.lsp.start then
    vim.lsp.start(config, { bufnr = buffer, reuse_client = function(other) return other.name == config.name end })
    return
  end
  if not (client and vim.lsp.get_client_by_id(client)) then
    client = vim.lsp.start_client(config)
  end
  if client then
    vim.lsp.buf_attach_client(buffer, client)
  end
end

return M

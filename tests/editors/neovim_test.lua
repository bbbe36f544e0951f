-- Run as nvim --headless --clean -u neovim_test.lua fixture.vsq: loads the
-- project's Neovim files, waits for the server's finding on the script and
-- asks where the goto goes. Exit status 0 when both are right.
local editors = os.getenv('VOSTREL_EDITORS')
vim.opt.runtimepath:prepend(editors .. '/neovim')
vim.g.vostrel_check = os.getenv('VOSTREL_CHECK')

local function finish(problem)
  if problem then
    io.stderr:write('neovim test: ' .. problem .. '\n')
    vim.cmd('cquit 1')
  end
  io.stdout:write('neovim test: a finding and a definition read back\n')
  vim.cmd('qall!')
end

local function check()
  if vim.bo.filetype ~= 'vsq' then
    return finish('the script has filetype "' .. vim.bo.filetype .. '", not vsq')
  end
  if not vim.wait(30000, function() return #vim.diagnostic.get(0) > 0 end, 50) then
    return finish('no finding came within 30 seconds')
  end
  local finding = vim.diagnostic.get(0)[1]
  if finding.lnum ~= 2 or finding.severity ~= vim.diagnostic.severity.ERROR
      or not finding.message:find('"Set" is not a command', 1, true) then
    return finish('unexpected finding: ' .. vim.inspect(finding))
  end
  local params = { textDocument = { uri = vim.uri_from_bufnr(0) }, position = { line = 1, character = 6 } }
  local replies = vim.lsp.buf_request_sync(0, 'textDocument/definition', params, 10000) or {}
  for _, reply in pairs(replies) do
    local target = reply.result and reply.result[1]
    if target and target.range.start.line == 3 and target.range.start.character == 1 then
      return finish()
    end
  end
  finish('unexpected definition: ' .. vim.inspect(replies))
end

vim.api.nvim_create_autocmd('VimEnter', { callback = function() vim.schedule(check) end })

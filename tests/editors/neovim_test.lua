-- Run as nvim --headless --clean -u neovim_test.lua fixture.vsq: loads the
-- project's Neovim files, waits for the server's finding on the script,
-- asks where the goto goes, closes the if block's fold, reads the inlay
-- hints back and applies two quick fixes. Exit status 0 when all are right.
local editors = os.getenv('VOSTREL_EDITORS')
vim.opt.runtimepath:prepend(editors .. '/neovim')
vim.g.vostrel_check = os.getenv('VOSTREL_CHECK')

local said = {}

local function finish(problem)
  if problem then
    io.stderr:write('neovim test: ' .. problem .. '\n')
    vim.cmd('cquit 1')
  end
  local version = vim.version()
  io.stdout:write(string.format('neovim test (%d.%d.%d): ', version.major, version.minor, version.patch) .. table.concat(said, '; ') .. '\n')
  vim.cmd('qall!')
end

local function checkFinding()
  if not vim.wait(30000, function() return #vim.diagnostic.get(0) > 0 end, 50) then
    return 'no finding came within 30 seconds'
  end
  local finding = vim.diagnostic.get(0)[1]
  if finding.lnum ~= 2 or finding.severity ~= vim.diagnostic.severity.ERROR
      or not finding.message:find('"Set" is not a command', 1, true) then
    return 'unexpected finding: ' .. vim.inspect(finding)
  end
  table.insert(said, string.format('a finding at line %d, columns %d to %d', finding.lnum + 1, finding.col, finding.end_col))
end

local function checkDefinition()
  local params = { textDocument = { uri = vim.uri_from_bufnr(0) }, position = { line = 1, character = 6 } }
  local replies = vim.lsp.buf_request_sync(0, 'textDocument/definition', params, 10000) or {}
  for _, reply in pairs(replies) do
    local target = reply.result and reply.result[1]
    if target and target.range.start.line == 3 and target.range.start.character == 1 then
      table.insert(said, 'the definition of the goto')
      return
    end
  end
  return 'unexpected definition: ' .. vim.inspect(replies)
end

-- The if block of lines 5 to 7 folds as the server's range has it.
local function checkFold()
  if not vim.wait(10000, function() return vim.fn.foldlevel(6) > 0 end, 50) then
    return 'no fold within 10 seconds (foldexpr ' .. vim.wo.foldexpr .. ')'
  end
  vim.cmd('normal! 5Gzc')
  local from, to = vim.fn.foldclosed(5), vim.fn.foldclosedend(5)
  if from ~= 5 or to ~= 6 then
    return string.format('the fold closed lines %d to %d, not 5 to 6', from, to)
  end
  vim.cmd('normal! zo')
  table.insert(said, string.format('the if block folds lines %d to %d', from, to))
end

-- Before 0.10 the hints stand at the end of their line.
local function checkHints()
  if vim.lsp.inlay_hint then
    table.insert(said, 'inlay hints by Neovim itself')
    return
  end
  local namespace = vim.api.nvim_create_namespace('vostrel-inlay-hints')
  local function shown()
    local found = {}
    for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(0, namespace, 0, -1, { details = true })) do
      found[mark[2] + 1] = mark[4].virt_text[1][1]
    end
    return found
  end
  if not vim.wait(10000, function() return shown()[5] ~= nil end, 50) then
    return 'no inlay hint within 10 seconds'
  end
  local found = shown()
  if found[5] ~= 'joyadvaxisx' or found[7] ~= 'if #1 = 3' then
    return 'unexpected inlay hints: ' .. vim.inspect(found)
  end
  table.insert(said, string.format('at the end of line 5 "%s", of line 7 "%s"', found[5], found[7]))
end

-- The quick fix for "Set", applied as the client applies a code action's
-- edit; the finding goes with it.
local function checkQuickFix()
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(0) },
    range = { start = { line = 2, character = 0 }, ['end'] = { line = 2, character = 0 } },
    context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics and vim.lsp.diagnostic.get_line_diagnostics(0, 2) or {},
                only = { 'quickfix' } },
  }
  local replies = vim.lsp.buf_request_sync(0, 'textDocument/codeAction', params, 10000) or {}
  local action
  for _, reply in pairs(replies) do
    action = action or (reply.result and reply.result[1])
  end
  if not (action and action.kind == 'quickfix' and action.edit) then
    return 'no quick fix: ' .. vim.inspect(replies)
  end
  vim.lsp.util.apply_workspace_edit(action.edit, 'utf-16')
  local line = vim.api.nvim_buf_get_lines(0, 2, 3, true)[1]
  if line ~= 'set #1 2' then
    return 'the quick fix left "' .. line .. '"'
  end
  local errors = { severity = vim.diagnostic.severity.ERROR }
  if not vim.wait(10000, function() return #vim.diagnostic.get(0, errors) == 0 end, 50) then
    return 'the finding stayed after the quick fix: ' .. vim.inspect(vim.diagnostic.get(0, errors))
  end
  table.insert(said, string.format('the quick fix "%s" applied, and the finding gone', action.title))
end

-- A quick fix that edits two lines at once: the open of a slot moved above
-- the write before it, the line taken out below and put in above.
local function checkMovedOpen()
  vim.api.nvim_buf_set_lines(0, -1, -1, true, { '3 early', 'open #3 w:x.txt' })
  local function moved()
    for _, finding in ipairs(vim.diagnostic.get(0)) do
      if finding.message:find('is opened only at line 9', 1, true) then
        return finding
      end
    end
  end
  if not vim.wait(10000, function() return moved() ~= nil end, 50) then
    return 'no finding of the write before its open: ' .. vim.inspect(vim.diagnostic.get(0))
  end
  local finding = moved()
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(0) },
    range = { start = { line = finding.lnum, character = finding.col }, ['end'] = { line = finding.end_lnum, character = finding.end_col } },
    context = { diagnostics = {}, only = { 'quickfix' } },
  }
  local replies = vim.lsp.buf_request_sync(0, 'textDocument/codeAction', params, 10000) or {}
  local action
  for _, reply in pairs(replies) do
    action = action or (reply.result and reply.result[1])
  end
  if not (action and action.edit) then
    return 'no quick fix for the write before its open: ' .. vim.inspect(replies)
  end
  vim.lsp.util.apply_workspace_edit(action.edit, 'utf-16')
  local lines = vim.api.nvim_buf_get_lines(0, 7, -1, true)
  if table.concat(lines, '|') ~= 'open #3 w:x.txt|3 early' then
    return 'the quick fix left ' .. vim.inspect(lines)
  end
  local errors = { severity = vim.diagnostic.severity.ERROR }
  if not vim.wait(10000, function() return moved() == nil and #vim.diagnostic.get(0, errors) == 0 end, 50) then
    return 'a finding stayed after the open was moved: ' .. vim.inspect(vim.diagnostic.get(0))
  end
  table.insert(said, string.format('the quick fix "%s" applied, and the finding gone', action.title))
end

local function check()
  if vim.bo.filetype ~= 'vsq' then
    return finish('the script has filetype "' .. vim.bo.filetype .. '", not vsq')
  end
  for _, step in ipairs({ checkFinding, checkDefinition, checkFold, checkHints, checkQuickFix, checkMovedOpen }) do
    local problem = step()
    if problem then
      return finish(problem)
    end
  end
  finish()
end

vim.api.nvim_create_autocmd('VimEnter', { callback = function() vim.schedule(check) end })

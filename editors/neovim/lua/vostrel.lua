-- Starts vostrel-check --lsp for Vostrel Helper scripts, on Neovim 0.7 and
-- later. The checker is vim.g.vostrel_check, a full path or a name found
-- on PATH, "vostrel-check" unless set.
--
-- What Neovim's own client does not do on the version at hand is done
-- here from what the server announces: folds from its folding ranges
-- before 0.11, and its inlay hints before 0.10, shown at the end of their
-- line. Set vim.g.vostrel_inlay_hints = false to have no hints.
local M = {}

local function command()
  return { vim.g.vostrel_check or 'vostrel-check', '--lsp' }
end

local function folder(buffer)
  local name = vim.api.nvim_buf_get_name(buffer)
  return name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
end

local hints = vim.api.nvim_create_namespace('vostrel-inlay-hints')
-- Fold levels by buffer, from the server's last folding ranges.
local levels = {}

local function documentOf(buffer)
  return { uri = vim.uri_from_bufnr(buffer) }
end

-- A line is one level deeper for every range it is in, and starts a fold
-- where a range starts.
local function levelsOf(ranges)
  local depth, starts = {}, {}
  for _, range in ipairs(ranges) do
    starts[range.startLine + 1] = true
    for line = range.startLine + 1, range.endLine + 1 do
      depth[line] = (depth[line] or 0) + 1
    end
  end
  return setmetatable({}, {
    __index = function(_, line)
      local level = depth[line] or 0
      return (starts[line] and level > 0) and ('>' .. level) or tostring(level)
    end,
  })
end

local function refold(buffer)
  for _, window in ipairs(vim.fn.win_findbuf(buffer)) do
    vim.api.nvim_win_call(window, function()
      if vim.wo.foldmethod == 'expr' then
        vim.wo.foldmethod = 'expr'
      end
    end)
  end
end

local function askFolds(client, buffer)
  client.request('textDocument/foldingRange', { textDocument = documentOf(buffer) }, function(err, result)
    if err or type(result) ~= 'table' or not vim.api.nvim_buf_is_valid(buffer) then
      return
    end
    levels[buffer] = levelsOf(result)
    refold(buffer)
  end, buffer)
end

function M.foldexpr(line)
  local found = levels[vim.api.nvim_get_current_buf()]
  return found and found[line] or '0'
end

local function labelOf(hint)
  if type(hint.label) == 'string' then
    return hint.label
  end
  local parts = {}
  for _, part in ipairs(hint.label) do
    parts[#parts + 1] = part.value
  end
  return table.concat(parts)
end

local function showHints(buffer, result)
  vim.api.nvim_buf_clear_namespace(buffer, hints, 0, -1)
  local byLine = {}
  for _, hint in ipairs(result) do
    local line = hint.position.line
    byLine[line] = byLine[line] or {}
    table.insert(byLine[line], labelOf(hint))
  end
  for line, labels in pairs(byLine) do
    if line < vim.api.nvim_buf_line_count(buffer) then
      vim.api.nvim_buf_set_extmark(buffer, hints, line, 0,
        { virt_text = { { table.concat(labels, '  '), 'Comment' } }, virt_text_pos = 'eol' })
    end
  end
end

local function askHints(client, buffer)
  local range = { start = { line = 0, character = 0 }, ['end'] = { line = vim.api.nvim_buf_line_count(buffer), character = 0 } }
  client.request('textDocument/inlayHint', { textDocument = documentOf(buffer), range = range }, function(err, result)
    if err or type(result) ~= 'table' or not vim.api.nvim_buf_is_valid(buffer) then
      return
    end
    showHints(buffer, result)
  end, buffer)
end

local function wantsHints()
  return vim.g.vostrel_inlay_hints ~= false
end

-- Neovim 0.10 and later show the hints themselves; the call's arguments
-- changed during 0.10 (enable(buffer, true), then enable(true, filter)).
local function enableOwnHints(buffer)
  if not (vim.lsp.inlay_hint and wantsHints()) then
    return false
  end
  if not pcall(vim.lsp.inlay_hint.enable, true, { bufnr = buffer }) then
    pcall(vim.lsp.inlay_hint.enable, buffer, true)
  end
  return true
end

local function setUpFolds(client, buffer)
  if not client.server_capabilities.foldingRangeProvider then
    return false
  end
  for _, window in ipairs(vim.fn.win_findbuf(buffer)) do
    vim.api.nvim_win_call(window, function()
      vim.wo.foldmethod = 'expr'
      vim.wo.foldexpr = vim.lsp.foldexpr and 'v:lua.vim.lsp.foldexpr()' or "v:lua.require'vostrel'.foldexpr(v:lnum)"
      vim.wo.foldlevel = 99
    end)
  end
  return not vim.lsp.foldexpr
end

-- What the client of this version leaves to us, asked for again whenever
-- the text has changed.
local function onAttach(client, buffer)
  local folds = setUpFolds(client, buffer)
  local ownHints = client.server_capabilities.inlayHintProvider and not enableOwnHints(buffer) and wantsHints()
  if not (folds or ownHints) then
    return
  end
  local function refresh()
    if folds then
      askFolds(client, buffer)
    end
    if ownHints then
      askHints(client, buffer)
    end
  end
  refresh()
  vim.api.nvim_create_autocmd({ 'TextChanged', 'InsertLeave' }, {
    buffer = buffer,
    callback = function()
      vim.defer_fn(refresh, 200)
    end,
  })
end

-- Neovim 0.8 and later start a server, or reuse the one running, with one
-- call; on 0.7 one client serves every script.
local client

function M.attach(buffer)
  local config = { name = 'vostrel-check', cmd = command(), root_dir = folder(buffer), on_attach = onAttach }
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

-- Drives Neovim's own language client against KelLanguageServer (the path
-- in KEL_LSP) on guard.kel, which Neovim opened: diagnostics, an edit,
-- hover, completion, signature help, definition, rename and formatting. Every check
-- prints a line; the exit status is the number of checks that failed.
--
-- guard.kel, lines from 0 (Neovim counts columns in bytes; the server
-- counts UTF-16 units, and "é" is two bytes but one unit):
--   0 // Guard: waits a while, then looks around (é)
--   1 int Count;
--   2 float Delay;
--   3 Delay = Random(1.0, 2.0);
--   4 Count = Wait("long");
--   5 /* é */ int Count;
--   6 Cuont = 1;
local fails = 0
local function out(s) io.stdout:write(s .. '\n') end
local function check(name, ok, detail)
  if ok then
    out('ok   ' .. name)
  else
    fails = fails + 1
    out('FAIL ' .. name .. ': ' .. tostring(detail))
  end
end

local bufnr = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({ name = 'kel', cmd = { os.getenv('KEL_LSP') }, root_dir = vim.fn.getcwd() })
if not id then
  out('FAIL the server does not start')
  vim.cmd('cquit 99')
end
vim.lsp.buf_attach_client(bufnr, id)

local function diagnostics()
  local list = vim.diagnostic.get(bufnr)
  table.sort(list, function(a, b) return a.lnum < b.lnum end)
  local lines = {}
  for _, d in ipairs(list) do
    table.insert(lines, string.format('%d:%d-%d:%d %s', d.lnum, d.col, d.end_lnum, d.end_col, tostring(d.code)))
  end
  return table.concat(lines, ', ')
end

local function request(method, row, col, extra)
  vim.api.nvim_win_set_cursor(0, { row + 1, col })
  local params = vim.lsp.util.make_position_params(0, 'utf-16')
  for k, v in pairs(extra or {}) do params[k] = v end
  local replies = vim.lsp.buf_request_sync(bufnr, method, params, 10000)
  local reply = replies and replies[id]
  if not reply then return nil, 'no reply' end
  return reply.result, reply.error
end

-- The diagnostics of the script as opened: the string given to Wait's
-- float, the second declaration of Count (after "/* é */ int ", byte 13),
-- the undeclared Cuont.
local expected = '4:13-4:19 C0002, 5:13-5:18 C0012, 6:0-6:5 C0001'
vim.wait(10000, function() return diagnostics() == expected end, 20)
check('diagnostics of the script as opened', diagnostics() == expected, diagnostics())

-- An edit: Wait gets its float, Cuont becomes Count; only the second
-- declaration stays wrong.
vim.api.nvim_buf_set_lines(bufnr, 4, 5, false, { 'Count = Wait(1.5);' })
vim.api.nvim_buf_set_lines(bufnr, 6, 7, false, { 'Count = 1;' })
expected = '5:13-5:18 C0012'
vim.wait(10000, function() return diagnostics() == expected end, 20)
check('diagnostics follow the edit', diagnostics() == expected, diagnostics())

-- Hover on Random: its signature with the parameter names.
local result, err = request('textDocument/hover', 3, 10)
local value = result and result.contents and result.contents.value or ''
check('hover on a built-in names its parameters',
  value:find('float Random(float fMin, float fMax)', 1, true) and value:find('fMin', 1, true)
    and value:find('Upper bound of the range.', 1, true),
  vim.inspect(err or result))

-- Completion at the start of line 6: a built-in, the variable declared
-- above, a keyword.
result, err = request('textDocument/completion', 6, 0)
local labels = {}
for _, item in ipairs(result and (result.items or result) or {}) do labels[item.label] = item end
check('completion offers a built-in', labels['Random'] ~= nil and labels['Random'].kind == 3, vim.inspect(err))
check('completion offers a declared variable', labels['Delay'] ~= nil and labels['Delay'].detail == 'float',
  vim.inspect(err))
check('completion offers a keyword', labels['while'] ~= nil and labels['while'].kind == 14, vim.inspect(err))

-- Signature help after "Random(1.0, ": the second parameter, fMax.
result, err = request('textDocument/signatureHelp', 3, 20)
local signature = result and result.signatures and result.signatures[1]
local active = result and (result.activeParameter or (signature and signature.activeParameter))
local parameter = signature and active and signature.parameters[active + 1]
local label = parameter and parameter.label
if type(label) == 'table' then label = signature.label:sub(label[1] + 1, label[2]) end
check('signature help names the active parameter', active == 1 and label == 'float fMax',
  vim.inspect(err or result))

-- Definition of Count on line 6 jumps to its declaration on line 1, column 4.
result, err = request('textDocument/definition', 6, 1)
if result and not vim.tbl_isempty(result) then vim.lsp.util.jump_to_location(result[1] or result, 'utf-16') end
local cursor = vim.api.nvim_win_get_cursor(0)
check('definition jumps to the declaration', cursor[1] == 2 and cursor[2] == 4,
  vim.inspect(cursor) .. ' ' .. vim.inspect(err or result))

-- Rename Count to Total: every use, and nothing in the comment.
result, err = request('textDocument/rename', 6, 0, { newName = 'Total' })
if result then vim.lsp.util.apply_workspace_edit(result, 'utf-16') end
local lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
local want = {
  '// Guard: waits a while, then looks around (é)',
  'int Total;',
  'float Delay;',
  'Delay = Random(1.0, 2.0);',
  'Total = Wait(1.5);',
  '/* é */ int Total;',
  'Total = 1;',
}
check('rename edits every use', vim.deep_equal(lines, want), vim.inspect(lines) .. ' ' .. vim.inspect(err))

-- A built-in cannot be renamed: the server says why.
result, err = request('textDocument/rename', 3, 10, { newName = 'Rnd' })
check('rename of a built-in is refused', result == nil and err and tostring(err.message):find('built%-in'),
  vim.inspect(err or result))

-- Formatting through the server: a line laid out, the rest as it was.
vim.api.nvim_buf_set_lines(bufnr, 4, 5, false, { 'Total=Wait( 1.5 );if(Total){Total=2;}' })
local replies = vim.lsp.buf_request_sync(bufnr, 'textDocument/formatting',
  { textDocument = vim.lsp.util.make_text_document_params(bufnr), options = { tabSize = 4, insertSpaces = true } },
  10000)
local edits = replies and replies[id] and replies[id].result
if edits then vim.lsp.util.apply_text_edits(edits, bufnr, 'utf-16') end
lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, false)
want = {
  '// Guard: waits a while, then looks around (é)',
  'int Total;',
  'float Delay;',
  'Delay = Random(1.0, 2.0);',
  'Total = Wait(1.5);',
  'if (Total) {',
  '    Total = 2;',
  '}',
  '/* é */ int Total;',
  'Total = 1;',
}
check('formatting lays the script out', vim.deep_equal(lines, want), vim.inspect(lines))

vim.lsp.stop_client(id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(id) == nil end, 20)
vim.cmd('cquit ' .. fails)

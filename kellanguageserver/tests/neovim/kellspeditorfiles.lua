-- Starts KelLanguageServer (KEL_LSP) as a script writer's Neovim does: the
-- Vim files of the project (KEL_EDITORS) on the runtime path and
-- require('kel.lsp').setup(); the script Neovim opened is detected as a Kel
-- script, the server attaches to it and publishes its diagnostics. The
-- exit status is the number of checks that failed.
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

vim.opt.runtimepath:prepend(os.getenv('KEL_EDITORS'))
-- As Neovim loads the detection files of a package at start-up.
vim.cmd('augroup filetypedetect | runtime! ftdetect/kel.vim | augroup END')
local ok, lsp = pcall(require, 'kel.lsp')
check('kel.lsp loads', ok, lsp)
if ok then lsp.setup({ cmd = { os.getenv('KEL_LSP') } }) end
vim.cmd('filetype detect')

local bufnr = vim.api.nvim_get_current_buf()
check('the script is a Kel script', vim.bo[bufnr].filetype == 'kel', vim.bo[bufnr].filetype)
local attached = vim.wait(10000, function() return #vim.lsp.buf_get_clients(bufnr) == 1 end, 20)
check('the server attaches', attached, #vim.lsp.buf_get_clients(bufnr))
local got = vim.wait(10000, function() return #vim.diagnostic.get(bufnr) == 3 end, 20)
check('its diagnostics arrive', got, vim.inspect(vim.diagnostic.get(bufnr)))
-- Neovim shows no related information: the notes come as lines of the message.
local messages = {}
for _, d in ipairs(vim.diagnostic.get(bufnr)) do messages[d.code] = d.message end
check('a note is a line of its message', messages['C0001'] == "'Cuont' : undeclared identifier\ndid you mean 'Count'?",
  vim.inspect(messages))
check("the buffer's keys ask the server", vim.bo[bufnr].omnifunc == 'v:lua.vim.lsp.omnifunc'
  and vim.bo[bufnr].tagfunc == 'v:lua.vim.lsp.tagfunc' and vim.fn.maparg('K', 'n', false, true).buffer == 1,
  vim.bo[bufnr].omnifunc .. ' ' .. vim.bo[bufnr].tagfunc)

for _, client in pairs(vim.lsp.buf_get_clients(bufnr)) do
  client.stop()
end
vim.wait(5000, function() return #vim.lsp.get_active_clients() == 0 end, 20)
vim.cmd('cquit ' .. fails)

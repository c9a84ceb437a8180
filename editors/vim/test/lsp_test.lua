-- lua/kel/lsp.lua in Neovim's own LSP client, against stub-server.js (run
-- by node; KEL_NODE names it): the server starts for a Kel buffer with the
-- configured command, is told the language id and the project's root, and
-- serves every Kel buffer of that project; a script elsewhere gets a server
-- of its own; a server that cannot be run gives one warning. An attached
-- buffer gets 'omnifunc', 'tagfunc' and K from the server, the user's
-- on_attach runs after, and the server is told that the client shows no
-- related information (Neovim announces it but shows it nowhere).
--
--   run nvim lsp_test.lua
local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/')
local t = dofile(here .. '/check.lua')

local function kel_clients()
  return vim.tbl_filter(function(c) return c.name == 'kel' end, vim.lsp.get_active_clients())
end

local function attached(bufnr)
  return vim.tbl_keys(vim.lsp.buf_get_clients(bufnr))
end

-- The message of the diagnostic the stub publishes for a buffer, once it
-- has arrived.
local function stub_message(bufnr)
  vim.wait(20000, function() return #vim.diagnostic.get(bufnr) > 0 end, 20)
  local diagnostics = vim.diagnostic.get(bufnr)
  return diagnostics[1] and diagnostics[1].message
end

local function edit(file)
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  return vim.api.nvim_get_current_buf()
end

local node = os.getenv('KEL_NODE') or 'node'
if vim.fn.executable(node) ~= 1 then
  t.out('node not found (' .. node .. '): install Node.js to run this test')
  vim.cmd('cquit 77')
end

t.run(function()
  local project = vim.fn.tempname()
  local other = vim.fn.tempname()
  vim.fn.mkdir(project .. '/.git', 'p')
  vim.fn.mkdir(project .. '/scripts', 'p')
  vim.fn.mkdir(other, 'p')
  for _, file in ipairs({ project .. '/scripts/a.kel', project .. '/scripts/b.kel', other .. '/c.kel',
                          other .. '/d.kel', other .. '/e.kel' }) do
    vim.fn.writefile({ 'int n;' }, file)
  end

  local user_attached = {}
  local capabilities = vim.lsp.protocol.make_client_capabilities()
  capabilities.textDocument.hover.contentFormat = { 'plaintext' }
  require('kel.lsp').setup({
    cmd = { node, here .. '/stub-server.js', '--a', '--b' },
    capabilities = capabilities,
    on_attach = function(_, bufnr)
      table.insert(user_attached, { bufnr, vim.bo[bufnr].omnifunc })
    end,
  })

  local a = edit(project .. '/scripts/a.kel')
  t.equal('a script in a project: the server learns the language and the root folder', stub_message(a),
    'languageId=kel root=' .. vim.uri_from_fname(project) .. ' args=--a,--b related=false')
  t.equal('the buffer completes, jumps and hovers through the server',
    { vim.bo[a].omnifunc, vim.bo[a].tagfunc, vim.fn.maparg('K', 'n', false, true).buffer },
    { 'v:lua.vim.lsp.omnifunc', 'v:lua.vim.lsp.tagfunc', 1 })
  t.equal("the user's on_attach runs after", user_attached, { { a, 'v:lua.vim.lsp.omnifunc' } })
  t.equal("the user's capabilities are taken as they were given", capabilities.textDocument.publishDiagnostics
    .relatedInformation, true)
  local b = edit(project .. '/scripts/b.kel')
  t.equal('a second script of the project is served too', stub_message(b) ~= nil, true)
  t.equal('by the same server', { #kel_clients(), attached(b) }, { 1, attached(a) })

  local c = edit(other .. '/c.kel')
  t.equal('a script outside any project: its folder is the root', stub_message(c),
    'languageId=kel root=' .. vim.uri_from_fname(other) .. ' args=--a,--b related=false')
  t.equal('with a server of its own', #kel_clients(), 2)

  -- buffer_defaults = false leaves the buffer's keys alone.
  local third = vim.fn.tempname()
  vim.fn.mkdir(third, 'p')
  vim.fn.writefile({ 'int n;' }, third .. '/f.kel')
  require('kel.lsp').setup({ cmd = { node, here .. '/stub-server.js' }, buffer_defaults = false })
  local f = edit(third .. '/f.kel')
  t.equal('without the buffer defaults a served buffer keeps its own options',
    { stub_message(f) ~= nil, vim.bo[f].omnifunc, vim.bo[f].tagfunc, vim.fn.maparg('K', 'n', false, true).buffer },
    { true, '', '', nil })
  vim.fn.delete(third, 'rf')

  local warnings = {}
  vim.notify = function(message, level) table.insert(warnings, { message, level }) end
  require('kel.lsp').setup({ cmd = { other .. '/KelLanguageServer' } })
  local d = edit(other .. '/d.kel')
  local e = edit(other .. '/e.kel')
  t.equal('a buffer without a server keeps its own options', { vim.bo[d].omnifunc, vim.bo[d].tagfunc,
    vim.fn.maparg('K', 'n', false, true).buffer }, { '', '', nil })
  t.equal('a server that cannot be run: nothing is attached', { attached(d), attached(e) }, { {}, {} })
  t.equal('and one warning, for the first script, names it', { #warnings, warnings[1] and warnings[1][2],
    warnings[1] and warnings[1][1]:find(other .. '/KelLanguageServer', 1, true) ~= nil },
    { 1, vim.log.levels.WARN, true })

  for _, client in ipairs(kel_clients()) do client.stop() end
  vim.wait(20000, function() return #kel_clients() == 0 end, 20)
  t.equal('the servers stop', #kel_clients(), 0)
  vim.fn.delete(project, 'rf')
  vim.fn.delete(other, 'rf')
end)

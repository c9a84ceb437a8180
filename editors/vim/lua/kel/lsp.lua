-- Starts the Kel language server for Kel scripts in Neovim 0.7 and later.
--
--   require('kel.lsp').setup()
--   require('kel.lsp').setup({ cmd = { '/opt/kel/bin/KelLanguageServer', '--some-option' } })
--
-- Options (all optional):
--   cmd           the server and its arguments (default { 'KelLanguageServer' })
--   root_markers  names whose folder is the project's root, searched upwards
--                 from the script (default { '.git' }); else the script's folder
--   buffer_defaults
--                 when true (the default), a buffer the server attaches to
--                 gets 'omnifunc' (<C-x><C-o> completes), 'tagfunc' (<C-]>
--                 goes to the declaration) and K (hover) from the server
--   on_attach, capabilities, settings, init_options
--                 passed to vim.lsp.start_client; on_attach runs after the
--                 buffer defaults, so its own mappings win
--
-- One server runs for each root folder; every Kel buffer below it attaches
-- to that server.
--
-- Neovim announces related information for diagnostics but shows it
-- nowhere, neither in the virtual text nor in the float. The server is told
-- the truth, that the client has none, so it puts a diagnostic's notes
-- ("did you mean 'Delay'?", "'Random' takes 2 arguments: ...") into the
-- message as further lines, where Neovim shows them.
local M = {}

local options = { cmd = { 'KelLanguageServer' }, root_markers = { '.git' }, buffer_defaults = true }
local clients = {} -- root folder -> client id
local warned = false

local function root_folder(bufnr)
  local name = vim.api.nvim_buf_get_name(bufnr)
  local folder = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
  for _, marker in ipairs(options.root_markers) do
    local found = vim.fn.finddir(marker, folder .. ';')
    if found == '' then found = vim.fn.findfile(marker, folder .. ';') end
    if found ~= '' then
      return vim.fn.fnamemodify(vim.fn.fnamemodify(found, ':p'):gsub('/$', ''), ':h')
    end
  end
  return folder
end

-- The capabilities the server is told: Neovim's own, or the user's, with
-- related information switched off.
local function client_capabilities()
  local capabilities = vim.deepcopy(options.capabilities or vim.lsp.protocol.make_client_capabilities())
  capabilities.textDocument = capabilities.textDocument or {}
  capabilities.textDocument.publishDiagnostics = capabilities.textDocument.publishDiagnostics or {}
  capabilities.textDocument.publishDiagnostics.relatedInformation = false
  return capabilities
end

-- Neovim's own keys and options reach the server in a buffer it serves.
local function on_attach(client, bufnr)
  if options.buffer_defaults then
    vim.api.nvim_buf_set_option(bufnr, 'omnifunc', 'v:lua.vim.lsp.omnifunc')
    vim.api.nvim_buf_set_option(bufnr, 'tagfunc', 'v:lua.vim.lsp.tagfunc')
    vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = bufnr, desc = 'Kel: hover' })
  end
  if options.on_attach then options.on_attach(client, bufnr) end
end

function M.attach(bufnr)
  bufnr = (bufnr == nil or bufnr == 0) and vim.api.nvim_get_current_buf() or bufnr
  if vim.fn.executable(options.cmd[1]) ~= 1 then
    if not warned then
      warned = true
      vim.notify(string.format('kel.lsp: the language server %q cannot be run; set cmd in ' ..
        "require('kel.lsp').setup({ cmd = { '/path/to/KelLanguageServer' } })", options.cmd[1]),
        vim.log.levels.WARN)
    end
    return nil
  end
  local root = root_folder(bufnr)
  local id = clients[root]
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then
    id = vim.lsp.start_client({
      name = 'kel',
      cmd = options.cmd,
      root_dir = root,
      on_attach = on_attach,
      capabilities = client_capabilities(),
      settings = options.settings,
      init_options = options.init_options,
      on_exit = function()
        if clients[root] == id then clients[root] = nil end
      end,
    })
    if not id then return nil end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(bufnr, id)
  return id
end

function M.setup(user)
  options = vim.tbl_extend('force', options, user or {})
  if type(options.cmd) == 'string' then options.cmd = { options.cmd } end
  local group = vim.api.nvim_create_augroup('kel_lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'kel',
    callback = function(event) M.attach(event.buf) end,
  })
  -- Kel buffers opened before setup.
  for _, bufnr in ipairs(vim.api.nvim_list_bufs()) do
    if vim.api.nvim_buf_is_loaded(bufnr) and vim.bo[bufnr].filetype == 'kel' then M.attach(bufnr) end
  end
end

return M

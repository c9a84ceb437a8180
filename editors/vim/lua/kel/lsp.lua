-- Starts the Kel language server for Kel scripts in Neovim 0.7 and later.
--
--   require('kel.lsp').setup()
--   require('kel.lsp').setup({ cmd = { '/opt/kel/bin/KelLanguageServer', '--some-option' } })
--
-- Options (all optional):
--   cmd           the server and its arguments (default { 'KelLanguageServer' })
--   root_markers  names whose folder is the project's root, searched upwards
--                 from the script (default { '.git' }); else the script's folder
--   on_attach, capabilities, settings, init_options
--                 passed to vim.lsp.start_client
--
-- One server runs for each root folder; every Kel buffer below it attaches
-- to that server.
local M = {}

local options = { cmd = { 'KelLanguageServer' }, root_markers = { '.git' } }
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
      on_attach = options.on_attach,
      capabilities = options.capabilities,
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

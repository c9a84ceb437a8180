-- The compiler files: the quickfix entries that :cgetexpr makes of the
-- diagnostics of KelCompiler and kelc with each of them, and :make with
-- KelCompiler itself (KEL_COMPILER names the program) and with kelc
-- (KEL_KELC), where the cursor must land on the faulty character after
-- tabs and letters of more than one byte. An entry without an error number
-- has nr -1.
--
--   run nvim quickfix_test.lua
local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/')
local t = dofile(here .. '/check.lua')

local function entries()
  return vim.tbl_map(function(e)
    return { file = e.bufnr > 0 and vim.fn.bufname(e.bufnr) or '', lnum = e.lnum, col = e.col,
             type = e.type, nr = e.nr, text = e.text, valid = e.valid }
  end, vim.fn.getqflist())
end

local conversion = 'assign expression: cannot perform type conversion'
local diagnostics = {
  'script.kel(12) : error C0007: ' .. conversion,
  "e.kel(6) : error C0001: 'x' : undeclared identifier",
  'script.kel(12,5) : error C0007: ' .. conversion,
  'script.kel(3,1) : note: first declared here',
  'dir/guard two.kel(40,17) : warning C0100: never used',
  "guard.kel(3,5) : warning W0001: '+' is worked out before '*'",
  'script.kel:12:5: error: ' .. conversion .. ' [C0007]',
  'script.kel:3:1: note: first declared here',
  'script.kel:7:2: error: no code here',
  'TamCompiler::Compile : file could not be opened',
}
local expected = {
  { file = 'script.kel', lnum = 12, col = 0, type = 'e', nr = 7, text = conversion, valid = 1 },
  { file = 'e.kel', lnum = 6, col = 0, type = 'e', nr = 1, text = "'x' : undeclared identifier", valid = 1 },
  { file = 'script.kel', lnum = 12, col = 5, type = 'e', nr = 7, text = conversion, valid = 1 },
  { file = 'script.kel', lnum = 3, col = 1, type = 'n', nr = -1, text = 'first declared here', valid = 1 },
  { file = 'dir/guard two.kel', lnum = 40, col = 17, type = 'w', nr = 100, text = 'never used', valid = 1 },
  { file = 'guard.kel', lnum = 3, col = 5, type = 'w', nr = 1, text = "'+' is worked out before '*'", valid = 1 },
  { file = 'script.kel', lnum = 12, col = 5, type = 'e', nr = 7, text = conversion, valid = 1 },
  { file = 'script.kel', lnum = 3, col = 1, type = 'n', nr = -1, text = 'first declared here', valid = 1 },
  { file = 'script.kel', lnum = 7, col = 2, type = 'e', nr = -1, text = 'no code here', valid = 1 },
  { file = '', lnum = 0, col = 0, type = '', nr = -1, text = 'TamCompiler::Compile : file could not be opened', valid = 0 },
}

t.run(function()
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  vim.cmd('cd ' .. vim.fn.fnameescape(folder))

  for _, compiler in ipairs({ 'kelcompiler', 'kelc' }) do
    -- :cgetexpr reads with the global 'errorformat': :compiler! sets it.
    vim.cmd('set errorformat&')
    vim.cmd('compiler! ' .. compiler)
    vim.fn.setqflist({}, 'r')
    vim.cmd('cgetexpr ' .. vim.fn.string(diagnostics))
    local got = entries()
    t.equal(compiler .. ': one entry for each line', #got, #expected)
    for i, line in ipairs(diagnostics) do t.equal(compiler .. ': ' .. line, got[i], expected[i]) end
  end

  -- :make runs KelCompiler on the current file, named as the buffer is.
  local compiler = os.getenv('KEL_COMPILER')
  if not compiler then
    t.out('skip :make: KEL_COMPILER is not set')
    return
  end
  vim.env.PATH = vim.fn.fnamemodify(compiler, ':h') .. ':' .. vim.env.PATH
  vim.fn.writefile({ 'int n;', 'n = "a";', 'n = 1 +;' }, 'two words.kel')
  vim.cmd('edit two\\ words.kel')
  vim.cmd('compiler kelcompiler')
  vim.cmd('silent make')
  t.equal(':make with KelCompiler', entries(), {
    { file = 'two words.kel', lnum = 2, col = 0, type = 'e', nr = 7, text = conversion, valid = 1 },
    { file = 'two words.kel', lnum = 3, col = 0, type = 'e', nr = 1,
      text = 'syntax error: search lines above for syntax errors', valid = 1 },
  })

  -- :make with kelc: :cfirst and :cnext put the cursor on the start of each
  -- faulty assignment, in both of kelc's text forms.
  local kelc = os.getenv('KEL_KELC')
  if not kelc then
    t.out('skip :make with kelc: KEL_KELC is not set')
  else
    vim.env.PATH = vim.fn.fnamemodify(kelc, ':h') .. ':' .. vim.env.PATH
    vim.fn.writefile({
      'int Anzahl;',
      '\t/* \u{C4}rger, Gr\u{F6}\u{DF}e */\tAnzahl = "x";',
      '/* \u{6F22}\u{5B57} */ Anzahl = "y"; Anzahl = "z";',
    }, 'Gr\u{F6}\u{DF}e pr\u{FC}fen.kel')
    vim.cmd('edit ' .. vim.fn.fnameescape('Gr\u{F6}\u{DF}e pr\u{FC}fen.kel'))
    vim.cmd('compiler kelc')
    for _, arguments in ipairs({ '', '--diagnostics-format=gnu' }) do
      vim.cmd('silent make ' .. arguments)
      local got = entries()
      t.equal(':make with kelc ' .. arguments .. ': three entries', #got, 3)
      local landed = {}
      for i = 1, #got do
        vim.cmd(i == 1 and 'cfirst' or 'cnext')
        local line, column = vim.fn.line('.'), vim.fn.col('.')
        table.insert(landed, { line = line, at = vim.fn.getline('.'):sub(column, column + 9) })
      end
      t.equal(':make with kelc ' .. arguments .. ': the cursor on each fault', landed, {
        { line = 2, at = 'Anzahl = "' },
        { line = 3, at = 'Anzahl = "' },
        { line = 3, at = 'Anzahl = "' },
      })
      t.equal(':make with kelc ' .. arguments .. ': the last fault is the third assignment', vim.fn.col('.'),
        #'/* \u{6F22}\u{5B57} */ Anzahl = "y"; ' + 1)
    end
  end
  vim.cmd('cd /')
  vim.fn.delete(folder, 'rf')
end)

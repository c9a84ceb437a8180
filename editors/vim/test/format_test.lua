-- gq with kelfmt: the ftplugin sets 'formatprg' when kelfmt is on PATH
-- (KEL_KELFMT names the program), gggqG lays out the whole script, and a
-- script with syntax errors stays as it was.
--
--   run nvim format_test.lua
local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/')
local t = dofile(here .. '/check.lua')

t.run(function()
  local kelfmt = os.getenv('KEL_KELFMT')
  if not kelfmt then
    t.out('skip: KEL_KELFMT is not set')
    return
  end
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  vim.cmd('cd ' .. vim.fn.fnameescape(folder))
  vim.cmd('filetype plugin on')

  -- Without kelfmt on PATH the option stays as it was.
  vim.env.PATH = '/usr/bin:/bin'
  vim.fn.writefile({ 'int  a;' }, 'plain.kel')
  vim.cmd('edit plain.kel')
  t.equal('no kelfmt, no formatprg', vim.bo.formatprg, '')

  vim.env.PATH = vim.fn.fnamemodify(kelfmt, ':h') .. ':/usr/bin:/bin'
  vim.fn.writefile({ '// Wächter', 'int Seen;Seen=IsCharInView(Me,Player);', 'if(Seen==0){Wait(0.5);}' },
    'mein Wächter.kel')
  vim.cmd('edit mein\\ Wächter.kel')
  t.equal('formatprg', vim.bo.formatprg, 'kelfmt - 2>/dev/null')
  vim.cmd('normal! gggqG')
  t.equal('gggqG formats the script', vim.api.nvim_buf_get_lines(0, 0, -1, true), {
    '// Wächter', 'int Seen;', 'Seen = IsCharInView(Me, Player);', 'if (Seen == 0) {', '    Wait(0.5);', '}',
  })

  local broken = { 'int a;', 'a = 1', 'int  b;' }
  vim.fn.writefile(broken, 'broken.kel')
  vim.cmd('edit broken.kel')
  vim.cmd('silent! normal! gggqG')
  -- kelfmt's message about the error does not go into the text.
  t.equal('a script with syntax errors stays as it was', vim.api.nvim_buf_get_lines(0, 0, -1, true), broken)

  vim.cmd('bwipeout!')
  vim.cmd('setlocal filetype=')
  vim.cmd('cd /')
  vim.fn.delete(folder, 'rf')
end)

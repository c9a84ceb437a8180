-- Filetype detection, the filetype plugin and the syntax groups of the Kel
-- package, in Neovim, on the fixture scripts the TextMate grammar is tested
-- on; and the built-in names against the manual KelCompiler writes
-- (KEL_COMPILER names the program).
--
--   run nvim syntax_test.lua
local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/')
local t = dofile(here .. '/check.lua')
local fixtures = vim.fn.fnamemodify(here .. '/../../vscode/test/fixtures', ':p')

-- The syntax item under each character of a line, as runs of equal items:
-- { text, group }. Blanks outside any item separate runs and are left out.
local function runs(lnum)
  local line = vim.fn.getline(lnum)
  local result, text, group = {}, '', nil
  local function close()
    if group then table.insert(result, { text, group }) end
    text, group = '', nil
  end
  for col = 1, #line do
    local name = vim.fn.synIDattr(vim.fn.synID(lnum, col, 1), 'name')
    local char = line:sub(col, col)
    if name == '' and (char == ' ' or char == '\t') then
      close()
    else
      if name ~= group then close() end
      text, group = text .. char, name
    end
  end
  close()
  return result
end

local function open(name)
  vim.cmd('edit ' .. vim.fn.fnameescape(fixtures .. name))
end

local function check_file(name, expected)
  open(name)
  t.equal(name .. ': one row of the table for each line', vim.fn.line('$'), #expected)
  for lnum, line in ipairs(expected) do
    t.equal(string.format('%s line %d', name, lnum), runs(lnum), line)
  end
end

local function words(group, list)
  local result = {}
  for word in list:gmatch('%S+') do table.insert(result, { word, group }) end
  return result
end

local function declarations(type1, name1, type2, name2)
  return { { type1, 'kelType' }, { name1, 'kelName' }, { ';', 'kelDelimiter' },
           { type2, 'kelType' }, { name2, 'kelName' }, { ';', 'kelDelimiter' } }
end

local N, O, D, I, F, S = 'kelName', 'kelOperator', 'kelDelimiter', 'kelInteger', 'kelFloat', 'kelString'
local BAD, BUILTIN = 'kelIllegalChar', 'kelBuiltin'

t.run(function()
  open('tokens.kel')
  t.equal('a .kel file has filetype kel', vim.bo.filetype, 'kel')
  t.equal('the kel syntax is loaded', vim.b.current_syntax, 'kel')
  t.equal('commentstring', vim.bo.commentstring, '// %s')
  t.equal('comments', vim.bo.comments, 's1:/*,mb:*,ex:*/,://')

  check_file('tokens.kel', {
    { { '// Every kind of token; keywords in both their forms.', 'kelLineComment' } },
    declarations('int', 'n', 'Int', 'm'),
    declarations('float', 'f', 'Float', 'g'),
    declarations('string', 's', 'String', 't'),
    declarations('point', 'p', 'Point', 'q'),
    declarations('waypoint', 'w', 'Waypoint', 'v'),
    declarations('character', 'c', 'Character', 'd'),
    declarations('object', 'o', 'Object', 'r'),
    declarations('quaternion', 'x', 'Quaternion', 'y'),
    -- if (n == 1) print "one"; else Print "other";
    { { 'if', 'kelConditional' }, { '(', D }, { 'n', N }, { '==', O }, { '1', I }, { ')', D },
      { 'print', 'kelStatement' }, { '"one"', S }, { ';', D },
      { 'else', 'kelConditional' }, { 'Print', 'kelStatement' }, { '"other"', S }, { ';', D } },
    -- If (n != 2) input n; Else Input m;
    { { 'If', 'kelConditional' }, { '(', D }, { 'n', N }, { '!=', O }, { '2', I }, { ')', D },
      { 'input', 'kelStatement' }, { 'n', N }, { ';', D },
      { 'Else', 'kelConditional' }, { 'Input', 'kelStatement' }, { 'm', N }, { ';', D } },
    -- while (n <= 3 && m >= 4 || !f) n = n + 1;
    { { 'while', 'kelRepeat' }, { '(', D }, { 'n', N }, { '<=', O }, { '3', I }, { '&&', O },
      { 'm', N }, { '>=', O }, { '4', I }, { '||', O }, { '!', O }, { 'f', N }, { ')', D },
      { 'n', N }, { '=', O }, { 'n', N }, { '+', O }, { '1', I }, { ';', D } },
    -- While (n < 5) { n = n - 1 * 2 / 3; }
    { { 'While', 'kelRepeat' }, { '(', D }, { 'n', N }, { '<', O }, { '5', I }, { ')', D }, { '{', D },
      { 'n', N }, { '=', O }, { 'n', N }, { '-', O }, { '1', I }, { '*', O }, { '2', I }, { '/', O },
      { '3', I }, { ';', D }, { '}', D } },
    words('kelReserved', 'switch Switch case Case default Default'),
    words(N, 'ifx Iffy IF iF WHILE integer Int3 _x a12 Mean Players switches'),
    -- Wait(1.5); Me = Player; c = GetCharacterByName("Guard01");
    { { 'Wait', BUILTIN }, { '(', D }, { '1.5', F }, { ');', D },
      { 'Me', 'kelPredefined' }, { '=', O }, { 'Player', 'kelPredefined' }, { ';', D },
      { 'c', N }, { '=', O }, { 'GetCharacterByName', BUILTIN }, { '(', D }, { '"Guard01"', S }, { ');', D } },
    { { 'Random', BUILTIN }, { 'RandomInt', BUILTIN }, { 'RunScript', BUILTIN }, { 'RunScriptEx', BUILTIN },
      { 'D_Print', BUILTIN }, { 'Waiting', N }, { 'wait', N } },
    -- 007 12. 1.5.3 .5 12abc 1e5 12Wait. Vim looks for keywords only where a
    -- word starts, so the built-in name right after the digits is shown as a
    -- name (the text is a syntax error either way).
    { { '007', I }, { '12.', F }, { '1.5', F }, { '.', BAD }, { '3', I }, { '.', BAD }, { '5', I },
      { '12', I }, { 'abc', N }, { '1', I }, { 'e5', N }, { '12', I }, { 'Wait', N } },
    -- a & b | c # $ @ é
    { { 'a', N }, { '&', BAD }, { 'b', N }, { '|', BAD }, { 'c', N }, { '#', BAD }, { '$', BAD },
      { '@', BAD }, { 'é', BAD } },
    -- s = "C:\new\"; n = a//b
    { { 's', N }, { '=', O }, { '"C:\\new\\"', S }, { ';', D }, { 'n', N }, { '=', O }, { 'a', N },
      { '//b', 'kelLineComment' } },
    -- /*/ still a comment */ n = 1; /**/ n = 2;
    { { '/*/ still a comment */', 'kelBlockComment' }, { 'n', N }, { '=', O }, { '1', I }, { ';', D },
      { '/**/', 'kelBlockComment' }, { 'n', N }, { '=', O }, { '2', I }, { ';', D } },
    -- f=-1.0;n==m=>m<>!!x   (neighbouring operators show as one run)
    { { 'f', N }, { '=-', O }, { '1.0', F }, { ';', D }, { 'n', N }, { '==', O }, { 'm', N },
      { '=>', O }, { 'm', N }, { '<>!!', O }, { 'x', N } },
  })

  check_file('multiline.kel', {
    { { '/* A block comment', 'kelBlockComment' } },
    { { '   over three lines, with // and /* inside', 'kelBlockComment' } },
    { { '*/', 'kelBlockComment' }, { 'int', 'kelType' }, { 'n', N }, { ';', D } },
    { { 's', N }, { '=', O }, { '"first line', S } },
    { { 'second line // not a comment, /* neither', S } },
    { { 'end"', S }, { ';', D }, { 'n', N }, { '=', O }, { '1', I }, { ';', D } },
    { { 't', N }, { '=', O }, { '""', S }, { ';', D }, { 'u', N }, { '=', O }, { '"one line"', S }, { ';', D } },
  })

  check_file('unclosed.kel', {
    { { 'int', 'kelType' }, { 'n', N }, { ';', D } },
    { { '/* never closed', 'kelBlockComment' } },
    { { 'int m;', 'kelBlockComment' } },
    { { 'n = "a";', 'kelBlockComment' } },
  })

  -- The built-in names: every function of the manual, and no other name.
  local compiler = os.getenv('KEL_COMPILER')
  if not compiler then
    t.out('skip the built-in names: KEL_COMPILER is not set')
    return
  end
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  vim.fn.writefile({ 'int n;' }, folder .. '/x.kel')
  vim.fn.system({ 'sh', '-c', 'cd "$1" && exec "$2" x.kel manual', 'sh', folder, compiler })
  local contents = table.concat(vim.fn.readfile(folder .. '/Contents.htm', 'b'), '\n')
  vim.fn.delete(folder, 'rf')
  local keywords = {}
  for word in ('if else print input while int float string point waypoint character object ' ..
               'quaternion switch case default'):gmatch('%a+') do
    keywords[word] = true
    keywords[word:sub(1, 1):upper() .. word:sub(2)] = true
  end
  local manual, entries = {}, 0
  for inner in contents:gmatch('<A HREF="Manual%.htm#%d+"[^>]*>(.-)</A>') do
    entries = entries + 1
    local name = inner:gsub('<[^>]*>', '')
    if name:match('^[%a_][%w_]*$') and not keywords[name] then table.insert(manual, name) end
  end
  t.equal('the manual lists functions', entries > 0, true)

  vim.cmd('enew')
  vim.bo.filetype = 'kel'
  vim.api.nvim_buf_set_lines(0, 0, -1, false, manual)
  local wrong = {}
  for lnum, name in ipairs(manual) do
    local group = vim.fn.synIDattr(vim.fn.synID(lnum, 1, 1), 'name')
    if group ~= BUILTIN then table.insert(wrong, name .. ' is ' .. group) end
  end
  t.equal('every function of the manual is a built-in', wrong, {})

  local listed = vim.api.nvim_exec('syntax list kelBuiltin', true)
  local known, extra = {}, {}
  for _, name in ipairs(manual) do known[name] = true end
  for word in listed:gsub('^.-kelBuiltin%s+xxx', ''):gsub('links to %a+', ''):gmatch('[%a_][%w_]*') do
    if not known[word] then table.insert(extra, word) end
  end
  t.equal('no built-in that the manual does not list', extra, {})
end)

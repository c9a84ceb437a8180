// The TextMate grammar, run through the engine VS Code uses (vscode-textmate
// with the Oniguruma regular expressions), on the fixture scripts and on
// every built-in function name of the manual that KelCompiler writes.
//
//   KEL_COMPILER=/path/to/KelCompiler node --test test/grammar.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const vsctm = require('vscode-textmate');
const onig = require('vscode-oniguruma');

const grammarFile = path.join(__dirname, '..', 'syntaxes', 'kel.tmLanguage.json');
const fixtures = path.join(__dirname, 'fixtures');

async function loadGrammar() {
  const raw = vsctm.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile);
  const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
  const registry = new vsctm.Registry({
    onigLib: onig.loadWASM(wasm.buffer).then(() => ({
      createOnigScanner: (patterns) => new onig.OnigScanner(patterns),
      createOnigString: (text) => new onig.OnigString(text),
    })),
    loadGrammar: async (scope) => (scope === raw.scopeName ? raw : null),
  });
  return registry.loadGrammar('source.kel');
}
const grammarLoaded = loadGrammar();

// The tokens of each line, state carried from line to line as in an editor:
// [text, scopes below source.kel joined by blanks]. White space outside any
// token is left out.
async function tokenise(text) {
  const grammar = await grammarLoaded;
  let state = vsctm.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens
      .map((t) => {
        assert.equal(t.scopes[0], 'source.kel');
        return [line.slice(t.startIndex, t.endIndex), t.scopes.slice(1).join(' ')];
      })
      .filter(([piece, scopes]) => !(scopes === '' && /^[ \t]*$/.test(piece)));
  });
}

const tokeniseFixture = (name) =>
  tokenise(fs.readFileSync(path.join(fixtures, name), 'utf8').replace(/\n$/, ''));

const LINE = 'comment.line.double-slash.kel';
const LINE_START = `${LINE} punctuation.definition.comment.kel`;
const BLOCK = 'comment.block.kel';
const BLOCK_BEGIN = `${BLOCK} punctuation.definition.comment.begin.kel`;
const BLOCK_END = `${BLOCK} punctuation.definition.comment.end.kel`;
const STR = 'string.quoted.double.kel';
const QUOTE_BEGIN = `${STR} punctuation.definition.string.begin.kel`;
const QUOTE_END = `${STR} punctuation.definition.string.end.kel`;
const INT = 'constant.numeric.integer.kel';
const FLOAT = 'constant.numeric.float.kel';
const CONTROL = 'keyword.control.kel';
const STATEMENT = 'keyword.other.kel';
const TYPE = 'storage.type.kel';
const RESERVED = 'invalid.illegal.reserved.kel';
const BUILTIN = 'support.function.builtin.kel';
const PREDEFINED = 'variable.language.kel';
const NAME = 'variable.other.kel';
const COMPARE = 'keyword.operator.comparison.kel';
const LOGIC = 'keyword.operator.logical.kel';
const ASSIGN = 'keyword.operator.assignment.kel';
const ARITH = 'keyword.operator.arithmetic.kel';
const SEMI = 'punctuation.terminator.statement.kel';
const COMMA = 'punctuation.separator.comma.kel';
const OPEN = 'punctuation.section.parens.begin.kel';
const CLOSE = 'punctuation.section.parens.end.kel';
const BEGIN = 'punctuation.section.block.begin.kel';
const END = 'punctuation.section.block.end.kel';
const BAD = 'invalid.illegal.character.kel';

const declarations = (type1, name1, type2, name2) =>
  [[type1, TYPE], [name1, NAME], [';', SEMI], [type2, TYPE], [name2, NAME], [';', SEMI]];

// Every line of tokens.kel, token by token.
const tokenLines = [
  [['//', LINE_START], [' Every kind of token; keywords in both their forms.', LINE]],
  declarations('int', 'n', 'Int', 'm'),
  declarations('float', 'f', 'Float', 'g'),
  declarations('string', 's', 'String', 't'),
  declarations('point', 'p', 'Point', 'q'),
  declarations('waypoint', 'w', 'Waypoint', 'v'),
  declarations('character', 'c', 'Character', 'd'),
  declarations('object', 'o', 'Object', 'r'),
  declarations('quaternion', 'x', 'Quaternion', 'y'),
  // if (n == 1) print "one"; else Print "other";
  [['if', CONTROL], ['(', OPEN], ['n', NAME], ['==', COMPARE], ['1', INT], [')', CLOSE],
   ['print', STATEMENT], ['"', QUOTE_BEGIN], ['one', STR], ['"', QUOTE_END], [';', SEMI],
   ['else', CONTROL], ['Print', STATEMENT], ['"', QUOTE_BEGIN], ['other', STR], ['"', QUOTE_END], [';', SEMI]],
  // If (n != 2) input n; Else Input m;
  [['If', CONTROL], ['(', OPEN], ['n', NAME], ['!=', COMPARE], ['2', INT], [')', CLOSE],
   ['input', STATEMENT], ['n', NAME], [';', SEMI], ['Else', CONTROL], ['Input', STATEMENT], ['m', NAME], [';', SEMI]],
  // while (n <= 3 && m >= 4 || !f) n = n + 1;
  [['while', CONTROL], ['(', OPEN], ['n', NAME], ['<=', COMPARE], ['3', INT], ['&&', LOGIC],
   ['m', NAME], ['>=', COMPARE], ['4', INT], ['||', LOGIC], ['!', LOGIC], ['f', NAME], [')', CLOSE],
   ['n', NAME], ['=', ASSIGN], ['n', NAME], ['+', ARITH], ['1', INT], [';', SEMI]],
  // While (n < 5) { n = n - 1 * 2 / 3; }
  [['While', CONTROL], ['(', OPEN], ['n', NAME], ['<', COMPARE], ['5', INT], [')', CLOSE], ['{', BEGIN],
   ['n', NAME], ['=', ASSIGN], ['n', NAME], ['-', ARITH], ['1', INT], ['*', ARITH], ['2', INT],
   ['/', ARITH], ['3', INT], [';', SEMI], ['}', END]],
  ['switch', 'Switch', 'case', 'Case', 'default', 'Default'].map((w) => [w, RESERVED]),
  // Names that start with a keyword, other case forms, and names around the
  // predefined ones.
  ['ifx', 'Iffy', 'IF', 'iF', 'WHILE', 'integer', 'Int3', '_x', 'a12', 'Mean', 'Players', 'switches']
    .map((w) => [w, NAME]),
  // Wait(1.5); Me = Player; c = GetCharacterByName("Guard01");
  [['Wait', BUILTIN], ['(', OPEN], ['1.5', FLOAT], [')', CLOSE], [';', SEMI],
   ['Me', PREDEFINED], ['=', ASSIGN], ['Player', PREDEFINED], [';', SEMI],
   ['c', NAME], ['=', ASSIGN], ['GetCharacterByName', BUILTIN], ['(', OPEN],
   ['"', QUOTE_BEGIN], ['Guard01', STR], ['"', QUOTE_END], [')', CLOSE], [';', SEMI]],
  // Built-in names that are prefixes of others; names that only start with
  // one or differ in case.
  [['Random', BUILTIN], ['RandomInt', BUILTIN], ['RunScript', BUILTIN], ['RunScriptEx', BUILTIN],
   ['D_Print', BUILTIN], ['Waiting', NAME], ['wait', NAME]],
  // 007 12. 1.5.3 .5 12abc 1e5 12Wait
  [['007', INT], ['12.', FLOAT], ['1.5', FLOAT], ['.', BAD], ['3', INT], ['.', BAD], ['5', INT],
   ['12', INT], ['abc', NAME], ['1', INT], ['e5', NAME], ['12', INT], ['Wait', BUILTIN]],
  // a & b | c # $ @ é
  [['a', NAME], ['&', BAD], ['b', NAME], ['|', BAD], ['c', NAME], ['#', BAD], ['$', BAD], ['@', BAD], ['é', BAD]],
  // s = "C:\new\"; n = a//b   (no escapes: the backslash before the quote is a character)
  [['s', NAME], ['=', ASSIGN], ['"', QUOTE_BEGIN], ['C:\\new\\', STR], ['"', QUOTE_END], [';', SEMI],
   ['n', NAME], ['=', ASSIGN], ['a', NAME], ['//', LINE_START], ['b', LINE]],
  // /*/ still a comment */ n = 1; /**/ n = 2;   (the * of /* does not close it)
  [['/*', BLOCK_BEGIN], ['/ still a comment ', BLOCK], ['*/', BLOCK_END],
   ['n', NAME], ['=', ASSIGN], ['1', INT], [';', SEMI],
   ['/*', BLOCK_BEGIN], ['*/', BLOCK_END], ['n', NAME], ['=', ASSIGN], ['2', INT], [';', SEMI]],
  // f=-1.0;n==m=>m<>!!x
  [['f', NAME], ['=', ASSIGN], ['-', ARITH], ['1.0', FLOAT], [';', SEMI], ['n', NAME], ['==', COMPARE],
   ['m', NAME], ['=', ASSIGN], ['>', COMPARE], ['m', NAME], ['<', COMPARE], ['>', COMPARE],
   ['!', LOGIC], ['!', LOGIC], ['x', NAME]],
];

test('every token kind, token by token (tokens.kel)', async () => {
  const lines = await tokeniseFixture('tokens.kel');
  assert.equal(lines.length, tokenLines.length, 'the table covers every line of tokens.kel');
  lines.forEach((tokens, i) => assert.deepEqual(tokens, tokenLines[i], `tokens.kel line ${i + 1}`));
});

test('block comments and strings over several lines (multiline.kel)', async () => {
  const expected = [
    [['/*', BLOCK_BEGIN], [' A block comment', BLOCK]],
    [['   over three lines, with // and /* inside', BLOCK]],
    [['*/', BLOCK_END], ['int', TYPE], ['n', NAME], [';', SEMI]],
    [['s', NAME], ['=', ASSIGN], ['"', QUOTE_BEGIN], ['first line', STR]],
    [['second line // not a comment, /* neither', STR]],
    [['end', STR], ['"', QUOTE_END], [';', SEMI], ['n', NAME], ['=', ASSIGN], ['1', INT], [';', SEMI]],
    [['t', NAME], ['=', ASSIGN], ['"', QUOTE_BEGIN], ['"', QUOTE_END], [';', SEMI],
     ['u', NAME], ['=', ASSIGN], ['"', QUOTE_BEGIN], ['one line', STR], ['"', QUOTE_END], [';', SEMI]],
  ];
  assert.deepEqual(await tokeniseFixture('multiline.kel'), expected);
});

test('a block comment without its end runs to the end of the file (unclosed.kel)', async () => {
  assert.deepEqual(await tokeniseFixture('unclosed.kel'), [
    [['int', TYPE], ['n', NAME], [';', SEMI]],
    [['/*', BLOCK_BEGIN], [' never closed', BLOCK]],
    [['int m;', BLOCK]],
    [['n = "a";', BLOCK]],
  ]);
});

test('a working script has no invalid token (guard.kel)', async () => {
  const lines = await tokeniseFixture('guard.kel');
  const invalid = [];
  lines.forEach((tokens, i) => tokens.forEach(([piece, scopes]) => {
    if (scopes.includes('invalid')) invalid.push(`line ${i + 1}: ${piece} (${scopes})`);
  }));
  assert.deepEqual(invalid, []);
  // Spot checks: line 10, Gate = MakePoint(3.5, 0.0, -8.0);
  assert.deepEqual(lines[9], [['Gate', NAME], ['=', ASSIGN], ['MakePoint', BUILTIN], ['(', OPEN],
    ['3.5', FLOAT], [',', COMMA], ['0.0', FLOAT], [',', COMMA], ['-', ARITH], ['8.0', FLOAT],
    [')', CLOSE], [';', SEMI]]);
  // line 18, Seen = IsCharInView(Guard, Player);
  assert.deepEqual(lines[17], [['Seen', NAME], ['=', ASSIGN], ['IsCharInView', BUILTIN], ['(', OPEN],
    ['Guard', NAME], [',', COMMA], ['Player', PREDEFINED], [')', CLOSE], [';', SEMI]]);
});

// The names a script can call, from the manual KelCompiler writes: every
// entry of its table of contents whose name the scanner reads as one name
// and that is not a keyword.
function manualNames() {
  const compiler = process.env.KEL_COMPILER;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kel-manual-'));
  try {
    fs.writeFileSync(path.join(folder, 'x.kel'), 'int n;\n');
    execFileSync(compiler, ['x.kel', 'manual'], { cwd: folder });
    const contents = fs.readFileSync(path.join(folder, 'Contents.htm'), 'latin1');
    const entries = [...contents.matchAll(/<A HREF="Manual\.htm#\d+"[^>]*>(.*?)<\/A>/gis)]
      .map((m) => m[1].replace(/<[^>]*>/g, ''));
    const blocks = contents.split('<!-- CONTENTS_BLOCK -->').length - 1;
    assert.equal(entries.length, blocks, 'one function name in each block of Contents.htm');
    const keyword = /^(?:[iI]f|[eE]lse|[pP]rint|[iI]nput|[wW]hile|[iI]nt|[fF]loat|[sS]tring|[pP]oint|[wW]aypoint|[cC]haracter|[oO]bject|[qQ]uaternion|[sS]witch|[cC]ase|[dD]efault)$/;
    return new Set(entries.filter((n) => /^[A-Za-z_][A-Za-z0-9_]*$/.test(n) && !keyword.test(n)));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

test('the built-in names are exactly the functions of the manual', { skip: !process.env.KEL_COMPILER && 'KEL_COMPILER is not set' }, async () => {
  const manual = manualNames();
  assert.ok(manual.has('Wait') && manual.has('D_Print'), 'the manual lists Wait and D_Print');

  const rule = JSON.parse(fs.readFileSync(grammarFile, 'utf8')).repository.builtins.match;
  const list = /^\(\?:([A-Za-z0-9_|]+)\)\(\?!\[A-Za-z0-9_\]\)$/.exec(rule);
  assert.ok(list, `the builtins rule is one list of names: ${rule.slice(0, 60)}...`);
  const grammar = new Set(list[1].split('|'));
  assert.deepEqual([...manual].filter((n) => !grammar.has(n)), [], 'functions of the manual missing in the grammar');
  assert.deepEqual([...grammar].filter((n) => !manual.has(n)), [], 'names in the grammar that the manual does not list');

  // Each name is one built-in token; with a name character after it, it is
  // an ordinary name.
  const names = [...manual];
  const alone = await tokenise(names.join('\n'));
  const longer = await tokenise(names.map((n) => `${n}_`).join('\n'));
  names.forEach((name, i) => {
    assert.deepEqual(alone[i], [[name, BUILTIN]], name);
    assert.deepEqual(longer[i], [[`${name}_`, NAME]], `${name}_`);
  });
});

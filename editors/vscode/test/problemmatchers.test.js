// The problem matchers of package.json on diagnostics as the compilers print
// them. A task's problem matcher applies its pattern's regular expression to
// each output line (a JavaScript RegExp) and takes file, line, column,
// severity, code and message from the numbered groups; "note" counts as
// information.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'package.json'), 'utf8'));
const { problemMatchers, problemPatterns } = manifest.contributes;

function matcher(name) {
  const found = problemMatchers.find((m) => m.name === name);
  assert.ok(found, `problem matcher ${name}`);
  assert.equal(typeof found.pattern, 'string', `${name} names its pattern`);
  const pattern = problemPatterns.find((p) => `$${p.name}` === found.pattern);
  assert.ok(pattern, `pattern ${found.pattern}`);
  const regexp = new RegExp(pattern.regexp);
  return (line) => {
    const m = regexp.exec(line);
    if (!m) return null;
    const group = (key) => (pattern[key] === undefined ? undefined : m[pattern[key]]);
    const number = (key) => (group(key) === undefined ? undefined : Number(group(key)));
    const severity = group('severity');
    return {
      file: group('file'),
      line: number('line'),
      column: number('column'),
      severity: severity === 'note' ? 'info' : severity,
      code: group('code'),
      message: group('message'),
    };
  };
}

const conversion = 'assign expression: cannot perform type conversion';
const cases = {
  kelcompiler: [
    [`script.kel(12) : error C0007: ${conversion}`,
     { file: 'script.kel', line: 12, column: undefined, severity: 'error', code: 'C0007', message: conversion }],
    ["e.kel(6) : error C0001: 'x' : undeclared identifier",
     { file: 'e.kel', line: 6, column: undefined, severity: 'error', code: 'C0001', message: "'x' : undeclared identifier" }],
    ['scripts\\guard two (old).kel(3) : error C0012: redefinition',
     { file: 'scripts\\guard two (old).kel', line: 3, column: undefined, severity: 'error', code: 'C0012', message: 'redefinition' }],
    ['TamCompiler::Compile : file could not be opened', null],
    [`script.kel(12,5) : error C0007: ${conversion}`, null],
  ],
  kelc: [
    [`script.kel(12,5) : error C0007: ${conversion}`,
     { file: 'script.kel', line: 12, column: 5, severity: 'error', code: 'C0007', message: conversion }],
    ['script.kel(3,1) : note: first declared here',
     { file: 'script.kel', line: 3, column: 1, severity: 'info', code: undefined, message: 'first declared here' }],
    ['C:\\kel\\a b.kel(40,17) : warning C0100: never used',
     { file: 'C:\\kel\\a b.kel', line: 40, column: 17, severity: 'warning', code: 'C0100', message: 'never used' }],
    ["guard.kel(3,5) : warning W0001: '+' is worked out before '*'",
     { file: 'guard.kel', line: 3, column: 5, severity: 'warning', code: 'W0001', message: "'+' is worked out before '*'" }],
    ['guard.kel(3,5) : error W0001: with -Werror',
     { file: 'guard.kel', line: 3, column: 5, severity: 'error', code: 'W0001', message: 'with -Werror' }],
    [`script.kel(12) : error C0007: ${conversion}`, null],
    [`script.kel:12:5: error: ${conversion} [C0007]`, null],
  ],
  'kelc-gnu': [
    [`script.kel:12:5: error: ${conversion} [C0007]`,
     { file: 'script.kel', line: 12, column: 5, severity: 'error', code: 'C0007', message: conversion }],
    ['script.kel:3:1: note: first declared here',
     { file: 'script.kel', line: 3, column: 1, severity: 'info', code: undefined, message: 'first declared here' }],
    ["C:\\kel\\script.kel:2:9: error: 'x' : undeclared identifier [C0001]",
     { file: 'C:\\kel\\script.kel', line: 2, column: 9, severity: 'error', code: 'C0001', message: "'x' : undeclared identifier" }],
    ["guard.kel:3:5: warning: '+' is worked out before '*' [-Wprecedence]",
     { file: 'guard.kel', line: 3, column: 5, severity: 'warning', code: '-Wprecedence', message: "'+' is worked out before '*'" }],
    ['guard.kel:3:5: error: with -Werror [-Werror=precedence]',
     { file: 'guard.kel', line: 3, column: 5, severity: 'error', code: '-Werror=precedence', message: 'with -Werror' }],
    ['kelc: error: no input file', null],
    [`script.kel(12,5) : error C0007: ${conversion}`, null],
  ],
};

for (const [name, table] of Object.entries(cases)) {
  test(`$${name}`, () => {
    const match = matcher(name);
    for (const [line, expected] of table) assert.deepEqual(match(line), expected, line);
  });
}

// kelc's own output, read by the matchers: VS Code counts a column in
// characters of the line as its editor holds it (UTF-16 code units, a tab
// one), which is kelc's default unit for every character below U+10000.
// Each match must point at the start of the faulty assignment after tabs,
// letters of two and three bytes and wide characters.
test('the matchers put kelc\'s columns on the faulty character', { skip: !process.env.KEL_KELC && 'KEL_KELC is not set' }, () => {
  const { execFileSync } = require('child_process');
  const os = require('os');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kel-matchers-'));
  try {
    const lines = ['int Anzahl;', '\t/* Ärger, Größe */\tAnzahl = "x";', '/* 漢字 */ Anzahl = "y"; Anzahl = "z";'];
    const script = path.join(folder, 'Größe prüfen.kel');
    fs.writeFileSync(script, lines.join('\n') + '\n');
    for (const [name, format] of [['kelc', 'text'], ['kelc-gnu', 'gnu']]) {
      let output = '';
      try {
        execFileSync(process.env.KEL_KELC, ['--check', `--diagnostics-format=${format}`, script], { stdio: 'pipe' });
      } catch (error) {
        output = error.stderr.toString('utf8');
      }
      const match = matcher(name);
      const found = output.split('\n').filter((l) => l !== '').map(match);
      assert.equal(found.length, 3, output);
      for (const problem of found) {
        assert.equal(problem.file, script);
        const text = lines[problem.line - 1];
        assert.equal(text.substring(problem.column - 1, problem.column + 9), 'Anzahl = "', `${name}: ${JSON.stringify(problem)}`);
      }
      assert.deepEqual(found.map((p) => [p.line, p.column]), [[2, 21], [3, 10], [3, 24]]);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

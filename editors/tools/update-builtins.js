#!/usr/bin/env node
// Rewrites the built-in function names in the TextMate grammar and in the
// Vim syntax file from the manual's table of contents:
//
//   mkdir /tmp/manual && cd /tmp/manual && echo 'int n;' >x.kel && KelCompiler x.kel manual
//   node editors/tools/update-builtins.js /tmp/manual/Contents.htm
//
// Only names a script can call are taken: a name the scanner reads as one
// name (letters, digits, underscores; no blank) and that is not a keyword.
// Each file is replaced whole through a temporary file, or left as it was.
'use strict';
const fs = require('fs');
const path = require('path');

const keywords = new Set(
  ['if', 'else', 'print', 'input', 'while', 'int', 'float', 'string', 'point', 'waypoint',
   'character', 'object', 'quaternion', 'switch', 'case', 'default']
    .flatMap((w) => [w, w[0].toUpperCase() + w.slice(1)]));

function callableNames(contents) {
  const names = new Set();
  for (const m of contents.matchAll(/<A HREF="Manual\.htm#[0-9]+"[^>]*>([\s\S]*?)<\/A>/gi)) {
    // The manual writes each name as it stands, inside a FONT element.
    const name = m[1].replace(/<[^>]*>/g, '');
    if (/^[A-Za-z_][A-Za-z0-9_]*$/.test(name) && !keywords.has(name)) names.add(name);
  }
  return [...names].sort();
}

function replaceFile(file, text) {
  const temporary = `${file}.${process.pid}.tmp`;
  try {
    fs.writeFileSync(temporary, text);
    fs.renameSync(temporary, file);
  } finally {
    fs.rmSync(temporary, { force: true });
  }
}

function main() {
  if (process.argv.length !== 3) {
    process.stderr.write('usage: update-builtins.js Contents.htm\n');
    process.exit(2);
  }
  const names = callableNames(fs.readFileSync(process.argv[2], 'latin1'));
  if (names.length === 0) {
    process.stderr.write(`${process.argv[2]}: no function names found\n`);
    process.exit(1);
  }
  const editors = path.join(__dirname, '..');

  const grammarFile = path.join(editors, 'vscode', 'syntaxes', 'kel.tmLanguage.json');
  // The pattern is replaced in the text, so that the file keeps its layout.
  const grammarText = fs.readFileSync(grammarFile, 'utf8');
  const pattern = `(?:${names.join('|')})(?![A-Za-z0-9_])`;
  const builtinsMatch = /("builtins":\s*\{[^{}]*?"match":\s*)"(?:[^"\\]|\\.)*"/;
  if (!builtinsMatch.test(grammarText)) {
    process.stderr.write(`${grammarFile}: no "match" in the "builtins" rule\n`);
    process.exit(1);
  }
  const grammar = grammarText.replace(builtinsMatch, (_, head) => head + JSON.stringify(pattern));
  if (JSON.parse(grammar).repository.builtins.match !== pattern) {
    process.stderr.write(`${grammarFile}: the "builtins" rule could not be rewritten\n`);
    process.exit(1);
  }

  const syntaxFile = path.join(editors, 'vim', 'syntax', 'kel.vim');
  const syntax = fs.readFileSync(syntaxFile, 'utf8');
  const begin = '" Built-in functions (editors/tools/update-builtins.js keeps this list)\n';
  const end = '" End of the built-in functions\n';
  const from = syntax.indexOf(begin);
  const to = syntax.indexOf(end);
  if (from < 0 || to < from) {
    process.stderr.write(`${syntaxFile}: the markers of the built-in list are missing\n`);
    process.exit(1);
  }
  const lines = [];
  for (let i = 0; i < names.length; i += 6)
    lines.push(`syntax keyword kelBuiltin ${names.slice(i, i + 6).join(' ')}\n`);

  replaceFile(grammarFile, grammar);
  replaceFile(syntaxFile, syntax.slice(0, from + begin.length) + lines.join('') + syntax.slice(to));
  process.stdout.write(`${names.length} built-in names written\n`);
}

main();

// The .vsix that `vsce package` made (KEL_VSIX names it): a VS Code
// extension package holds, under extension/, every file its package.json
// refers to and the run-time dependencies, and nothing of the tests or the
// development tools.
//
//   KEL_VSIX=/path/to/kel-1.0.0.vsix node --test test/vsix.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// The entries of a zip file, from its central directory: name -> contents.
function readZip(file) {
  const zip = fs.readFileSync(file);
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0, `${file} is a zip file`);
  const count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; i++) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50, 'central directory entry');
    const method = zip.readUInt16LE(at + 10);
    const size = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const extraLength = zip.readUInt16LE(at + 30);
    const commentLength = zip.readUInt16LE(at + 32);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    entries.set(name, () => {
      const data = zip.subarray(start, start + size);
      return method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data);
    });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

const vsix = process.env.KEL_VSIX;

test('the .vsix holds the extension and its run-time dependencies only', { skip: !vsix && 'KEL_VSIX is not set' }, () => {
  const entries = readZip(vsix);
  const json = (name) => {
    assert.ok(entries.has(name), `${name} is in the package`);
    return JSON.parse(entries.get(name)().toString('utf8'));
  };
  const packaged = json('extension/package.json');
  const source = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'package.json'), 'utf8'));
  assert.deepEqual(packaged.contributes, source.contributes);

  // Every file package.json names.
  const named = [packaged.main, ...packaged.contributes.grammars.map((g) => g.path),
    ...packaged.contributes.languages.map((l) => l.configuration)];
  for (const file of named) assert.ok(entries.has(path.posix.join('extension', file)), `${file} is in the package`);
  const grammar = json(path.posix.join('extension', packaged.contributes.grammars[0].path));
  assert.equal(grammar.scopeName, 'source.kel');

  // The language client as extension.js loads it, with what it needs.
  for (const file of ['extension/node_modules/vscode-languageclient/node.js',
    'extension/node_modules/vscode-jsonrpc/package.json',
    'extension/node_modules/vscode-languageserver-protocol/package.json', 'extension/LICENSE.txt'])
    assert.ok(entries.has(file), `${file} is in the package`);

  const unwanted = [...entries.keys()].filter((name) =>
    /^extension\/(test\/|package-lock\.json$|\.gitignore$|node_modules\/(@vscode\/vsce|vscode-textmate|vscode-oniguruma)\/)/.test(name));
  assert.deepEqual(unwanted, []);
});

// A stand-in language server for testing the Neovim client set-up: it
// answers initialize and shutdown, and for every document opened publishes
// one diagnostic whose message tells what the client sent:
//   "languageId=kel root=file:///... args=--a,--b related=false"
// (related: the client's publishDiagnostics.relatedInformation).
'use strict';
const args = process.argv.slice(2).join(',');
let root = null;
let related = null;
let buffer = Buffer.alloc(0);

function send(message) {
  const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }), 'utf8');
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
}

function handle(message) {
  switch (message.method) {
    case 'initialize':
      root = message.params.rootUri;
      related = ((message.params.capabilities.textDocument || {}).publishDiagnostics || {}).relatedInformation;
      send({ id: message.id, result: { capabilities: { textDocumentSync: 1 } } });
      break;
    case 'textDocument/didOpen': {
      const document = message.params.textDocument;
      send({
        method: 'textDocument/publishDiagnostics',
        params: {
          uri: document.uri,
          diagnostics: [{
            range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } },
            severity: 1,
            message: `languageId=${document.languageId} root=${root} args=${args} related=${related}`,
          }],
        },
      });
      break;
    }
    case 'shutdown':
      send({ id: message.id, result: null });
      break;
    case 'exit':
      process.exit(0);
      break;
    default:
      if (message.id !== undefined && message.method)
        send({ id: message.id, error: { code: -32601, message: `${message.method} is not handled` } });
  }
}

process.stdin.on('data', (chunk) => {
  buffer = Buffer.concat([buffer, chunk]);
  for (;;) {
    const end = buffer.indexOf('\r\n\r\n');
    if (end < 0) return;
    const length = Number(/Content-Length: *(\d+)/i.exec(buffer.toString('ascii', 0, end))[1]);
    if (buffer.length < end + 4 + length) return;
    handle(JSON.parse(buffer.toString('utf8', end + 4, end + 4 + length)));
    buffer = buffer.subarray(end + 4 + length);
  }
});
process.stdin.on('end', () => process.exit(0));

// Starts the Kel language server for Kel scripts and talks to it over stdio.
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function serverOptions() {
  const settings = vscode.workspace.getConfiguration('kel.server');
  const command = settings.get('path') || 'KelLanguageServer';
  const args = settings.get('arguments') || [];
  return { command, args, transport: TransportKind.stdio };
}

async function start() {
  const options = serverOptions();
  client = new LanguageClient('kel', 'Kel Language Server', options, {
    documentSelector: [
      { scheme: 'file', language: 'kel' },
      { scheme: 'untitled', language: 'kel' },
    ],
  });
  try {
    await client.start();
  } catch (error) {
    // Most often the program is not installed or not on PATH.
    const message = error && error.message ? error.message : String(error);
    vscode.window.showErrorMessage(
      `Kel: the language server "${options.command}" could not be started (${message}). ` +
        'Set "kel.server.path" to the full path of KelLanguageServer.');
  }
}

async function stop() {
  const running = client;
  client = undefined;
  if (running && running.needsStop()) await running.stop();
}

async function restart() {
  await stop();
  await start();
}

function activate(context) {
  context.subscriptions.push(
    vscode.commands.registerCommand('kel.restartServer', restart),
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (event.affectsConfiguration('kel.server')) restart();
    }),
    { dispose: stop });
  return start();
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate };

// Starts vostrel-check --lsp and speaks to it through vscode-jsonrpc, the
// protocol library the editor itself uses. VOSTREL_CHECK names the checker;
// VOSTREL_EMULATOR, when set, the program that runs it (wine).
'use strict';
const { spawn } = require('node:child_process');
const rpc = require('vscode-jsonrpc/node');

function serverCommand() {
  const checker = process.env.VOSTREL_CHECK;
  const emulator = (process.env.VOSTREL_EMULATOR || '').split(' ').filter(Boolean);
  return emulator.length ? [emulator[0], [...emulator.slice(1), checker, '--lsp']] : [checker, ['--lsp']];
}

function startProcess() {
  const [command, args] = serverCommand();
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  child.log = '';
  child.stderr.on('data', (chunk) => (child.log += chunk));
  child.ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return child;
}

// Every reply, notification and request that came from a server started
// by startServer, with its method, for the check against the protocol's
// types (types.js).
const recorded = [];

// Waits for what the server publishes, one uri at a time.
class Diagnostics {
  constructor() {
    this.waiting = new Map();
    this.arrived = new Map();
  }
  take(params) {
    const waiter = this.waiting.get(params.uri);
    if (waiter) {
      this.waiting.delete(params.uri);
      waiter(params);
    } else {
      this.arrived.set(params.uri, [...(this.arrived.get(params.uri) || []), params]);
    }
  }
  next(uri) {
    const queued = this.arrived.get(uri);
    if (queued && queued.length)
      return Promise.resolve(queued.shift());
    return new Promise((resolve) => this.waiting.set(uri, resolve));
  }
}

// A server made ready for documents: initialized with the given client
// capabilities; requests the server makes go to the handlers named by
// their method.
async function startServer(capabilities = {}, handlers = {}) {
  const child = startProcess();
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const diagnostics = new Diagnostics();
  const sendRequest = connection.sendRequest.bind(connection);
  connection.sendRequest = async (method, ...rest) => {
    const result = await sendRequest(method, ...rest);
    recorded.push({ method, result });
    return result;
  };
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    recorded.push({ method: 'textDocument/publishDiagnostics', params });
    diagnostics.take(params);
  });
  for (const [method, handler] of Object.entries(handlers)) {
    connection.onRequest(method, (params) => {
      // A request without params hands the handler its cancellation token.
      if (!rpc.CancellationToken.is(params))
        recorded.push({ method, params });
      return handler(params);
    });
  }
  connection.listen();
  const initialized = await connection.sendRequest('initialize', { processId: process.pid, rootUri: null, capabilities });
  connection.sendNotification('initialized', {});
  const server = {
    child, connection, diagnostics, initialized,
    open(uri, text, version = 1) {
      connection.sendNotification('textDocument/didOpen', { textDocument: { uri, languageId: 'vostrel-script', version, text } });
      return diagnostics.next(uri);
    },
    change(uri, version, contentChanges) {
      connection.sendNotification('textDocument/didChange', { textDocument: { uri, version }, contentChanges });
      return diagnostics.next(uri);
    },
    at(method, uri, line, character, extra = {}) {
      return connection.sendRequest(method, { textDocument: { uri }, position: { line, character }, ...extra });
    },
    async stop() {
      await connection.sendRequest('shutdown');
      connection.sendNotification('exit');
      const code = await child.ended;
      connection.dispose();
      return code;
    },
  };
  return server;
}

// A framed message as bytes: the body given as a string or as bytes.
function frame(body) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`), bytes]);
}

// A server fed raw bytes, for what a sound client never sends; its
// replies are read with the protocol library all the same.
function startRaw() {
  const child = startProcess();
  const replies = [];
  let wake = null;
  const reader = new rpc.StreamMessageReader(child.stdout);
  reader.listen((message) => {
    replies.push(message);
    if (wake)
      wake();
  });
  return {
    child,
    send(bytes) {
      child.stdin.write(bytes);
    },
    // The reply to the request with this id, or the next reply that has no id.
    async reply(id) {
      for (;;) {
        const index = replies.findIndex((message) => ('id' in message) && message.id === id);
        if (index >= 0)
          return replies.splice(index, 1)[0];
        await new Promise((resolve) => (wake = resolve));
      }
    },
  };
}

module.exports = { startServer, startRaw, frame, recorded };

// Checks what the server sent against the protocol's own TypeScript types
// (vscode-languageserver-protocol), with tsc --strict: each reply as the
// result type of its request, each notification and request of the
// server's as its params type. Each goes into the file as an object
// literal, so a member the type does not know is an error too.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const protocol = require('vscode-languageserver-protocol');

const modules = path.join(__dirname, '..', 'node_modules');

// The protocol's export for a method: HoverRequest for textDocument/hover.
function exportFor(method) {
  return Object.keys(protocol).find((name) => protocol[name] && protocol[name].method === method && protocol[name].type);
}

function declarations(recorded) {
  const lines = [
    `import * as P from ${JSON.stringify(path.join(modules, 'vscode-languageserver-protocol'))};`,
    // A result typed void goes on the wire as null, as JSON-RPC has it.
    'type Wire<R> = void extends R ? R | null : R;',
    'type Result<T> = T extends P.ProtocolRequestType<any, infer R, any, any, any> ? Wire<R> :',
    '  T extends P.ProtocolRequestType0<infer R, any, any, any> ? Wire<R> : never;',
    'type Params<T> = T extends P.ProtocolRequestType<infer Q, any, any, any, any> ? Q :',
    '  T extends P.ProtocolNotificationType<infer Q, any> ? Q : never;',
  ];
  const unknown = new Set();
  recorded.forEach((message, k) => {
    const name = exportFor(message.method);
    if (!name) {
      unknown.add(message.method);
      return;
    }
    const kind = 'result' in message ? 'Result' : 'Params';
    const value = 'result' in message ? message.result : message.params;
    lines.push(`// ${message.method}`);
    lines.push(`export const m${k}: ${kind}<typeof P.${name}.type> = ${JSON.stringify(value === undefined ? null : value)};`);
  });
  return { text: lines.join('\n') + '\n', unknown: [...unknown] };
}

// tsc's complaints, empty when every message has its type.
function checkTypes(recorded) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-types-'));
  try {
    const { text, unknown } = declarations(recorded);
    fs.writeFileSync(path.join(folder, 'replies.ts'), text);
    fs.writeFileSync(path.join(folder, 'tsconfig.json'), JSON.stringify({
      compilerOptions: { strict: true, noEmit: true, skipLibCheck: true, target: 'es2020', module: 'commonjs',
        moduleResolution: 'node', types: [] },
      files: ['replies.ts'],
    }));
    const tsc = spawnSync(process.execPath, [path.join(modules, 'typescript', 'bin', 'tsc'), '-p', folder],
      { encoding: 'utf8', timeout: 120000 });
    const complaints = (tsc.stdout + tsc.stderr).trim();
    const numbered = text.split('\n');
    // Each complaint with the line it is about, which names the method.
    const shown = complaints.replace(/replies\.ts\((\d+),\d+\)/g, (all, line) => `${all} [${numbered[line - 2]}]`);
    return { complaints: tsc.status === 0 ? '' : shown || `tsc ended with ${tsc.status}`, unknown, count: recorded.length };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

module.exports = { checkTypes };

// The extension's parts name each other: the manifest, the grammar, the
// language configuration and the check task have to agree.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { extension } = require('./helpers');
const { TASK_TYPE, PROBLEM_MATCHERS, DEFAULT_CHECKER, checkCommand, serverCommand } = require('../checktask');

const readJson = (file) => JSON.parse(fs.readFileSync(path.join(extension, file), 'utf8'));
const manifest = readJson('package.json');
const contributes = manifest.contributes;

test('the manifest names the files that are there, for one language', () => {
  const [language] = contributes.languages;
  assert.deepStrictEqual(language.extensions, ['.vsq']);
  const [grammar] = contributes.grammars;
  assert.strictEqual(grammar.language, language.id);
  assert.strictEqual(readJson(grammar.path).scopeName, grammar.scopeName);
  assert.strictEqual(contributes.snippets[0].language, language.id);
  readJson(contributes.snippets[0].path);
  assert.strictEqual(readJson(language.configuration).comments.lineComment, ';');
  assert.ok(fs.existsSync(path.join(extension, manifest.main)));
});

test('the extension carries the version of the helper it comes with', { skip: !process.env.VOSTREL_VERSION }, () => {
  assert.strictEqual(manifest.version, process.env.VOSTREL_VERSION);
});

test('the check task uses the contributed task type and problem matchers', () => {
  assert.deepStrictEqual(contributes.taskDefinitions.map((d) => d.type), [TASK_TYPE]);
  assert.deepStrictEqual(PROBLEM_MATCHERS, contributes.problemMatchers.map((m) => '$' + m.name));
  assert.strictEqual(contributes.configuration.properties['vostrel.checkerPath'].default, DEFAULT_CHECKER);
});

test('the check task runs the checker set, on the script as one argument', () => {
  assert.deepStrictEqual(checkCommand(undefined, undefined), { command: DEFAULT_CHECKER, args: ['${file}'] });
  assert.deepStrictEqual(checkCommand('  ', 'a.vsq'), { command: DEFAULT_CHECKER, args: ['a.vsq'] });
  assert.deepStrictEqual(checkCommand('C:\\Tools\\vostrel helper\\vostrel-check.exe', 'my "odd"; script.vsq'),
    { command: 'C:\\Tools\\vostrel helper\\vostrel-check.exe', args: ['my "odd"; script.vsq'] });
});

test('the server runs the checker set, with ${workspaceFolder} replaced', () => {
  assert.deepStrictEqual(serverCommand(undefined, ''), { command: DEFAULT_CHECKER, args: ['--lsp'] });
  assert.deepStrictEqual(serverCommand('${workspaceFolder}/bin/vostrel-check', 'C:\\игры'),
    { command: 'C:\\игры/bin/vostrel-check', args: ['--lsp'] });
});

// The editor's side of the API, as far as the extension uses it, and the
// language client's.
function fakeEditor(settings) {
  const registered = {};
  class Task {
    constructor(definition, scope, name, source, execution, problemMatchers) {
      Object.assign(this, { definition, scope, name, source, execution, problemMatchers });
    }
  }
  class ProcessExecution {
    constructor(process, args) {
      Object.assign(this, { process, args });
    }
  }
  const vscode = {
    Task, ProcessExecution,
    TaskScope: { Workspace: 'workspace' },
    TaskRevealKind: { Silent: 'silent' },
    workspace: {
      getConfiguration: () => ({ get: (key) => settings[key] }),
      asRelativePath: (file) => file,
      onDidSaveTextDocument: (listener) => (registered.onSave = listener),
      onDidChangeConfiguration: (listener) => (registered.onConfiguration = listener),
    },
    tasks: { registerTaskProvider: (type, provider) => (registered[type] = provider) },
    commands: { registerCommand: (name, command) => (registered[name] = command) },
    window: {},
  };
  class LanguageClient {
    constructor(id, name, serverOptions, clientOptions) {
      Object.assign(this, { id, name, serverOptions, clientOptions });
      registered.client = this;
    }
    start() { return Promise.resolve(); }
    stop() { return Promise.resolve(); }
  }
  return { vscode, registered, languageClient: { LanguageClient } };
}

function loadExtension(vscode, languageClient) {
  const Module = require('node:module');
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode')
      return vscode;
    return request === 'vscode-languageclient/node' ? languageClient : load.call(this, request, ...rest);
  };
  try {
    delete require.cache[require.resolve('../extension')];
    return require('../extension');
  } finally {
    Module._load = load;
  }
}

test('the extension starts the checker set as the scripts\' language server', () => {
  const { vscode, registered, languageClient } = fakeEditor({ checkerPath: '/opt/vostrel/vostrel-check' });
  loadExtension(vscode, languageClient).activate({ subscriptions: [] });
  assert.deepStrictEqual(registered.client.serverOptions, { command: '/opt/vostrel/vostrel-check', args: ['--lsp'] });
  assert.deepStrictEqual(registered.client.clientOptions.documentSelector, [{ language: contributes.languages[0].id }]);
});

test('the extension provides the check task with the checker set', () => {
  const { vscode, registered, languageClient } = fakeEditor({ checkerPath: '/opt/vostrel/vostrel-check' });
  loadExtension(vscode, languageClient).activate({ subscriptions: [] });
  assert.ok(registered['vostrel.checkScript']);
  const [task] = registered[TASK_TYPE].provideTasks();
  assert.strictEqual(task.execution.process, '/opt/vostrel/vostrel-check');
  assert.deepStrictEqual(task.execution.args, ['${file}']);
  assert.deepStrictEqual(task.problemMatchers, PROBLEM_MATCHERS);
  const written = registered[TASK_TYPE].resolveTask({ definition: { type: TASK_TYPE, file: 'b.vsq' }, scope: 'workspace' });
  assert.deepStrictEqual(written.execution.args, ['b.vsq']);
});

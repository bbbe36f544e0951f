// The language server, vostrel-check --lsp: the checker's findings as you
// type, hover, go to definition and the outline. The check task runs
// vostrel-check on a saved script, as from the command line, and its
// problem matchers turn the findings into squiggles too.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const { TASK_TYPE, PROBLEM_MATCHERS, checkCommand, serverCommand } = require('./checktask');

const LANGUAGE = 'vostrel-script';

function checkerSetting(scope) {
  return vscode.workspace.getConfiguration('vostrel', scope).get('checkerPath');
}

function makeTask(definition, scope, file) {
  const { command, args } = checkCommand(checkerSetting(scope), file);
  const label = file ? 'check ' + vscode.workspace.asRelativePath(file) : 'check the open script';
  const task = new vscode.Task(definition, scope || vscode.TaskScope.Workspace, label, TASK_TYPE,
    new vscode.ProcessExecution(command, args), PROBLEM_MATCHERS);
  task.presentationOptions = { reveal: vscode.TaskRevealKind.Silent, clear: true };
  return task;
}

const provider = {
  provideTasks() {
    return [makeTask({ type: TASK_TYPE }, undefined, undefined)];
  },
  // A task written in tasks.json, with or without its own file.
  resolveTask(task) {
    const definition = task.definition;
    if (definition.type !== TASK_TYPE)
      return undefined;
    return makeTask(definition, task.scope, definition.file);
  },
};

function checkDocument(document) {
  if (document.uri.scheme !== 'file') {
    vscode.window.showInformationMessage('Save the script as a file to check it.');
    return;
  }
  const scope = vscode.workspace.getWorkspaceFolder(document.uri);
  const file = document.uri.fsPath;
  return vscode.tasks.executeTask(makeTask({ type: TASK_TYPE, file }, scope, file));
}

// The checker reads the file, so what is on screen is saved first.
async function saveAndCheck(document) {
  if (document.isDirty && !(await document.save()))
    return;
  return checkDocument(document);
}

let client;

function startServer() {
  const folders = vscode.workspace.workspaceFolders;
  const { command, args } = serverCommand(checkerSetting(undefined), folders && folders.length ? folders[0].uri.fsPath : '');
  client = new LanguageClient('vostrel-check', 'vostrel-check', { command, args },
    { documentSelector: [{ language: LANGUAGE }] });
  client.start().catch((error) => {
    vscode.window.showWarningMessage(`The checker ${command} did not start as a language server: ${error.message || error}. ` +
      'Set vostrel.checkerPath to where vostrel-check is.');
  });
}

async function restartServer() {
  const running = client;
  client = undefined;
  if (running)
    await running.stop().catch(() => {});
  startServer();
}

function activate(context) {
  startServer();
  context.subscriptions.push(
    vscode.tasks.registerTaskProvider(TASK_TYPE, provider),
    vscode.commands.registerCommand('vostrel.checkScript', () => {
      const editor = vscode.window.activeTextEditor;
      if (editor && editor.document.languageId === LANGUAGE)
        saveAndCheck(editor.document);
      else
        vscode.window.showInformationMessage('Open a script (.vsq) to check it.');
    }),
    vscode.workspace.onDidSaveTextDocument((document) => {
      if (document.languageId === LANGUAGE &&
          vscode.workspace.getConfiguration('vostrel', document.uri).get('checkOnSave'))
        checkDocument(document);
    }),
    vscode.workspace.onDidChangeConfiguration((change) => {
      if (change.affectsConfiguration('vostrel.checkerPath'))
        restartServer();
    }),
  );
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

// The check task: runs vostrel-check on a script, and its problem matchers
// turn the findings into squiggles under the lines they are about.
'use strict';
const vscode = require('vscode');
const { TASK_TYPE, PROBLEM_MATCHERS, checkCommand } = require('./checktask');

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

function activate(context) {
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
  );
}

function deactivate() {}

module.exports = { activate, deactivate };

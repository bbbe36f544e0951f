// What the check task and the language server run, apart from the editor: kept here so that the
// tests can look at it without an editor.
'use strict';

const TASK_TYPE = 'vostrel-check';
const PROBLEM_MATCHERS = ['$vostrel-check', '$vostrel-check-file'];
const DEFAULT_CHECKER = 'vostrel-check';

// The checker is started directly, never through a shell, so neither its
// path nor the script's can run anything else whatever they hold.
function checkCommand(checkerSetting, file) {
  const checker = (checkerSetting || '').trim() || DEFAULT_CHECKER;
  return { command: checker, args: [file || '${file}'] };
}

// The same checker as a language server. A task has ${workspaceFolder}
// replaced by the editor; the server's command is given as it stands, so
// it is replaced here.
function serverCommand(checkerSetting, workspaceFolder) {
  let checker = (checkerSetting || '').trim() || DEFAULT_CHECKER;
  if (workspaceFolder)
    checker = checker.split('${workspaceFolder}').join(workspaceFolder);
  return { command: checker, args: ['--lsp'] };
}

module.exports = { TASK_TYPE, PROBLEM_MATCHERS, DEFAULT_CHECKER, checkCommand, serverCommand };

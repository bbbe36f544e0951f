// What the check task runs, apart from the editor: kept here so that the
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

module.exports = { TASK_TYPE, PROBLEM_MATCHERS, DEFAULT_CHECKER, checkCommand };

// Tokenises script lines with the grammar, through the same TextMate and
// Oniguruma libraries the editor itself uses.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

const extension = path.join(__dirname, '..');
const grammarPath = path.join(extension, 'syntaxes', 'vsq.tmLanguage.json');

let registry;

function loadRegistry() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  const ready = oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  return new textmate.Registry({
    onigLib: ready.then(() => ({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    })),
    loadGrammar: async (scopeName) =>
      scopeName === 'source.vsq'
        ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
        : null,
  });
}

// The tokens of each line: [{text, scopes}], lines tokenised in order as an
// editor does, each starting from the state the one before left.
async function tokenizeLines(lines) {
  registry = registry || loadRegistry();
  const grammar = await registry.loadGrammar('source.vsq');
  let state = textmate.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens.map((token) => ({
      text: line.substring(token.startIndex, token.endIndex),
      scopes: token.scopes,
    }));
  });
}

// The text as an editor splits it into lines.
function splitLines(text) {
  return text.split(/\r\n|\r|\n/);
}

// The statements as the checker lists them from the helper's own table of
// the language (vostrel-check --words): each with its word, how it is
// written and its help. The grammar and the Notepad++ file are held to
// the words the helper takes.
const repository = path.join(extension, '..', '..');
function statements() {
  const checker = process.env.VOSTREL_CHECK;
  assert.ok(checker, 'VOSTREL_CHECK names no checker');
  const emulator = process.env.VOSTREL_EMULATOR;
  const command = emulator ? emulator.split(' ').concat([checker]) : [checker];
  const run = require('node:child_process').spawnSync(command[0], command.slice(1).concat(['--words']),
    { encoding: 'utf8', timeout: 30000 });
  if (run.error)
    throw run.error;
  assert.strictEqual(run.status, 0, run.stderr);
  return run.stdout.split(/\r?\n/).filter((line) => line !== '').map((line) => {
    const [word, usage, help] = line.split('\t');
    return { word, usage, help };
  });
}

function statementWords() {
  return statements().map((s) => s.word).filter((word) => /^[a-z]+$/.test(word)).sort();
}

// A scope that marks a fault: the helper refuses or ignores what it covers.
function isInvalid(scope) {
  return scope.startsWith('invalid.');
}

// The body of a snippet with each placeholder's default (a choice's
// first option) filled in, as the editor inserts it before any typing.
function expandSnippet(body) {
  return body.join('\n')
    .replace(/\$\{\d+\|([^,|}]*)[^}]*\}/g, '$1')
    .replace(/\$\{\d+:([^}]*)\}/g, '$1')
    .replace(/\$(\d+)/g, (all, n) => {
      const defaults = body.join('\n').match(new RegExp('\\$\\{' + n + '[:|]([^,|}]*)'));
      return defaults ? defaults[1] : '';
    });
}

module.exports = { tokenizeLines, splitLines, statements, statementWords, isInvalid, expandSnippet, extension, repository };

// Runs the checker that the test run built (VOSTREL_CHECK) in a folder on
// the scripts named, and gives its output lines.
function runChecker(folder, scripts) {
  const checker = process.env.VOSTREL_CHECK;
  const run = require('node:child_process').spawnSync(checker, scripts, {
    cwd: folder, encoding: 'utf8', timeout: 30000,
  });
  if (run.error)
    throw run.error;
  return { status: run.status, lines: run.stdout.split(/\r?\n/).filter((line) => line !== '') };
}

module.exports.runChecker = runChecker;
module.exports.checkerMissing = process.env.VOSTREL_CHECK ? false : 'VOSTREL_CHECK names no checker';

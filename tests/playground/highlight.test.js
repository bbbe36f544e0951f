// The page colours a script as VS Code does: its reader of the extension's
// grammar gives every character of the examples and the grammar's own
// fixtures the scopes the editor's TextMate library gives it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { repository } = require('./helpers');
const { makeHighlighter } = require('../../playground/highlight');

const extension = path.join(repository, 'editors', 'vscode');
const ready = fs.existsSync(path.join(extension, 'node_modules', 'vscode-textmate'));

function scopesByCharacter(tokens) {
  return tokens.flatMap((token) => Array.from(token.text, () => token.scopes.join(' ')));
}

test('the page and the editor give each character the same scopes',
  { skip: !ready && 'needs npm ci in editors/vscode (tools/editors.sh deps)', timeout: 60000 }, async () => {
    const { tokenizeLines } = require(path.join(extension, 'test', 'helpers'));
    const grammar = JSON.parse(fs.readFileSync(path.join(extension, 'syntaxes', 'vsq.tmLanguage.json'), 'utf8'));
    const highlighter = makeHighlighter(grammar);
    const sources = [path.join(repository, 'examples'), path.join(repository, 'tests', 'check'), path.join(extension, 'test', 'fixtures')];
    let compared = 0;
    for (const directory of sources) {
      for (const name of fs.readdirSync(directory).filter((file) => file.endsWith('.vsq'))) {
        const lines = fs.readFileSync(path.join(directory, name), 'utf8').split(/\r\n|\r|\n/);
        const expected = await tokenizeLines(lines);
        lines.forEach((line, k) => {
          assert.deepStrictEqual(scopesByCharacter(highlighter.tokenizeLine(line)), scopesByCharacter(expected[k]),
            `${name}:${k + 1}: ${JSON.stringify(line)}`);
          compared += 1;
        });
      }
    }
    assert.ok(compared > 100);
  });

// The grammar's marks against the checker's findings on the same lines:
// the checker reads a script with the helper's own line reader and
// dispatch, so where the two disagree the grammar is wrong.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { tokenizeLines, splitLines, expandSnippet, extension, runChecker, checkerMissing } = require('./helpers');

const fixtures = path.join(__dirname, 'fixtures');

// Each kind of fault: the scope the grammar marks it with, and the
// checker's words for it.
const KINDS = [
  ['a first word the helper takes as no statement', 'invalid.illegal.statement.vsq',
    /is not a command|starts with white space other than blanks and tabs/],
  ['an open mode the helper refuses', 'invalid.illegal.open-mode.vsq',
    /must start with a: \(add|open needs a file name/],
  ['an if operator that compares nothing', 'invalid.deprecated.operator.vsq', /is not a comparison/],
  ['a sigil other than # and @', 'invalid.deprecated.sigil.vsq', /write it as #N or @N/],
];

function linesWith(findings, words) {
  const numbers = new Set();
  for (const line of findings) {
    const finding = line.match(/^[^:]*:(\d+): \w+: (.*)$/);
    if (finding && words.test(finding[2]))
      numbers.add(Number(finding[1]));
  }
  return [...numbers].sort((a, b) => a - b);
}

function markedLines(tokenized, scope) {
  const numbers = [];
  tokenized.forEach((tokens, k) => {
    if (tokens.some((token) => token.scopes.includes(scope)))
      numbers.push(k + 1);
  });
  return numbers;
}

test('the grammar marks the lines the checker faults, and no others', { skip: checkerMissing }, async (t) => {
  const text = fs.readFileSync(path.join(fixtures, 'lines.vsq'), 'latin1');
  const tokenized = await tokenizeLines(splitLines(text));
  const findings = runChecker(fixtures, ['lines.vsq']).lines;
  for (const [kind, scope, words] of KINDS) {
    await t.test(kind, () => {
      const expected = linesWith(findings, words);
      assert.ok(expected.length > 0, 'the fixture has no such line');
      assert.deepStrictEqual(markedLines(tokenized, scope), expected);
    });
  }
});

test('every snippet, as inserted, checks without an error', { skip: checkerMissing }, () => {
  const snippets = JSON.parse(fs.readFileSync(path.join(extension, 'snippets', 'vsq.json'), 'utf8'));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vsq-snippets-'));
  try {
    const names = Object.values(snippets).map((snippet, k) => {
      const name = `snippet${k}.vsq`;
      fs.writeFileSync(path.join(folder, name), expandSnippet(snippet.body) + '\n');
      return name;
    });
    const run = runChecker(folder, names);
    assert.strictEqual(run.status, 0, run.lines.join('\n'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

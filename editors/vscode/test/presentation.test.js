// Semantic tokens and formatting from vostrel-check --lsp: the tokens are
// the parts of each line the helper reads, decoded back into their text;
// formatting changes the blanks a line starts with and nothing else.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startServer, recorded } = require('./lsp');
const { checkTypes } = require('./types');

const skip = !process.env.VOSTREL_CHECK && 'VOSTREL_CHECK names no checker';

// The tokens of a document as [line, text, type, modifiers...], with the
// text cut out of the line in the server's own position units.
function decode(text, data, legend, encoding) {
  const lines = text.split(/\r\n|\r|\n/);
  const unitsOf = (line) => (encoding === 'utf-8' ? Buffer.from(line, 'utf8') : line);
  const slice = (line, start, length) => {
    const units = unitsOf(line);
    return encoding === 'utf-8' ? units.subarray(start, start + length).toString('utf8') : units.slice(start, start + length);
  };
  const tokens = [];
  let line = 0;
  let start = 0;
  for (let k = 0; k < data.length; k += 5) {
    const [deltaLine, deltaStart, length, type, modifiers] = data.slice(k, k + 5);
    line += deltaLine;
    start = deltaLine === 0 ? start + deltaStart : deltaStart;
    const names = legend.tokenModifiers.filter((_, bit) => modifiers & (1 << bit));
    tokens.push([line, slice(lines[line], start, length), legend.tokenTypes[type], ...names]);
  }
  return tokens;
}

// Each script line and its tokens; a line's tokens are [text, type, modifiers...].
const TOKEN_CASES = [
  ['; a comment', [['; a comment', 'comment']]],
  [':loop  the rest', [['loop', 'label', 'declaration'], ['the rest', 'comment']]],
  ['goto loop now', [['goto', 'keyword'], ['loop', 'label'], ['now', 'comment']]],
  ['read #7 sensitivity', [['read', 'keyword'], ['#7', 'variable', 'declaration'], ['sensitivity', 'property']]],
  // The expression reader passes over what is no operator; the rest of the line is never read.
  ['set #7 #7+1x#200 and more', [['set', 'keyword'], ['#7', 'variable', 'modification'], ['#7', 'variable'],
    ['+', 'operator'], ['1', 'number'], ['x#200', 'comment'], ['and more', 'comment']]],
  ['cache @2 5abc', [['cache', 'keyword'], ['@2', 'variable', 'modification', 'indirect'], ['5', 'number'],
    ['abc', 'comment']]],
  ['set #1 #2*-3', [['set', 'keyword'], ['#1', 'variable', 'modification'], ['#2', 'variable'], ['*', 'operator'],
    ['-3', 'number']]],
  ['if #1 > @3x', [['if', 'keyword'], ['#1', 'variable'], ['>', 'operator'], ['@3', 'variable', 'indirect'],
    ['x', 'comment']]],
  ['else whatever', [['else', 'keyword'], ['whatever', 'comment']]],
  ['open #3 w:scores.txt', [['open', 'keyword'], ['#3', 'enumMember'], ['w:', 'modifier'], ['scores.txt', 'string']]],
  // A slot write's slot is its first digit; ü is one unit and 😀 two.
  ['3x score #7 ü😀 #2', [['3', 'enumMember'], ['x', 'comment'], ['score ', 'string'], ['#7', 'variable'],
    [' ü😀 ', 'string'], ['#2', 'variable']]],
  ['send 1xno line end #1', [['send', 'keyword'], ['1x', 'modifier'], ['no line end ', 'string'], ['#1', 'variable']]],
  ['Set #1 2', []],
  // The helper cuts at 99 characters and reads the rest as a statement of its own.
  ['send ' + 'a'.repeat(94) + 'set #1 2', [['send', 'keyword'], ['a'.repeat(94), 'string'], ['set', 'keyword', 'cut'],
    ['#1', 'variable', 'modification', 'cut'], ['2', 'number', 'cut']]],
  ['write ' + 'b'.repeat(93) + 'more text', [['write', 'keyword'], ['b'.repeat(93), 'string'], ['more text', 'string', 'cut']]],
  ['   set #1 2', [['set', 'keyword'], ['#1', 'variable', 'modification'], ['2', 'number']]],
];

function expectedTokens(cases) {
  return cases.flatMap(([, tokens], line) => tokens.map((token) => [line, ...token]));
}

test('semantic tokens and formatting', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.child.kill());
  const legend = server.initialized.capabilities.semanticTokensProvider.legend;
  const tokens = async (uri, text, encoding = 'utf-16', using = server) => {
    await using.open(uri, text);
    const answer = await using.connection.sendRequest('textDocument/semanticTokens/full', { textDocument: { uri } });
    return decode(text, answer.data, legend, encoding);
  };
  const format = async (uri, text, options = { tabSize: 2, insertSpaces: true }) => {
    await server.open(uri, text);
    return server.connection.sendRequest('textDocument/formatting', { textDocument: { uri }, options });
  };

  await t.test('announces both, with the legend', () => {
    const capabilities = server.initialized.capabilities;
    assert.strictEqual(capabilities.semanticTokensProvider.full, true);
    assert.strictEqual(capabilities.documentFormattingProvider, true);
    assert.deepStrictEqual(legend.tokenModifiers, ['declaration', 'modification', 'indirect', 'cut']);
  });

  await t.test('tokens are what the helper reads of each line', async () => {
    const text = TOKEN_CASES.map(([line]) => line).join('\n') + '\n';
    assert.deepStrictEqual(await tokens('file:///tokens.vsq', text), expectedTokens(TOKEN_CASES));
  });

  await t.test('tokens in UTF-8, after a byte-order mark and on CR LF lines', async () => {
    const utf8 = await startServer({ general: { positionEncodings: ['utf-8'] } });
    t.after(() => utf8.child.kill());
    const cases = TOKEN_CASES.slice(9, 11);
    const text = cases.map(([line]) => line).join('\r\n') + '\r\n';
    assert.deepStrictEqual(await tokens('file:///utf8.vsq', text, 'utf-8', utf8), expectedTokens(cases));
    const marked = await tokens('file:///bom.vsq', '\uFEFFset #1 2\r\n');
    assert.deepStrictEqual(marked.map(([line, , type]) => [line, type]), [[0, 'keyword'], [0, 'variable'], [0, 'number']]);
    const answer = await server.connection.sendRequest('textDocument/semanticTokens/full',
      { textDocument: { uri: 'file:///bom.vsq' } });
    assert.strictEqual(answer.data[1], 1, 'the mark is one unit before set');
    await utf8.stop();
  });

  await t.test('a lone CR ends the editor\'s line but not the helper\'s', async () => {
    // The helper reads one line, set #1 2, and ignores the rest; the token
    // for the rest goes out in a part on each of the editor's lines.
    const text = 'set #1 2\r  send hi\nif #1 = 2\r  set #2 1\n';
    const lone = await tokens('file:///lone.vsq', text);
    assert.deepStrictEqual(lone.map(([line, , type]) => [line, type]), [
      [0, 'keyword'], [0, 'variable'], [0, 'number'], [1, 'comment'], [2, 'keyword'], [2, 'variable'], [2, 'operator'],
      [2, 'number'], [3, 'comment']]);
    // Nor does formatting touch the blanks after a lone CR: they are inside the helper's line.
    assert.deepStrictEqual(await format('file:///lone.vsq', text), []);
  });

  const apply = (text, edits) => {
    const lines = text.split('\n');
    for (const edit of [...edits].reverse()) {
      const { start, end } = edit.range;
      assert.strictEqual(start.line, end.line, 'an edit stays on its line');
      const line = lines[start.line];
      lines[start.line] = line.slice(0, start.character) + edit.newText + line.slice(end.character);
    }
    return lines.join('\n');
  };

  await t.test('formatting indents if blocks as the examples are, and only the start of lines', async () => {
    const flat = [
      'if #4 = 0', 'goto idle  ', 'endif', '; a note', 'if #3 = 0', '    if #1 > 2', 'send  two   blanks  ',
      'else', '\tset #3 0', 'endif', 'endif', '   :idle', 'else', 'endif', '', '   ', 'x'.repeat(97),
      'if #1 = 1', 'send ' + 'y'.repeat(91), ' send ' + 'z'.repeat(92), 'endif',
    ].join('\n') + '\n';
    const formatted = [
      'if #4 = 0', '  goto idle  ', 'endif', '; a note', 'if #3 = 0', '  if #1 > 2', '    send  two   blanks  ',
      '  else', '    set #3 0', '  endif', 'endif', ':idle', 'else', 'endif', '', '   ', 'x'.repeat(97),
      // A line that indenting would push past the cut keeps its blanks, so the cut stays put.
      'if #1 = 1', '  send ' + 'y'.repeat(91), ' send ' + 'z'.repeat(92), 'endif',
    ].join('\n') + '\n';
    const edits = await format('file:///format.vsq', flat);
    assert.strictEqual(apply(flat, edits), formatted);
    assert.deepStrictEqual(await format('file:///format.vsq', formatted), [], 'formatted once is formatted');
    const tabs = await format('file:///format.vsq', 'if #1 = 1\nset #1 2\nendif\n', { tabSize: 4, insertSpaces: false });
    assert.deepStrictEqual(tabs, [{ range: { start: { line: 1, character: 0 }, end: { line: 1, character: 0 } }, newText: '\t' }]);
    const marked = await format('file:///format.vsq', '\uFEFF  set #1 2\r\nif #1 = 2\r\nset #1 3\r\n');
    assert.deepStrictEqual(marked.map((edit) => [edit.range, edit.newText]), [
      [{ start: { line: 0, character: 1 }, end: { line: 0, character: 3 } }, ''],
      [{ start: { line: 2, character: 0 }, end: { line: 2, character: 0 } }, '  '],
    ]);
  });

  assert.strictEqual(await server.stop(), 0);
});

test('the replies have the protocol\'s own types (tsc --strict)', { skip, timeout: 180000 }, () => {
  const { complaints, unknown, count } = checkTypes(recorded);
  assert.ok(recorded.some((m) => m.method === 'textDocument/semanticTokens/full'), 'no tokens were recorded');
  assert.ok(recorded.some((m) => m.method === 'textDocument/formatting'), 'no formatting was recorded');
  assert.ok(count > 10, `only ${count} messages were recorded`);
  assert.deepStrictEqual(unknown, []);
  assert.strictEqual(complaints, '');
});

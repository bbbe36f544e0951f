// vostrel-check --lsp, driven as an editor drives it: the checker's
// findings as the text changes, and hover, definition, references, the
// outline, completion and rename on a script with faults; then what a
// client should never send, which must not stop it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, startRaw, frame, recorded } = require('./lsp');
const { checkTypes } = require('./types');
const { statements } = require('./helpers');

const skip = !process.env.VOSTREL_CHECK && 'VOSTREL_CHECK names no checker';
const URI = 'file:///home/player/%D0%BF%D1%80%D0%BE%D0%B1%D0%B0/readscript.vsq';

// Line numbers from 0, as the protocol counts.
const SCRIPT = [
  '; the fixture', //                 0
  'read #7 sensitivity', //           1
  ':loop', //                         2
  'set #7 #7+1', //                   3
  'Set #2 3', //                      4
  'if #1 = 3', //                     5
  '  goto loop', //                   6
  'endif', //                         7
  'goto nowhere', //                  8
  'open #3 w:scores.txt', //          9
  '3 score #7 ü😀 #2', //            10
  ':end', //                         11
  '', //                             12
].join('\n');

const range = (line, start, end = start) => ({ start: { line, character: start }, end: { line, character: end } });
const summary = (published) => published.diagnostics.map((d) => [d.range.start.line, d.severity, d.message]);

test('the server', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.child.kill());

  await t.test('offers what it does, in UTF-16 unless asked otherwise', () => {
    const capabilities = server.initialized.capabilities;
    assert.strictEqual(capabilities.positionEncoding, 'utf-16');
    assert.strictEqual(capabilities.textDocumentSync.change, 2);
    for (const provider of ['hover', 'definition', 'references', 'documentSymbol', 'rename', 'foldingRange', 'documentHighlight', 'selectionRange', 'inlayHint', 'signatureHelp'])
      assert.ok(capabilities[provider + 'Provider'], provider);
    assert.deepStrictEqual(capabilities.codeActionProvider, { codeActionKinds: ['quickfix'] });
    assert.strictEqual(capabilities.renameProvider.prepareProvider, true);
    assert.strictEqual(server.initialized.serverInfo.name, 'vostrel-check');
  });

  await t.test('publishes the findings on open, each on the part it names', async () => {
    const published = await server.open(URI, SCRIPT);
    assert.strictEqual(published.version, 1);
    assert.deepStrictEqual(summary(published), [
      [4, 1, '"Set" is not a command: the helper prints "Main Parse Error." for this line; commands are lower case: "set"'],
      [8, 1, 'goto "nowhere" finds no label ":nowhere", so it does nothing'],
    ]);
    assert.deepStrictEqual(published.diagnostics.map((d) => [d.code, d.range]),
      [['command-case', range(4, 0, 3)], ['missing-label', range(8, 5, 12)]]);
    assert.strictEqual(published.diagnostics[0].source, 'vostrel-check');
  });

  await t.test('follows incremental and full changes, and clears what went', async () => {
    let published = await server.change(URI, 2, [{ range: range(4, 0, 1), text: 's' }]);
    assert.strictEqual(published.version, 2);
    assert.deepStrictEqual(summary(published).map((d) => d[0]), [8]);
    // A new line in the middle moves the finding below it.
    published = await server.change(URI, 3, [{ range: range(0, 0), text: 'if #1 > 2\n' }]);
    // The note of > is a hint.
    assert.deepStrictEqual(summary(published).map((d) => [d[0], d[1]]), [[0, 4], [0, 1], [9, 1]]);
    published = await server.change(URI, 4, [{ range: { start: range(0, 0).start, end: range(1, 0).end }, text: '' }]);
    assert.deepStrictEqual(summary(published).map((d) => d[0]), [8]);
    published = await server.change(URI, 5, [{ text: 'goto end\n:end\n' }]);
    assert.deepStrictEqual(published.diagnostics, []);
    published = await server.change(URI, 6, [{ text: SCRIPT }]);
    assert.strictEqual(published.diagnostics.length, 2);
  });

  await t.test('hover tells what is under the cursor', async () => {
    const cases = [
      [3, 4, 'is bound by `read`:\n- `sensitivity` at line 2', range(3, 4, 6)],
      [3, 7, 'is bound by `read`', range(3, 7, 9)],
      [5, 4, '`joyadvaxisx`', range(5, 3, 5)],
      [1, 2, 'binds #N (7 to 100)', range(1, 0, 4)],
      [10, 0, 'writes its text into the file that `open` registered', range(10, 0, 1)],
      [2, 3, 'Label `loop` at line 3: 1 goto line jumps to it.', range(2, 1, 5)],
      [6, 9, 'Label `loop` at line 3', range(6, 7, 11)],
      [8, 7, 'No label `:nowhere`', range(8, 5, 12)],
      // After ü (one unit) and 😀 (two), #2 is at character 15.
      [10, 15, '`joyadvaxisy`', range(10, 15, 17)],
    ];
    for (const [line, character, words, where] of cases) {
      const answer = await server.at('textDocument/hover', URI, line, character);
      assert.ok(answer && answer.contents.value.includes(words), `${line}:${character}: ${JSON.stringify(answer)}`);
      assert.deepStrictEqual(answer.range, where, `${line}:${character}`);
    }
    for (const [line, character] of [[0, 0], [0, 5], [4, 0]])
      assert.strictEqual(await server.at('textDocument/hover', URI, line, character), null, `${line}:${character}`);
  });

  await t.test('a variable hovers as the helper reads it, and one no read binds says so', async () => {
    // The line put at 12, the character hovered, what the hover says, and the reference's range.
    const cases = [
      ['set #50 @7', 5, /^\*\*#50\*\*: no `read` line binds it/, range(12, 4, 7)],
      ['set #50 @7', 9, /^\*\*@7\*\*: the variable whose number #7 holds\.\n\n\*\*#7\*\* is bound by `read`/, range(12, 8, 10)],
      // Digits beyond 32 bits wrap around, in a text and as the statement's own variable alike.
      ['send #4294967297', 16, /^\*\*#4294967297\*\* is read as `#1`\.\n\n\*\*#1\*\* is `joyadvaxisx`/, range(12, 5, 16)],
      ['set #4294967298 5', 5, /^\*\*#4294967298\*\* is read as `#2`\.\n\n\*\*#2\*\* is `joyadvaxisy`/, range(12, 4, 15)],
      ['set #8 @4294967303', 7,
        /^\*\*@4294967303\*\* is read as `@7`\.\n\n\*\*@7\*\*: the variable whose number #7 holds\.\n\n\*\*#7\*\* is bound/,
        range(12, 7, 18)],
      ['send #007', 6, /^\*\*#007\*\* is read as `#7`\.\n\n\*\*#7\*\* is bound by `read`/, range(12, 5, 9)],
    ];
    let version = 7;
    for (const [text, character, says, where] of cases) {
      await server.change(URI, version++, [{ text: SCRIPT + text }]);
      const answer = await server.at('textDocument/hover', URI, 12, character);
      assert.match(answer.contents.value, says, text);
      assert.deepStrictEqual(answer.range, where, text);
    }
    // Definition follows the same reading, from the wrapped #7 to its read.
    await server.change(URI, version++, [{ text: SCRIPT + 'send #4294967303' }]);
    assert.deepStrictEqual(await server.at('textDocument/definition', URI, 12, 8), [{ uri: URI, range: range(1, 0, 19) }]);
    await server.change(URI, version++, [{ text: SCRIPT }]);
  });

  await t.test('definition goes from a goto to its label and from #N to its read', async () => {
    assert.deepStrictEqual(await server.at('textDocument/definition', URI, 6, 8), [{ uri: URI, range: range(2, 1, 5) }]);
    assert.deepStrictEqual(await server.at('textDocument/definition', URI, 10, 9), [{ uri: URI, range: range(1, 0, 19) }]);
    assert.strictEqual(await server.at('textDocument/definition', URI, 8, 7), null);
    assert.strictEqual(await server.at('textDocument/definition', URI, 5, 4), null);
  });

  await t.test('a label highlights with every goto to it', async () => {
    assert.deepStrictEqual(await server.at('textDocument/documentHighlight', URI, 6, 8),
      [{ range: range(2, 1, 5), kind: 3 }, { range: range(6, 7, 11), kind: 2 }]);
    assert.deepStrictEqual(await server.at('textDocument/documentHighlight', URI, 8, 7), [{ range: range(8, 5, 12), kind: 1 }]);
  });

  await t.test('references of a label are its line and every goto to it', async () => {
    const found = await server.at('textDocument/references', URI, 6, 8, { context: { includeDeclaration: true } });
    assert.deepStrictEqual(found.map((l) => l.range), [range(2, 1, 5), range(6, 7, 11)]);
    const without = await server.at('textDocument/references', URI, 2, 2, { context: { includeDeclaration: false } });
    assert.deepStrictEqual(without.map((l) => l.range), [range(6, 7, 11)]);
  });

  await t.test('the outline holds the labels and the open slots, in script order', async () => {
    const symbols = await server.connection.sendRequest('textDocument/documentSymbol', { textDocument: { uri: URI } });
    assert.deepStrictEqual(symbols.map((s) => [s.name, s.detail, s.selectionRange.start.line]),
      [['loop', 'label', 2], ['slot 3', 'scores.txt', 9], ['end', 'label', 11]]);
  });

  await t.test('completion offers what fits where the cursor is', async () => {
    const labels = async (line, character) =>
      (await server.at('textDocument/completion', URI, line, character)).map((item) => item.label);
    const table = statements().map((s) => s.word).filter((word) => word !== '1-9');
    assert.deepStrictEqual(await labels(1, 2), table);
    assert.deepStrictEqual(await labels(6, 7), ['loop', 'end']);
    assert.deepStrictEqual(await labels(8, 7), ['loop', 'end']);
    const variables = await server.at('textDocument/completion', URI, 3, 5);
    assert.deepStrictEqual(variables.map((i) => i.label), ['#0', '#1', '#2', '#3', '#4', '#5', '#6', '#7']);
    assert.strictEqual(variables[1].detail, 'joyadvaxisx');
    assert.strictEqual(variables[7].detail, 'sensitivity, read at line 2');
    assert.deepStrictEqual(variables[7].textEdit.range, range(3, 4, 5));
    assert.deepStrictEqual(await labels(1, 10), ['sensitivity']);
    assert.deepStrictEqual(await labels(0, 3), []);
    // In a comment, nothing; after a blank and a ; past a statement, nothing;
    // in a text, a ; is text.
    const cases = [
      ['  ; see #', 9, []], ['set #2 3 ; #', 12, []], ['set #2 @', 8, ['@0', '@1']],
      ['write a;#', 9, ['#0', '#1']], ['send x ;#', 9, ['#0', '#1']],
      // Where a # is a character like any other, no variables: after read #N
      // the names read, this line's own among them.
      [':top #', 6, []], ['goto #', 6, ['loop', 'end']], ['open #3 w:#', 11, []], ['read #9 #', 9, ['sensitivity', '#']],
      ['open #', 6, ['#0', '#1']], ['3 #', 3, ['#0', '#1']],
    ];
    let version = 200;
    for (const [text, character, first] of cases) {
      await server.change(URI, version++, [{ text: SCRIPT + text }]);
      assert.deepStrictEqual((await labels(12, character)).slice(0, 2), first, text);
    }
    await server.change(URI, version++, [{ text: SCRIPT + 'set #2 @' }]);
    const details = (await server.at('textDocument/completion', URI, 12, 8)).map((item) => item.detail);
    assert.strictEqual(details[1], 'the variable whose number #1 (joyadvaxisx) holds');
    assert.strictEqual(details[7], 'the variable whose number #7 (sensitivity, read at line 2) holds');
    await server.change(URI, version++, [{ text: SCRIPT }]);
  });

  await t.test('the help for each statement is the guide\'s line for it, word for word', async () => {
    const guide = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'docs', 'language.md'), 'utf8');
    const section = guide.split('\n## Every statement in one line\n')[1].split('\n#')[0];
    const lines = section.split(/^- /m).slice(1).map((item) => item.trim().replace(/\n\s+/g, ' '));
    // Hover on each word completion offers tells the guide's line for it.
    const words = await server.at('textDocument/completion', URI, 12, 0);
    let version = 100;
    const shown = [];
    for (const { label } of words) {
      await server.change(URI, version++, [{ text: SCRIPT + label }]);
      shown.push((await server.at('textDocument/hover', URI, 12, 0)).contents.value);
    }
    await server.change(URI, version++, [{ text: SCRIPT }]);
    const slotWrite = (await server.at('textDocument/hover', URI, 10, 0)).contents.value;
    assert.deepStrictEqual([...shown, slotWrite].sort(), lines.sort());
    // Completion's details are the same in plain words, without backticks.
    assert.deepStrictEqual(words.map((item) => item.detail), shown.map((line) => line.replace(/`/g, '')));
  });

  await t.test('the guide\'s list is the table of statements the helper dispatches on', async () => {
    const guide = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'docs', 'language.md'), 'utf8');
    const section = guide.split('\n## Every statement in one line\n')[1].split('\n#')[0];
    const lines = section.split(/^- /m).slice(1).map((item) => item.trim().replace(/\n\s+/g, ' '));
    const table = statements();
    assert.deepStrictEqual(table.map((s) => s.help), lines);
    // Each form starts with its word, and completion offers the words in the table's order.
    for (const { word, usage } of table.filter((s) => s.word !== '1-9'))
      assert.ok(usage.split(' | ').every((form) => form.split(' ')[0] === word), usage);
    const offered = (await server.at('textDocument/completion', URI, 12, 0)).map((item) => item.label);
    assert.deepStrictEqual(offered, table.map((s) => s.word).filter((word) => word !== '1-9'));
  });

  await t.test('signature help shows the statement\'s form with the operand being written', async () => {
    const cases = [
      ['set #8 ', 7, 'set #N VALUE', 1], ['set #8', 6, 'set #N VALUE', 0], ['cache ', 6, 'cache #N VALUE', 0],
      ['read #9 fov', 11, 'read #N NAME', 1], ['if #1=', 6, 'if #N = VALUE', 1], ['if #1 = 4', 9, 'if #N = VALUE', 2],
      ['if  @12 ', 6, 'if #N = VALUE', 0], ['goto ', 5, 'goto NAME', 0], ['write a b #1', 12, 'write TEXT', 0],
      ['open #3 w:x', 10, 'open #S w:PATH', 1], ['open #3 ', 8, 'open #S a:PATH', 1], ['else ', 5, 'else', 0],
      // A line of 0 writes to the command file, as write does.
      ['3 text', 3, 'S TEXT', 0], ['0 text', 3, 'write TEXT', 0], ['3', 1, null], ['else', 4, null], ['; set #1', 7, null], ['  set #1 2', 1, null],
    ];
    let version = 300;
    for (const [text, character, label, parameter] of cases) {
      await server.change(URI, version++, [{ text: SCRIPT + text }]);
      const help = await server.at('textDocument/signatureHelp', URI, 12, character);
      if (label === null) {
        assert.strictEqual(help, null, text);
        continue;
      }
      const shown = help.signatures[help.activeSignature];
      assert.deepStrictEqual([shown.label, help.activeParameter], [label, parameter], text);
      // A slot write's help speaks of the slot's digit, not of a word.
      const opening = label.startsWith('S ') ? /^A line that starts with a slot's digit/ : new RegExp('^`' + label.split(' ')[0]);
      assert.match(shown.documentation.value, opening, text);
    }
    await server.change(URI, version++, [{ text: SCRIPT }]);
  });

  await t.test('rename changes a label and every goto to it, and refuses what cannot be a label', async () => {
    assert.deepStrictEqual(await server.at('textDocument/prepareRename', URI, 6, 8), range(6, 7, 11));
    assert.strictEqual(await server.at('textDocument/prepareRename', URI, 8, 7), null);
    assert.strictEqual(await server.at('textDocument/prepareRename', URI, 3, 0), null);
    const edit = await server.at('textDocument/rename', URI, 2, 2, { newName: 'again' });
    assert.deepStrictEqual(edit.changes[URI], [
      { range: range(2, 1, 5), newText: 'again' },
      { range: range(6, 7, 11), newText: 'again' },
    ]);
    for (const [line, character, newName, words] of [
      [2, 2, 'two words', /one word/],
      [2, 2, 'end', /already a label "end" at line 12/],
      [8, 7, 'x', /reaches no label/],
      [3, 0, 'x', /no label here/],
    ]) {
      await assert.rejects(server.at('textDocument/rename', URI, line, character, { newName }),
        (error) => error.code === -32803 && words.test(error.message));
    }
  });

  await t.test('line ends, a byte-order mark and pieces cut inside a character', async () => {
    const uri = 'file:///ends.vsq';
    let published = await server.open(uri, 'send a\r\nSet #1 1\r\n');
    assert.deepStrictEqual(published.diagnostics.map((d) => d.range), [range(1, 0, 3)]);
    published = await server.change(uri, 2, [{ text: '\uFEFFSet #1 1\n' }]);
    assert.deepStrictEqual(published.diagnostics.map((d) => d.range), [range(0, 1, 4)]);
    // The helper cuts the line at 99 bytes, inside the ü: the message quotes
    // the piece it reads, and its broken character comes as U+FFFD.
    published = await server.change(uri, 3, [{ text: 'x'.repeat(98) + 'üyy\n' }]);
    assert.ok(published.diagnostics.some((d) => d.message.includes('\uFFFD')), JSON.stringify(published));
    // The piece past the cut starts at byte 99, inside the ü: its range
    // takes in the character it cuts and ends at the line's end.
    assert.deepStrictEqual(published.diagnostics.filter((d) => d.code === 'long-line').map((d) => d.range),
      [range(0, 98, 101)]);
    connectionClose(server, uri);
    assert.deepStrictEqual((await server.diagnostics.next(uri)).diagnostics, []);
  });

  await t.test('a lone CR ends a line for positions, and the findings stay the helper\'s', async () => {
    // The helper ends a line at a line feed only: for it, "send a\rSet #1 1"
    // is one send, whose text holds a CR, and "Set #1 1\rsend b" one faulty
    // line of two editor lines.
    const uri = 'file:///cr.vsq';
    const theCR = { start: range(0, 6).start, end: range(1, 0).end };
    let published = await server.open(uri, 'send a\rSet #1 1\nSet #1 1\rsend b\n');
    assert.deepStrictEqual(summary(published).map((d) => d[2].slice(0, 30)),
      ['the text holds the control byt', '"Set" is not a command: the he']);
    assert.deepStrictEqual(published.diagnostics.map((d) => d.range), [theCR, range(2, 0, 3)]);
    // An edit on the line after a lone CR lands where the editor has it.
    published = await server.change(uri, 2, [{ range: range(3, 0, 6), text: 'x' }]);
    assert.deepStrictEqual(published.diagnostics.map((d) => d.range), [theCR, range(2, 0, 3)]);
    published = await server.change(uri, 3, [{ range: range(3, 0, 1), text: 'y #300' }]);
    assert.deepStrictEqual(published.diagnostics.map((d) => d.code), ['control-in-text', 'command-case']);
    published = await server.change(uri, 4, [{ range: range(1, 0, 1), text: 'X' }]);
    assert.deepStrictEqual(published.diagnostics.length, 2);
    assert.strictEqual(await server.at('textDocument/hover', uri, 1, 0), null);
    assert.match((await server.at('textDocument/hover', uri, 0, 1)).contents.value, /only shows the text/);
    // CR LF, LF and a lone CR in one script, with a mark before it all.
    published = await server.change(uri, 5, [{ text: '\uFEFFsend ü\r\nSet #1 1\rsend #300\nSet #2 2\n' }]);
    assert.deepStrictEqual(published.diagnostics.map((d) => d.range), [range(1, 0, 3), range(3, 0, 3)]);
    connectionClose(server, uri);
    await server.diagnostics.next(uri);
  });

  await t.test('a finding names its code, its partners and the lines no pass runs', async () => {
    const uri = 'file:///partners.vsq';
    const published = await server.open(uri, ':a\n: a\ngoto b\nsend never\n:b\nif #1 = 1\nelse\nelse\nendif\n');
    const shown = published.diagnostics.map((d) => [d.code, d.range, d.severity, d.tags || [],
      (d.relatedInformation || []).map((r) => [r.location.uri, r.location.range, r.message])]);
    assert.deepStrictEqual(shown, [
      ['duplicate-label', range(1, 2, 3), 2, [], [[uri, range(0, 1, 2), 'the label goto goes to']]],
      ['unreachable', range(3, 0, 10), 4, [1], [[uri, range(2, 5, 6), 'the goto']]],
      ['second-else', range(7, 0, 4), 2, [],
        [[uri, range(5, 0, 2), 'the if of this block'], [uri, range(6, 0, 4), 'its first else']]],
    ]);
    connectionClose(server, uri);
    await server.diagnostics.next(uri);
  });

  await t.test('shutdown and exit end it with status 0', async () => {
    assert.strictEqual(await server.stop(), 0);
  });
});

function connectionClose(server, uri) {
  server.connection.sendNotification('textDocument/didClose', { textDocument: { uri } });
}

test('positions in UTF-8 when the client offers them', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer({ general: { positionEncodings: ['utf-8', 'utf-16'] } });
  t.after(() => server.child.kill());
  assert.strictEqual(server.initialized.capabilities.positionEncoding, 'utf-8');
  await server.open(URI, SCRIPT);
  // ü is two bytes and 😀 four: #2 starts at byte 18.
  const answer = await server.at('textDocument/hover', URI, 10, 18);
  assert.match(answer.contents.value, /joyadvaxisy/);
  assert.deepStrictEqual(answer.range, range(10, 18, 20));
  const published = await server.change(URI, 2, [{ range: range(10, 18, 20), text: '#7' }]);
  assert.strictEqual(published.diagnostics.length, 2);
  assert.match((await server.at('textDocument/hover', URI, 10, 18)).contents.value, /sensitivity/);
  assert.strictEqual(await server.stop(), 0);
});

// A BOM, CR LF line ends, and at the end a lone CR, which ends a line for
// the editor but not for the helper: its last line is one send of two
// editor lines.
const BLOCKS = [
  '\uFEFF; two lines', //           0
  '; of comments', //                1
  'read #7 sensitivity', //          2
  'if #1 = 3', //                    3
  '  set #7 @7*2', //                4
  'else', //                         5
  '  if #2 = #7', //                 6
  '    write [#7] ü😀 #7', //        7
  '  endif', //                      8
  'endif', //                        9
  'send #4294967303', //            10
  'send #1\rsend #7', //         11, 12
].join('\r\n');

// The places of #7 in BLOCKS, and whether each sets it; the fourth column
// is where the UTF-8 characters put it.
const SEVENS = [
  [2, 5, 7, true], [4, 6, 8, true], [4, 9, 11, false], [6, 10, 12, false], [7, 11, 13, false], [7, 19, 21, false, 22, 24],
  [10, 5, 16, false], [12, 5, 7, false],
];

test('folding, highlights, references of #N, selection ranges and inlay hints', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.child.kill());
  const uri = 'file:///blocks.vsq';
  // The findings: digits beyond 32 bits, and a text that holds a CR.
  const published = await server.open(uri, BLOCKS);
  assert.deepStrictEqual(published.diagnostics.map((d) => d.range.start.line), [10, 11]);
  const ask = (method, extra) => server.connection.sendRequest(method, { textDocument: { uri }, ...extra });

  await t.test('folds each part of a block and a run of comments', async () => {
    const folds = await ask('textDocument/foldingRange');
    assert.deepStrictEqual(folds.map((f) => [f.startLine, f.endLine, f.kind]),
      [[3, 4, undefined], [5, 8, undefined], [6, 7, undefined], [0, 1, 'comment']]);
  });

  await t.test('highlights a variable with its uses, and a block\'s words', async () => {
    const sevens = await server.at('textDocument/documentHighlight', uri, 4, 10);
    assert.deepStrictEqual(sevens, SEVENS.map(([line, from, to, sets]) => ({ range: range(line, from, to), kind: sets ? 3 : 2 })));
    assert.deepStrictEqual(await server.at('textDocument/documentHighlight', uri, 5, 1),
      [range(3, 0, 2), range(5, 0, 4), range(9, 0, 5)].map((r) => ({ range: r, kind: 1 })));
    assert.deepStrictEqual((await server.at('textDocument/documentHighlight', uri, 8, 3)).map((h) => h.range),
      [range(6, 2, 4), range(8, 2, 7)]);
    assert.strictEqual(await server.at('textDocument/documentHighlight', uri, 1, 3), null);
  });

  await t.test('references of #N: every line that reads or sets it, and its reads as declarations', async () => {
    const found = await server.at('textDocument/references', uri, 7, 20, { context: { includeDeclaration: false } });
    assert.deepStrictEqual(found.map((l) => l.range), SEVENS.slice(1).map(([line, from, to]) => range(line, from, to)));
    const all = await server.at('textDocument/references', uri, 12, 6, { context: { includeDeclaration: true } });
    assert.strictEqual(all.length, SEVENS.length);
  });

  await t.test('selection ranges from the word out to the script', async () => {
    const [around, outside] = await ask('textDocument/selectionRange', { positions: [{ line: 4, character: 10 }, { line: 11, character: 1 }] });
    const chain = [];
    for (let at = around; at; at = at.parent)
      chain.push(at.range);
    assert.deepStrictEqual(chain, [range(4, 9, 11), range(4, 9, 13), range(4, 2, 13), { start: range(3, 0).start, end: range(9, 5).end },
      { start: range(0, 0).start, end: range(12, 7).end }]);
    // The helper's line runs on past the lone CR.
    assert.deepStrictEqual(outside.range, range(11, 0, 4));
    assert.deepStrictEqual(outside.parent.range, { start: range(11, 0).start, end: range(12, 7).end });
  });

  await t.test('inlay hints name each variable and the if each endif closes', async () => {
    const hints = await ask('textDocument/inlayHint', { range: { start: range(0, 0).start, end: range(13, 0).end } });
    assert.deepStrictEqual(hints.map((h) => [h.position.line, h.position.character, h.label]), [
      [3, 5, 'joyadvaxisx'], [4, 8, 'sensitivity'], [4, 11, '@sensitivity'], [6, 7, 'joyadvaxisy'], [6, 12, 'sensitivity'],
      [7, 13, 'sensitivity'], [7, 21, 'sensitivity'], [8, 7, 'if #2 = #7'], [9, 5, 'if #1 = 3'], [10, 16, 'sensitivity'],
      [11, 7, 'joyadvaxisx'], [12, 7, 'sensitivity'],
    ]);
    assert.match(hints[2].tooltip, /the variable whose number #7 \(sensitivity\) holds/);
    // The if after an endif comes without the CR the helper reads past.
    await server.change(uri, 2, [{ text: 'if #1 = 1\rx\nendif\n' }]);
    const cut = await ask('textDocument/inlayHint', { range: { start: range(0, 0).start, end: range(3, 0).end } });
    assert.deepStrictEqual(cut.map((h) => h.label), ['joyadvaxisx', 'if #1 = 1^Mx']);
    await server.change(uri, 3, [{ text: BLOCKS }]);
    const some = await ask('textDocument/inlayHint', { range: { start: range(7, 13).start, end: range(8, 7).end } });
    assert.deepStrictEqual(some.map((h) => h.position.line), [7, 7, 8]);
    const none = await ask('textDocument/inlayHint', { range: { start: range(7, 14).start, end: range(8, 6).end } });
    assert.deepStrictEqual(none.map((h) => h.position.character), [21]);
  });
  assert.strictEqual(await server.stop(), 0);
});

test('the same in UTF-8', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer({ general: { positionEncodings: ['utf-8'] } });
  t.after(() => server.child.kill());
  const uri = 'file:///blocks.vsq';
  await server.open(uri, BLOCKS);
  const found = await server.at('textDocument/references', uri, 7, 23, { context: { includeDeclaration: true } });
  assert.deepStrictEqual(found.map((l) => l.range),
    SEVENS.map(([line, from, to, , from8 = from, to8 = to]) => range(line, from8, to8)));
  const hints = await server.connection.sendRequest('textDocument/inlayHint', { textDocument: { uri }, range: range(7, 0, 30) });
  assert.deepStrictEqual(hints.map((h) => h.position.character), [13, 24]);
  // A quick fix's edit counts bytes too: "send ü" is 7 of them.
  const published = await server.change(uri, 2, [{ text: 'send ü\uFEFFb\n' }]);
  const [fix] = await server.connection.sendRequest('textDocument/codeAction',
    { textDocument: { uri }, range: published.diagnostics[0].range, context: { diagnostics: published.diagnostics } });
  assert.deepStrictEqual(fix.edit.changes[uri], [{ range: range(0, 7, 10), newText: '' }]);
  assert.strictEqual(await server.stop(), 0);
});

// Applies a WorkspaceEdit's edits for the uri to the text, positions in
// UTF-16 units and the protocol's line ends.
function applyEdits(text, edits) {
  const starts = [0];
  for (const match of text.matchAll(/\r\n|\r|\n/g))
    starts.push(match.index + match[0].length);
  const offset = (position) => Math.min(starts[position.line] + position.character, text.length);
  const sorted = [...edits].sort((a, b) => offset(b.range.start) - offset(a.range.start));
  for (const edit of sorted)
    text = text.slice(0, offset(edit.range.start)) + edit.newText + text.slice(offset(edit.range.end));
  return text;
}

// A script, the code of the finding mended, the number of mends offered,
// and what the script reads after each.
const FIXES = [
  ['Set #1 3\n', 'command-case', ['set #1 3\n']],
  ['  cache#1 3\r\n', 'missing-blank', ['  cache #1 3\r\n']],
  ['Set#1 3\n', 'missing-blank', ['set #1 3\n']],
  ['set #1 #2 + 3 ; more\n', 'blank-in-value', ['set #1 #2+3 ; more\n']],
  ['if #1 = 1\n  cache #2 #1 *\t-3\nendif\n', 'blank-in-value', ['if #1 = 1\n  cache #2 #1*-3\nendif\n']],
  ['set #1 5 + 3\n', 'blank-in-value', []],
  ['\uFEFFif #1 = 1\n  goto done\nendif\n:Done\n', 'label-case', ['\uFEFFif #1 = 1\n  goto Done\nendif\n:Done\n']],
  ['if #1 = 1\ngoto finsh\nendif\n:start\n:finish\n', 'missing-label',
    ['if #1 = 1\ngoto finish\nendif\n:start\n:finish\n']],
  ['send ü\uFEFFb\n', 'stray-mark', ['send üb\n']],
  ['send a\r\n\uFEFFset #1 2\r\n', 'stray-mark', ['send a\r\nset #1 2\r\n']],
  ['goto\uFEFF end\n:end\n', 'stray-mark', ['goto end\n:end\n']],
  ['if #1 = 1\n  3 hello\nendif\n3 again\n', 'slot-never-opened',
    ['open #3 w:slot3.txt\nif #1 = 1\n  3 hello\nendif\n3 again\n']],
  ['send a\r\n3 hello #1\r\nopen #3 w:x.txt\r\n', 'write-before-open', ['send a\r\nopen #3 w:x.txt\r\n3 hello #1\r\n']],
  ['3 hello\r\nopen #3 a:x.txt', 'write-before-open', ['open #3 a:x.txt\r\n3 hello']],
  ['open #3 x:x.txt\n3 hi\n', 'open-mode', ['open #3 a:x.txt\n3 hi\n', 'open #3 w:x.txt\n3 hi\n']],
  ['open #3 x.txt\n3 hi\n', 'open-mode', ['open #3 a:x.txt\n3 hi\n', 'open #3 w:x.txt\n3 hi\n']],
  ['if #1 = 1\nsend a\n', 'missing-endif', []],
  [':ab\n:cd\ngoto xy\n', 'missing-label', []],
  [':Top\n:TOP\ngoto top\n', 'label-case', []],
];

test('quick fixes mend each finding that has one mend, and the script checks clean of it', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.child.kill());
  const uri = 'file:///fixes.vsq';
  let version = 1;
  await server.open(uri, '');
  for (const [script, code, mended] of FIXES) {
    const before = await server.change(uri, ++version, [{ text: script }]);
    const diagnostic = before.diagnostics.find((d) => d.code === code);
    assert.ok(diagnostic, `${code}: ${JSON.stringify(before.diagnostics)}`);
    const actions = await server.connection.sendRequest('textDocument/codeAction',
      { textDocument: { uri }, range: diagnostic.range, context: { diagnostics: [diagnostic] } });
    const own = actions.filter((action) => action.diagnostics[0].code === code);
    assert.strictEqual(own.length, mended.length, `${code}: ${JSON.stringify(actions)}`);
    for (const [k, action] of own.entries()) {
      assert.strictEqual(action.kind, 'quickfix');
      const text = applyEdits(script, action.edit.changes[uri]);
      assert.strictEqual(text, mended[k], action.title);
      const after = await server.change(uri, ++version, [{ text }]);
      const codes = after.diagnostics.map((d) => d.code);
      assert.ok(!codes.includes(code), `${action.title}: ${codes}`);
      for (const left of codes)
        assert.ok(before.diagnostics.some((d) => d.code === left), `${action.title} brought ${left}`);
    }
  }
  // Asked for other kinds only, none.
  await server.change(uri, ++version, [{ text: 'Set #1 3\n' }]);
  assert.deepStrictEqual(await server.connection.sendRequest('textDocument/codeAction',
    { textDocument: { uri }, range: range(0, 0, 3), context: { diagnostics: [], only: ['refactor'] } }), []);
  assert.strictEqual(await server.stop(), 0);
});

test('plain-text hovers to a client that takes no markdown', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer({ textDocument: { hover: { contentFormat: ['plaintext', 'markdown'] } } });
  t.after(() => server.child.kill());
  await server.open(URI, SCRIPT);
  for (const [line, character, value] of [
    [5, 4, '#1 is joyadvaxisx, read from the console log every cycle.'],
    [2, 3, 'Label loop at line 3: 1 goto line jumps to it.'],
    [5, 0, 'if #N = VALUE runs the lines up to its else or endif'],
  ]) {
    const answer = await server.at('textDocument/hover', URI, line, character);
    assert.strictEqual(answer.contents.kind, 'plaintext');
    assert.ok(answer.contents.value.startsWith(value), answer.contents.value);
  }
  assert.strictEqual(await server.stop(), 0);
});

test('signature help in plain text to a client that takes no markdown there', { skip, timeout: 60000 }, async (t) => {
  const plain = { documentation: { kind: 'plaintext', value: 'if #N = VALUE runs the lines up to its else or endif' } };
  for (const [capabilities, shown] of [
    [{ hover: { contentFormat: ['plaintext'] } }, plain],
    [{ hover: { contentFormat: ['markdown'] }, signatureHelp: { signatureInformation: { documentationFormat: ['plaintext'] } } }, plain],
    [{ hover: { contentFormat: ['plaintext'] }, signatureHelp: { signatureInformation: { documentationFormat: ['markdown'] } } },
      { documentation: { kind: 'markdown', value: '`if #N = VALUE` runs the lines up to its else or endif' } }],
  ]) {
    const server = await startServer({ textDocument: capabilities });
    t.after(() => server.child.kill());
    await server.open(URI, 'if #1 = 2\n');
    const { documentation } = (await server.at('textDocument/signatureHelp', URI, 0, 6)).signatures[0];
    assert.strictEqual(documentation.kind, shown.documentation.kind);
    assert.ok(documentation.value.startsWith(shown.documentation.value), documentation.value);
    assert.strictEqual(await server.stop(), 0);
  }
});

test('a name from the script never turns into markup', { skip, timeout: 60000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.child.kill());
  await server.open(URI, ':a`b\n:``c\ngoto a`b\n');
  assert.match((await server.at('textDocument/hover', URI, 0, 1)).contents.value, /^Label ``a`b`` at line 1/);
  assert.match((await server.at('textDocument/hover', URI, 1, 1)).contents.value, /^Label ``` ``c ``` at line 2/);
  assert.strictEqual(await server.stop(), 0);
});

test('settings through workspace/configuration and didChangeConfiguration', { skip, timeout: 60000 }, async (t) => {
  const NOTE = /this condition holds when/;
  let settings = { comparisonNote: false };
  const asked = [];
  let refreshed = 0;
  const registered = [];
  const server = await startServer({
    workspace: { configuration: true, inlayHint: { refreshSupport: true }, didChangeConfiguration: { dynamicRegistration: true } },
  }, {
    'client/registerCapability': (params) => {
      registered.push(...params.registrations.map((r) => [r.method, r.registerOptions.section]));
      return null;
    },
    'workspace/configuration': (params) => {
      asked.push(params.items);
      return [settings];
    },
    'workspace/inlayHint/refresh': () => {
      refreshed++;
      return null;
    },
  });
  t.after(() => server.child.kill());
  const notes = (published) => published.diagnostics.filter((d) => NOTE.test(d.message)).length;
  // The settings are asked for after initialized; a round trip after the
  // answer makes sure the server has it.
  while (!asked.length)
    await new Promise((resolve) => setTimeout(resolve, 10));
  await assert.rejects(server.connection.sendRequest('vostrel/nothing'));
  assert.deepStrictEqual(asked[0], [{ section: 'vostrel' }]);
  assert.deepStrictEqual(registered, [['workspace/didChangeConfiguration', 'vostrel']]);
  let published = await server.open(URI, 'if #1 > 2\nendif\n');
  assert.strictEqual(notes(published), 0);
  // A change of settings: the server asks again, and publishes anew.
  settings = { comparisonNote: true };
  server.connection.sendNotification('workspace/didChangeConfiguration', { settings: null });
  published = await server.diagnostics.next(URI);
  assert.strictEqual(notes(published), 1);
  assert.strictEqual(published.diagnostics[0].severity, 4);
  // A client may push them instead.
  server.connection.sendNotification('workspace/didChangeConfiguration', { settings: { vostrel: { comparisonNote: false } } });
  assert.strictEqual(notes(await server.diagnostics.next(URI)), 0);
  assert.strictEqual(asked.length, 2);
  // Inlay hints off: none, and the client is told to ask again.
  const hints = () => server.connection.sendRequest('textDocument/inlayHint',
    { textDocument: { uri: URI }, range: { start: range(0, 0).start, end: range(2, 0).end } });
  assert.deepStrictEqual((await hints()).map((h) => h.label), ['joyadvaxisx', 'if #1 > 2']);
  server.connection.sendNotification('workspace/didChangeConfiguration', { settings: { vostrel: { inlayHints: false } } });
  assert.deepStrictEqual(await hints(), []);
  assert.strictEqual(refreshed, 1);
  assert.strictEqual(await server.stop(), 0);
});

test('a request still waiting when its $/cancelRequest comes is answered as cancelled', { skip, timeout: 60000 }, async (t) => {
  const raw = startRaw();
  t.after(() => raw.child.kill());
  raw.send(frame({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { capabilities: {} } }));
  await raw.reply(1);
  raw.send(frame({ jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { uri: 'file:///c.vsq', languageId: 'vostrel-script', version: 1, text: 'send hi\n' } } }));
  const hover = (id) => frame({ jsonrpc: '2.0', id, method: 'textDocument/hover',
    params: { textDocument: { uri: 'file:///c.vsq' }, position: { line: 0, character: 1 } } });
  const cancel = (id) => frame({ jsonrpc: '2.0', method: '$/cancelRequest', params: { id } });
  // Both in one write: the request waits while the cancel is read.
  raw.send(Buffer.concat([hover(2), hover(3), cancel(2)]));
  assert.strictEqual((await raw.reply(2)).error.code, -32800);
  assert.match((await raw.reply(3)).result.contents.value, /only shows the text/);
  // One answered already stays answered, and nothing more comes of it.
  raw.send(cancel(3));
  raw.send(hover(4));
  assert.ok((await raw.reply(4)).result);
  raw.send(frame({ jsonrpc: '2.0', id: 5, method: 'shutdown' }));
  await raw.reply(5);
  raw.send(frame({ jsonrpc: '2.0', method: 'exit' }));
  assert.strictEqual(await raw.child.ended, 0);
});

// What no sound client sends. Each case is followed by a request the
// server must still answer.
const BAD_INPUT = [
  ['a body that is not JSON', frame('{"jsonrpc": "2.0", "id": 9,'), { id: null, code: -32700 }],
  ['a header with a length that is no number', Buffer.from('Content-Length: many\r\n\r\n'), null],
  ['a header line that is no field', Buffer.from('hello there\r\n\r\n'), null],
  ['a header without a length', Buffer.from('Content-Type: text/plain\r\n\r\n'), null],
  ['a length shorter than the body', Buffer.concat([Buffer.from('Content-Length: 5\r\n\r\n'),
    Buffer.from(JSON.stringify({ jsonrpc: '2.0', id: 9, method: 'shutdown' }))]), { id: null, code: -32700 }],
  ['a message that is no object', frame('[1, 2]'), { id: null, code: -32600 }],
  ['a message nested a million levels deep', frame('['.repeat(1e6) + ']'.repeat(1e6)), { id: null, code: -32600 }],
  ['a message of two million values', frame('[' + '0,'.repeat(2e6) + '0]'), { id: null, code: -32600 }],
  ['an unknown method', frame({ jsonrpc: '2.0', id: 9, method: 'vostrel/nothing' }), { id: 9, code: -32601 }],
  ['an unknown notification', frame({ jsonrpc: '2.0', method: 'vostrel/nothing' }), null],
  ['a request for a document never opened',
    frame({ jsonrpc: '2.0', id: 9, method: 'textDocument/hover',
      params: { textDocument: { uri: 'file:///never.vsq' }, position: { line: 0, character: 0 } } }),
    { id: 9, code: -32602 }],
  ['a request whose position is no number',
    frame({ jsonrpc: '2.0', id: 9, method: 'textDocument/hover',
      params: { textDocument: { uri: 'file:///open.vsq' }, position: { line: 'one', character: 0 } } }),
    { id: 9, code: -32602 }],
  ['a change to a document never opened',
    frame({ jsonrpc: '2.0', method: 'textDocument/didChange',
      params: { textDocument: { uri: 'file:///never.vsq', version: 2 }, contentChanges: [{ text: 'x' }] } }), null],
  ['a second initialize', frame({ jsonrpc: '2.0', id: 9, method: 'initialize', params: { capabilities: {} } }),
    { id: 9, code: -32600 }],
];

test('bad input never stops it', { skip, timeout: 120000 }, async (t) => {
  const raw = startRaw();
  t.after(() => raw.child.kill());
  raw.send(frame({ jsonrpc: '2.0', id: 1, method: 'hover', params: {} }));
  assert.strictEqual((await raw.reply(1)).error.code, -32002, 'a request before initialize');
  raw.send(frame({ jsonrpc: '2.0', id: 2, method: 'initialize', params: { capabilities: {} } }));
  assert.ok((await raw.reply(2)).result.capabilities);
  raw.send(frame({ jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { uri: 'file:///open.vsq', languageId: 'vostrel-script', version: 1, text: 'send hi\n' } } }));
  let id = 100;
  for (const [name, bytes, expected] of BAD_INPUT) {
    raw.send(bytes);
    if (expected) {
      const reply = await raw.reply(expected.id === null ? null : 9);
      assert.strictEqual(reply.error.code, expected.code, name);
    }
    raw.send(frame({ jsonrpc: '2.0', id: ++id, method: 'textDocument/hover',
      params: { textDocument: { uri: 'file:///open.vsq' }, position: { line: 0, character: 1 } } }));
    const reply = await raw.reply(id);
    assert.match(reply.result.contents.value, /only shows the text/, name);
  }
  // Three megabytes of script: checked. Ten: more than the server holds,
  // which it says, and it goes on.
  const lines = (count) => ('set #7 #7+1\n'.repeat(9) + 'Set #8 1\n').repeat(count);
  raw.send(frame({ jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { uri: 'file:///big.vsq', languageId: 'vostrel-script', version: 1, text: lines(30000) } } }));
  raw.send(frame({ jsonrpc: '2.0', id: 50, method: 'textDocument/hover',
    params: { textDocument: { uri: 'file:///big.vsq' }, position: { line: 299998, character: 1 } } }));
  assert.match((await raw.reply(50)).result.contents.value, /stores the value/);
  raw.send(frame({ jsonrpc: '2.0', method: 'textDocument/didOpen',
    params: { textDocument: { uri: 'file:///huge.vsq', languageId: 'vostrel-script', version: 1, text: lines(100000) } } }));
  raw.send(frame({ jsonrpc: '2.0', id: 51, method: 'textDocument/hover',
    params: { textDocument: { uri: 'file:///huge.vsq' }, position: { line: 0, character: 1 } } }));
  assert.match((await raw.reply(51)).error.message, /^this script is not checked: the open scripts would hold more than 4 MB/);
  assert.match(raw.child.log, /not "Name: value"/);
  assert.match(raw.child.log, /without Content-Length/);
  raw.send(frame({ jsonrpc: '2.0', id: 60, method: 'shutdown' }));
  await raw.reply(60);
  raw.send(frame({ jsonrpc: '2.0', id: 61, method: 'textDocument/hover', params: {} }));
  assert.strictEqual((await raw.reply(61)).error.code, -32600, 'a request after shutdown');
  raw.send(frame({ jsonrpc: '2.0', method: 'exit' }));
  assert.strictEqual(await raw.child.ended, 0);
});

test('exit without shutdown ends it with status 1, and so does the end of its input', { skip, timeout: 60000 }, async () => {
  let raw = startRaw();
  raw.send(frame({ jsonrpc: '2.0', method: 'exit' }));
  assert.strictEqual(await raw.child.ended, 1);
  raw = startRaw();
  raw.child.stdin.end();
  assert.strictEqual(await raw.child.ended, 1);
});

test('every reply and notification has the protocol\'s own type (tsc --strict)', { skip, timeout: 180000 }, () => {
  const { complaints, unknown, count } = checkTypes(recorded);
  assert.ok(count > 100, `only ${count} messages were recorded`);
  assert.deepStrictEqual(unknown, []);
  assert.strictEqual(complaints, '');
});

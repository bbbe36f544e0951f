// The grammar against lines whose reading the helper defines: each
// interesting token must carry its scope.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { tokenizeLines, splitLines, statementWords, isInvalid, expandSnippet, extension, repository } =
  require('./helpers');

const KEYWORD = 'keyword.other.statement.vsq';
const CONDITIONAL = 'keyword.control.conditional.vsq';
const VARIABLE = 'variable.other.vsq';
const INDIRECT = 'variable.other.indirect.vsq';
const NUMBER = 'constant.numeric.integer.decimal.vsq';
const OPERATOR = 'keyword.operator.arithmetic.vsq';
const COMPARISON = 'keyword.operator.comparison.vsq';
const TEXT = 'string.unquoted.text.vsq';
const NAME_MODE = 'meta.name-mode.vsq';
const IGNORED = 'comment.line.ignored.vsq';
const COMMENT = 'comment.line.semicolon.vsq';
const LABEL = 'entity.name.label.vsq';
const UNKNOWN = 'invalid.illegal.statement.vsq';

// [line, [[token text, scope it carries], ...]]: the tokens are looked for
// in order; a token's text is compared without the blanks around it.
const CASES = [
  // Comments and labels: only at the start of a line, after blanks and tabs.
  ['; a comment', [[';', 'punctuation.definition.comment.vsq'], ['a comment', COMMENT]]],
  ['\t  ; indented', [[';', 'punctuation.definition.comment.vsq'], ['indented', COMMENT]]],
  [':loop', [[':', 'punctuation.definition.label.vsq'], ['loop', LABEL]]],
  [':  spaced trailing words', [['spaced', LABEL], ['trailing words', IGNORED]]],
  // The statement words, exactly and in lower case; anything else is no statement.
  ['set #2 #1', [['set', KEYWORD], ['#2', VARIABLE], ['#1', VARIABLE]]],
  ['Set #1 5', [['Set', UNKNOWN]]],
  ['IF #1 = 5', [['IF', UNKNOWN]]],
  ['setx #1 5', [['setx', UNKNOWN]]],
  ['set#1 5', [['set#1', UNKNOWN]]],
  ['#1 5', [['#1', UNKNOWN]]],
  ['  \tendif', [['endif', CONDITIONAL]]],
  ['else ; the other way', [['else', CONDITIONAL], ['; the other way', COMMENT]]],
  ['endif extra', [['endif', CONDITIONAL], ['extra', IGNORED]]],
  // set and cache: target, then one word; no precedence, no blanks.
  ['cache @7 #1+#2*2', [['cache', KEYWORD], ['@7', INDIRECT], ['#1', VARIABLE], ['+', OPERATOR],
    ['#2', VARIABLE], ['*', OPERATOR], ['2', NUMBER]]],
  ['set #8 #2*-2', [['*', OPERATOR], ['-2', NUMBER]]],
  ['set #8 #1--5', [['-', OPERATOR], ['-', OPERATOR], ['5', NUMBER]]],
  ['set #8 @7%#1/3', [['@7', INDIRECT], ['%', OPERATOR], ['#1', VARIABLE], ['/', OPERATOR], ['3', NUMBER]]],
  ['set #8 #1 + #2', [['#1', VARIABLE], ['+ #2', IGNORED]]],
  ['set #8 #1 ; why', [['#1', VARIABLE], ['; why', COMMENT]]],
  ['set #8 12abc', [['12', NUMBER], ['abc', IGNORED]]],
  ['set #8 -5', [['-5', NUMBER]]],
  ['set #8 abc', [['abc', IGNORED]]],
  ['set x5 3', [['x', 'invalid.deprecated.sigil.vsq'], ['5', VARIABLE], ['3', NUMBER]]],
  ['set #5#3', [['#5', VARIABLE], ['#3', VARIABLE]]],
  // read: the target and a console variable's name.
  ['read #7 sensitivity', [['read', KEYWORD], ['#7', VARIABLE], ['sensitivity', 'support.variable.console.vsq']]],
  // The text of write, send and slot writes is data, not statements.
  ['write [#1] #2', [['write', KEYWORD], ['[', 'punctuation.section.brackets.begin.vsq'], ['#1', NAME_MODE],
    [']', 'punctuation.section.brackets.end.vsq'], ['#2', VARIABLE]]],
  ['send x is #1; set #2 5', [['send', KEYWORD], ['x is', TEXT], ['#1', VARIABLE], ['; set', TEXT], ['#2', VARIABLE]]],
  ['write [@7', [['@7', NAME_MODE]]],
  ['write a#b', [['a', TEXT], ['#', VARIABLE], ['b', TEXT]]],
  ['write 1 echo x', [['1', 'constant.character.output-mode.vsq'], ['echo x', TEXT]]],
  ['write\tx y', [['x', IGNORED], ['y', TEXT]]],
  ['3 score #2', [['3', 'keyword.other.slot.vsq'], ['score', TEXT], ['#2', VARIABLE]]],
  ['12 to slot one', [['12', 'keyword.other.slot.vsq'], ['to slot one', TEXT]]],
  ['0 hello', [['0', KEYWORD], ['hello', TEXT]]],
  // open: slot, then mode and path in one word.
  ['open #3 w:scores.txt', [['open', KEYWORD], ['#3', 'constant.numeric.integer.slot.vsq'],
    ['w:', 'storage.modifier.open-mode.vsq'], ['scores.txt', 'string.unquoted.path.vsq']]],
  ['open @7 a:log.txt', [['@7', INDIRECT], ['a:', 'storage.modifier.open-mode.vsq']]],
  ['open #3 r:x.txt', [['r:x.txt', 'invalid.illegal.open-mode.vsq']]],
  ['open #3 a:', [['a:', 'invalid.illegal.open-mode.vsq']]],
  // if: left operand, one comparison character, right operand.
  ['if #1 > 5', [['if', CONDITIONAL], ['#1', VARIABLE], ['>', COMPARISON], ['5', NUMBER]]],
  ['if @2=#3x', [['@2', INDIRECT], ['=', COMPARISON], ['#3', VARIABLE], ['x', IGNORED]]],
  ['if #1<-3', [['<', COMPARISON], ['-3', NUMBER]]],
  ['if #1 ! 5', [['!', 'invalid.deprecated.operator.vsq']]],
  ['if #1 = abc', [['abc', IGNORED]]],
  // goto: one label name.
  ['goto end', [['goto', 'keyword.control.goto.vsq'], ['end', LABEL]]],
];

function findTokens(tokens, expected) {
  let from = 0;
  for (const [text, scope] of expected) {
    const at = tokens.findIndex((token, k) => k >= from && token.text.trim() === text);
    assert.notStrictEqual(at, -1, `no token "${text}" after token ${from}`);
    assert.ok(tokens[at].scopes.includes(scope),
      `"${text}" has ${tokens[at].scopes.join(' ')}, not ${scope}`);
    from = at + 1;
  }
}

test('tokens carry the scope of what the helper reads them as', async (t) => {
  const lines = CASES.map(([line]) => line);
  const tokenized = await tokenizeLines(lines);
  for (const [k, [line, expected]] of CASES.entries())
    await t.test(JSON.stringify(line), () => findTokens(tokenized[k], expected));
});

function invalidTokens(tokenizedLines) {
  const found = [];
  tokenizedLines.forEach((tokens, k) => {
    for (const token of tokens) {
      if (token.scopes.some(isInvalid))
        found.push(`line ${k + 1}: "${token.text}" (${token.scopes.join(' ')})`);
    }
  });
  return found;
}

test('every example script tokenises without an invalid mark', async () => {
  const examples = path.join(repository, 'examples');
  const scripts = fs.readdirSync(examples).filter((name) => name.endsWith('.vsq'));
  assert.ok(scripts.length > 0);
  for (const name of scripts) {
    const lines = splitLines(fs.readFileSync(path.join(examples, name), 'utf8'));
    assert.deepStrictEqual(invalidTokens(await tokenizeLines(lines)), [], name);
  }
});

test('every snippet, as inserted, tokenises without an invalid mark', async () => {
  const snippets = JSON.parse(fs.readFileSync(path.join(extension, 'snippets', 'vsq.json'), 'utf8'));
  for (const [name, snippet] of Object.entries(snippets)) {
    const lines = splitLines(expandSnippet(snippet.body));
    assert.deepStrictEqual(invalidTokens(await tokenizeLines(lines)), [], name);
  }
});

test('the grammar takes exactly the words the helper dispatches on', async () => {
  const words = statementWords();
  // The table gives the words: a few that every script uses stand for a
  // listing that printed nothing.
  assert.ok(['set', 'if', 'endif', 'goto'].every((word) => words.includes(word)), words.join(' '));
  const variants = words.flatMap((word) => [word, word.toUpperCase(), word[0].toUpperCase() + word.slice(1),
    word + 's', word.slice(0, -1)]);
  const tokenized = await tokenizeLines(variants);
  variants.forEach((line, k) => {
    const first = tokenized[k][0];
    const taken = words.includes(line);
    assert.strictEqual(first.scopes.includes(UNKNOWN), !taken, `"${line}": ${first.scopes.join(' ')}`);
    if (taken)
      assert.ok(first.scopes.some((scope) => scope.startsWith('keyword.')), line);
  });
});

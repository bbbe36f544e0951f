// The Notepad++ language file: it parses, and it knows the statement words
// and the comment style the grammar knows.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { XMLParser, XMLValidator } = require('fast-xml-parser');
const { repository, statementWords } = require('./helpers');

const file = path.join(repository, 'editors', 'notepad++', 'vostrel-script.xml');
const text = fs.readFileSync(file, 'utf8');

function language() {
  const parser = new XMLParser({ ignoreAttributes: false, attributeNamePrefix: '', isArray: () => false });
  return parser.parse(text).NotepadPlus.UserLang;
}

function keywordList(lang, name) {
  const list = lang.KeywordLists.Keywords.find((keywords) => keywords.name === name);
  assert.ok(list, `no keyword list "${name}"`);
  return String(list['#text'] ?? '').split(/\s+/).filter((word) => word !== '');
}

test('the Notepad++ file is well-formed XML for .vsq files', () => {
  assert.strictEqual(XMLValidator.validate(text), true);
  const lang = language();
  assert.strictEqual(lang.ext, 'vsq');
  assert.strictEqual(lang.Settings.Global.caseIgnored, 'no');
});

test('the Notepad++ file names the statement words the grammar takes', () => {
  const lang = language();
  const named = ['Keywords1', 'Keywords2', 'Folders in code1, open', 'Folders in code1, middle',
    'Folders in code1, close'].flatMap((name) => keywordList(lang, name));
  assert.deepStrictEqual([...named].sort(), statementWords());
});

test('a Notepad++ comment is a ";" line, after blanks and tabs at most', () => {
  const lang = language();
  assert.deepStrictEqual(keywordList(lang, 'Comments'), ['00;', '01', '02', '03', '04']);
  assert.strictEqual(lang.Settings.Global.forcePureLC, '1');
});

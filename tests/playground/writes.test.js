// A stranger's script opened from a link: the page shows, before anything
// runs, what vostrel-check says of it, and what it can write.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openPlayground, logOf, fragmentOf, browserSuite } = require('./helpers');

const suite = browserSuite(test);
const { options } = suite;

test('a linked script shows what it can write, and its refusals among the findings', options, async () => {
  const script = [
    'read #8 \x1b[',
    'open #1 a:../../.bashrc',
    'open #2 w:scores.txt',
    'set #2 #1*2',
    'write echo hi\rquit',
    'write [#8]2J',
    '',
  ].join('\n');
  const { tab, requests } = await openPlayground(suite.browser.context, fragmentOf(script, logOf([0])));
  await tab.waitForSelector('body[data-writes]', { state: 'attached', timeout: 20000 });
  const lines = await tab.$$eval('#writes div', (rows) => rows.map((row) => row.textContent));
  assert.deepStrictEqual(lines, [
    'this script can write:',
    "  file ../../.bashrc, refused: a .. step may leave the helper's folder, line 2",
    '  file scores.txt, emptied first (w:), line 3',
    '  command joyadvaxisy #2 (set), line 4',
    '  command echo hi\u240dquit (write), line 5',
    '  command \u241b[2J (write), line 6',
  ]);
  const findings = await tab.locator('#findings').textContent();
  for (const expected of ['the name holds the control byte 0x1B', 'the helper refuses to open "../../.bashrc"',
    'the text holds the control byte 0x0D'])
    assert.ok(findings.includes(expected), findings);
  assert.deepStrictEqual(requests, []);
});

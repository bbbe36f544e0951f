// The page's links: the script and the log deflated, byte for byte, and
// earlier pages' links still open; a link that unpacks past the bound is
// refused and the page keeps what it had.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
  openPlayground, logOf, waitFor, scriptOf, fragmentOf, packedFragmentOf, bytesOfFragment, browserSuite, message, share,
} = require('./helpers');

const suite = browserSuite(test);
const { options } = suite;

const BYTES = [
  ['CR LF', Buffer.from('goto end\r\nsend skipped\r\n:end\r\nsend done\r\n')],
  ['a lone CR', Buffer.from('send one\rsend two\rsend three\r')],
  ['bytes that are not UTF-8, and a NUL', Buffer.from([0x73, 0x65, 0x6e, 0x64, 0x20, 0xff, 0xfe, 0x00, 0x41, 0x0a, 0x31, 0x20, 0xc3, 0x0a])],
];

test('an earlier page\'s link opens; the short link it is copied as opens again byte for byte', options, async () => {
  const log = Buffer.from(logOf([0, 5]).replace(/\n/g, '\r\n'));
  for (const [what, script] of BYTES) {
    const old = await openPlayground(suite.browser.context, fragmentOf(script, log));
    assert.strictEqual(await message(old.tab), '', what);
    const packed = await share(old.tab);
    assert.match(packed, /^#z=1&sum=/, what);
    assert.deepStrictEqual(bytesOfFragment(packed), { script, log }, what);
    const reopened = await openPlayground(suite.browser.context, packed);
    assert.strictEqual(await message(reopened.tab), '', what);
    assert.strictEqual(await share(reopened.tab), packed, what);
    assert.deepStrictEqual([old.errors, reopened.errors], [[], []], what);
    await old.tab.close();
    await reopened.tab.close();
  }
});

test('a link that unpacks past 8 MiB is refused, its check sum right or not; the page keeps what it had', options, async () => {
  const demo = fs.readFileSync(path.join(__dirname, '../../examples/demo.vsq'), 'utf8');
  const log = logOf([0]);
  // Some 9 KB of link each.
  const bombs = [
    ['script', packedFragmentOf(Buffer.alloc(9 << 20, 0x61), log)],
    ['console log', packedFragmentOf('send linked\n', Buffer.alloc(9 << 20, 0x20))],
  ];
  for (const [what, bomb] of bombs) {
    assert.ok(bomb.length < 40000, `${bomb.length} characters`);
    const fresh = await openPlayground(suite.browser.context, bomb);
    assert.strictEqual(await message(fresh.tab),
      `This link unpacks to more than 8,388,608 bytes of ${what}: more than the page takes. The page shows its own start instead.`);
    assert.strictEqual(await scriptOf(fresh.tab), demo);
    await fresh.tab.close();

    const { tab, errors } = await openPlayground(suite.browser.context, packedFragmentOf('send kept\n', log));
    assert.strictEqual(await scriptOf(tab), 'send kept\n');
    await tab.evaluate((hash) => (location.hash = hash), bomb);
    await waitFor(tab, () => /keeps what it had/.test(document.querySelector('#message').textContent));
    assert.match(await message(tab), new RegExp(`^This link unpacks to more than 8,388,608 bytes of ${what}`));
    assert.strictEqual(await scriptOf(tab), 'send kept\n');
    assert.deepStrictEqual(errors, []);
    await tab.close();
  }
});

// The page as a script author uses it: opened from disk, a script typed,
// values set, the trigger flipped, and what the helper did read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { launch, openPlayground, available, logOf } = require('./helpers');

const missing = available();
const options = { skip: missing.length > 0 && 'needs ' + missing.join(', '), timeout: 60000 };

let browser;
test.before(async () => {
  if (!options.skip) browser = await launch();
});
test.after(async () => {
  if (browser) await browser.close();
});

async function outputTab(tab, title) {
  await tab.locator('#outTabs button', { hasText: title }).click();
  return tab.locator('#out').textContent();
}

function gutterMarks(tab) {
  return tab.$$eval('#gutter div', (rows) => rows.map((row) => row.className || '-'));
}

const SCRIPT = [
  'open #1 w:out.txt',    // 1
  'if #1 = 3',            // 2
  'set #2 #1*2',          // 3
  'else',                 // 4
  'set #2 0',             // 5
  'endif',                // 6
  '1 x was #1',           // 7
  'goto done',            // 8
  'set #3 1',             // 9
  ':done',                // 10
  'set #4 7',             // 11
  '',
].join('\n');

test('a script typed, #1 set, the trigger flipped: console, command file, slot file and marks', options, async () => {
  const { tab, requests, errors } = await openPlayground(browser.context);
  await tab.locator('#script').fill(SCRIPT);
  await tab.locator('#var1').fill('3');
  await tab.locator('#flip').click();
  await tab.waitForFunction(() => document.querySelector('#out').textContent.includes('joyadvaxisr 7'));

  const console = await outputTab(tab, 'Console');
  assert.strictEqual(console,
    'Vostrel Helper Running (Press Q to Quit)\n' +
    'Label found: done at 96\n' +
    'Open operation successful:\tout.txt\n' +
    'Set operation successful:\tjoyadvaxisy 6\n' +
    'Write operation successful:\tx was 3\n' +
    'Set operation successful:\tjoyadvaxisr 7\n');
  assert.strictEqual(await outputTab(tab, 'writescript.cfg'), 'joyadvaxisy 6\r\njoyadvaxisr 7\r\n');
  assert.strictEqual(await outputTab(tab, 'slot 1: out.txt'), 'x was 3\r\n');
  assert.deepStrictEqual(await gutterMarks(tab),
    ['ran', 'ran', 'ran', 'ran', 'skipped', 'ran', 'ran', 'ran', 'jumped', 'ran', 'ran', '-']);
  assert.match(await tab.locator('#vars').textContent(), /#2joyadvaxisy6/);
  // The flip leaves the game's log at the trigger's value, in both views.
  assert.match(await tab.locator('#log').inputValue(), /^joyadvanced     :        1$/m);

  // Flipped again with #1 at 4: the else branch runs; the open line empties
  // the slot file again.
  await tab.locator('#var1').fill('4');
  await tab.locator('#flip').click();
  await tab.waitForFunction(() => document.querySelectorAll('#gutter div')[2].className === 'skipped');
  assert.deepStrictEqual((await gutterMarks(tab)).slice(0, 6), ['ran', 'ran', 'skipped', 'ran', 'ran', 'ran']);
  assert.strictEqual(await outputTab(tab, 'slot 1: out.txt'), 'x was 4\r\n');
  assert.deepStrictEqual(requests, []);
  assert.deepStrictEqual(errors, []);
  await tab.close();
});

test('space forces a pass; #0 = 2 runs one a cycle; start again gives a fresh helper', options, async () => {
  const { tab } = await openPlayground(browser.context);
  await tab.locator('#script').fill('set #3 #3+1\nsend pass\n');
  await tab.locator('#space').click();
  await tab.waitForFunction(() => document.querySelector('#out').textContent.includes('pass'));
  await tab.locator('#holdCycles').fill('3');
  await tab.locator('#hold').click();
  await tab.waitForFunction(() => document.querySelector('#out').textContent.split('pass\n').length === 5);
  assert.strictEqual(await tab.locator('#var0').inputValue(), '2');
  await tab.locator('#restart').click();
  await tab.waitForFunction(() => document.querySelector('#out').textContent === 'Vostrel Helper Running (Press Q to Quit)\n');
  await tab.close();
});

test('a pass that never ends is stopped with a message; a log without a line the helper needs is told', options, async () => {
  const { tab } = await openPlayground(browser.context);
  await tab.locator('#script').fill(':again\nset #1 1\ngoto again\n');
  await tab.locator('#flip').click();
  await tab.waitForSelector('#message.shown');
  assert.match(await tab.locator('#message').textContent(), /stopped after 100,000 statements/);
  // Held at 2 for many cycles, it stops at the first pass it had to stop:
  // 50,000 sets a pass.
  const sets = () => tab.evaluate(() => document.querySelector('#out').textContent.split('Set operation').length - 1);
  assert.strictEqual(await sets(), 50000);
  await tab.locator('#holdCycles').fill('1000');
  await tab.locator('#hold').click();
  await tab.waitForFunction(() => document.querySelector('#out').textContent.split('Set operation').length > 50001);
  await tab.waitForTimeout(500);
  assert.strictEqual(await sets(), 100000);
  assert.match(await tab.locator('#message').textContent(), /stopped after 100,000 statements/);

  await tab.locator('#gameTabs button', { hasText: 'Console log' }).click();
  await tab.locator('#log').fill(logOf([0, 1]).replace(/^joyadvaxisz.*\n/m, ''));
  await tab.locator('#script').fill('set #2 1\n');
  await tab.locator('#flip').click();
  await tab.waitForFunction(() => /waits for the game.*joyadvaxisz/.test(document.querySelector('#message').textContent));
  await tab.close();
});

test('the fields show and change the lines the helper reads, however the log lays them out', options, async () => {
  const { tab } = await openPlayground(browser.context);
  await tab.locator('#gameTabs button', { hasText: 'Console log' }).click();
  // A mark first, #1 listed without blanks before a line of the usual
  // layout, a further variable, and a line that lists nothing.
  await tab.locator('#log').fill('\ufeffjoyadvaxisx:5\n' + logOf([0, 3]) + 'fov: 90\nbogus line: x\n');
  await tab.locator('#gameTabs button', { hasText: 'Console variables' }).click();
  assert.strictEqual(await tab.locator('#var1').inputValue(), '5');
  assert.deepStrictEqual(await tab.$$eval('#extra input', (all) => all.map((input) => input.value)), ['fov', '90']);
  await tab.locator('#var1').fill('8');
  await tab.locator('#script').fill('send #1\n');
  await tab.locator('#flip').click();
  await tab.waitForFunction(() => document.querySelector('#out').textContent.endsWith('8\n'));
  const log = await tab.locator('#log').inputValue();
  assert.ok(log.startsWith('\ufeffjoyadvaxisx     :        8\njoyadvanced     :        1\njoyadvaxisx     :        3\n'), log);
  await tab.close();
});

test('findings under their lines as the script is typed, and colours by token kind', options, async () => {
  const { tab } = await openPlayground(browser.context);
  await tab.locator('#script').fill('Set #1 2\n; fine\ngoto nowhere\n');
  await tab.waitForFunction(() => document.querySelectorAll('#view .finding.error').length === 2);
  const rows = await tab.$$eval('#view .row', (all) => all.map((row) => (row.querySelector('.finding') || {}).textContent || ''));
  assert.match(rows[0], /error: "Set" is not a command/);
  assert.strictEqual(rows[1], '');
  assert.match(rows[2], /finds no label/);
  assert.deepStrictEqual(await tab.$$eval('#view .row:nth-child(1) span span', (s) => s.map((x) => [x.textContent, x.className])).then((t) => t[0]), ['Set', 't-unknown']);
  assert.strictEqual(await tab.$$eval('#view .row:nth-child(2) .t-comment', (s) => s.map((x) => x.textContent).join('')), '; fine');
  await tab.close();
});

test('the link holds the script and the values; the examples menu loads an example', options, async () => {
  const { tab } = await openPlayground(browser.context);
  await tab.locator('#script').fill('write hello [#1] #1\n');
  await tab.locator('#var1').fill('42');
  await tab.locator('#share').click();
  const fragment = await tab.evaluate(() => location.hash);
  const shared = await openPlayground(browser.context, fragment);
  assert.strictEqual(await shared.tab.locator('#script').inputValue(), 'write hello [#1] #1\n');
  assert.strictEqual(await shared.tab.locator('#var1').inputValue(), '42');
  // A script saved with a mark keeps it through the link.
  await tab.locator('#script').fill('\ufeffsend x\n');
  await tab.locator('#share').click();
  const marked = await openPlayground(browser.context, await tab.evaluate(() => location.hash));
  assert.strictEqual(await marked.tab.locator('#script').inputValue(), '\ufeffsend x\n');
  await marked.tab.close();

  await tab.locator('#examples').selectOption('toggle.vsq');
  const example = require('node:fs').readFileSync(require('node:path').join(__dirname, '../../examples/toggle.vsq'), 'utf8');
  assert.strictEqual(await tab.locator('#script').inputValue(), example);
  await shared.tab.close();
  await tab.close();
});

test('window.vostrel.run takes bytes and strings, and says how the run ended', options, async () => {
  const { tab } = await openPlayground(browser.context);
  const runs = await tab.evaluate(async (log) => {
    const text = (bytes) => new TextDecoder().decode(bytes);
    const quit = await window.vostrel.run({ script: new TextEncoder().encode('open #2 w:a.txt\n2 hi\n'), log, keys: ' q' });
    const held = await window.vostrel.run({ script: 'send x\n', log: log.replace('joyadvanced     :        0', 'joyadvanced     :        2'), cycles: 5 });
    const noLog = await window.vostrel.run({ script: 'send x\n', log: null, keys: 'q' });
    // A line of 150 characters runs as two pieces; a goto to a label on the
    // last line goes on at the end of the script, the line after it.
    const long = await window.vostrel.run({ script: 'send ' + 'y'.repeat(145) + '\ngoto end\nsend z\n:end\n', log, keys: ' q' });
    // A pass that never ends is cut off, and so is the run, at the first.
    const loop = await window.vostrel.run({ script: ':top\ngoto top\n', log: log.replace('joyadvanced     :        0', 'joyadvanced     :        2'), statementLimit: 50 });
    return [
      [text(quit.console), text(quit.files['a.txt']), quit.exitStatus, quit.cyclesRanOut, quit.trace.length],
      [held.trace.length, held.cyclesRanOut, held.exitStatus],
      [text(noLog.console), noLog.exitStatus],
      long.trace[0].steps,
      [loop.trace.length, loop.trace[0].stopped, loop.passStopped, loop.cyclesRanOut, loop.ended],
    ];
  }, logOf([0]));
  assert.deepStrictEqual(runs, [
    ['Vostrel Helper Running (Press Q to Quit)\nOpen operation successful:\ta.txt\nWrite operation successful:\thi\n', 'hi\r\n', 3, false, 1],
    [5, true, null],
    ['Error opening file C:\\HELPER.LOG\n', 0],
    [{ line: 1, piece: 1 }, { line: 1, piece: 2 }, { line: 2, piece: 1, way: 'jumped', to: { line: 5, piece: 1 } }],
    [1, true, true, false, false],
  ]);
  await tab.close();
});

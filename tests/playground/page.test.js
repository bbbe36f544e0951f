// The page as a script author uses it: opened from disk, a script typed,
// values set, the trigger flipped, and what the helper did read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
  openPlayground, logOf, runNative, helper, fragmentOf, bytesOfFragment, waitFor, scriptOf, setScript, setScriptChecked,
  launch, browserSuite, press, message, share,
} = require('./helpers');

const suite = browserSuite(test);
const { options } = suite;
const example = (name) => fs.readFileSync(path.join(__dirname, '../../examples', name), 'utf8');
const BANNER = 'Vostrel Helper Running (Press Q to Quit)\n';

async function outputTab(tab, title) {
  await tab.locator('#outTabs button', { hasText: title }).click();
  return tab.locator('#out').textContent();
}

// The mark of each line in view: its background and its sign in the gutter.
function gutterMarks(tab) {
  return tab.evaluate(() => {
    const root = document.querySelector('#editor').shadowRoot;
    const kindOf = (element, prefix) => ['ran', 'skipped', 'jumped'].find((kind) => element.classList.contains(prefix + kind)) || '-';
    const lines = [...root.querySelectorAll('.cm-line')].map((line) => kindOf(line, 'cm-'));
    const signs = [...root.querySelectorAll('.cm-marks .cm-gutterElement')].filter((e) => e.textContent !== '' || e.className !== 'cm-gutterElement')
      .map((sign) => kindOf(sign, 'cm-mark-'));
    return JSON.stringify(lines.filter((kind) => kind !== '-')) === JSON.stringify(signs) ? lines : { lines, signs };
  });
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
  const { tab, requests, errors } = await openPlayground(suite.browser.context);
  await tab.locator('#answers').uncheck();
  await setScript(tab, SCRIPT);
  await tab.locator('#var1').fill('3');
  await press(tab, '#flip');

  const console = await outputTab(tab, 'Console');
  assert.strictEqual(console,
    BANNER +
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
  await press(tab, '#flip');
  assert.deepStrictEqual((await gutterMarks(tab)).slice(0, 6), ['ran', 'ran', 'skipped', 'ran', 'ran', 'ran']);
  assert.strictEqual(await outputTab(tab, 'slot 1: out.txt'), 'x was 4\r\n');
  assert.deepStrictEqual(requests, []);
  assert.deepStrictEqual(errors, []);
  await tab.close();
});

test('space forces a pass; #0 = 2 runs one a cycle, a count past the bound is clamped and told; start again', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScript(tab, 'set #3 #3+1\nsend pass\nsend a\nsend b\nsend c\n');
  await press(tab, '#space');
  assert.strictEqual((await tab.locator('#out').textContent()).split('pass\n').length, 2);
  await tab.locator('#holdCycles').fill('3');
  await press(tab, '#hold');
  assert.strictEqual((await tab.locator('#out').textContent()).split('pass\n').length, 5);
  assert.strictEqual(await tab.locator('#var0').inputValue(), '2');
  await tab.locator('#holdCycles').fill('10000');
  await press(tab, '#hold');
  assert.match(await message(tab), /Held for 1,000 cycles/);
  assert.strictEqual(await tab.locator('#holdCycles').inputValue(), '1000');
  // The console keeps its last 5,000 lines, and says how many it left out.
  const shown = await tab.locator('#out').textContent();
  assert.strictEqual(shown.split('\n').length - 1, 5000);
  assert.match(await tab.locator('#outNote').textContent(), /the last 5,000 lines are shown: the 3?\d+ before them/i);
  await press(tab, '#restart');
  assert.strictEqual(await tab.locator('#out').textContent(), BANNER);
  assert.strictEqual(await tab.locator('#outNote').textContent(), '');
  await tab.close();
});

test('a long hold gives the tab back between cycles, and Stop ends it', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScript(tab, 'cache #1 #1+1\n'.repeat(20000));
  await tab.locator('#holdCycles').fill('1000');
  const before = await tab.evaluate(() => Number(document.body.dataset.actions));
  await tab.locator('#hold').click();
  await tab.locator('#stop').click();
  await waitFor(tab, (n) => Number(document.body.dataset.actions) > n, before);
  assert.match(await message(tab), /^Stopped after \d+ of 1,000 cycles\.$/);
  assert.strictEqual(await tab.locator('#stop').isHidden(), true);
  await tab.close();
});

test('the game answers: a toggle toggles, the demo counts; switched off, it does not', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  // The demo is loaded at the start, and the menu says so.
  assert.strictEqual(await tab.locator('#examples').inputValue(), 'demo.vsq');
  await tab.locator('#var1').fill('5');
  for (const n of [1, 2, 3]) {
    await press(tab, '#flip');
    const out = await tab.locator('#out').textContent();
    assert.strictEqual(out.split(`trigger number ${n}: x is 5, so y becomes 5\n`).length, 2, out);
    assert.strictEqual(await tab.locator('#var3').inputValue(), String(n));
  }
  assert.match(await tab.locator('#gameSaid').textContent(), /the game set joyadvaxisz to 3/);

  await tab.locator('#examples').selectOption('toggle.vsq');
  await waitFor(tab, () => document.querySelector('#out').textContent.startsWith('Vostrel'));
  await tab.locator('#var3').fill('0');
  const seen = [];
  for (let k = 0; k < 3; k += 1) {
    await press(tab, '#flip');
    seen.push(await tab.locator('#var3').inputValue());
  }
  assert.deepStrictEqual(seen, ['1', '0', '1']);

  await tab.locator('#answers').uncheck();
  assert.match(await tab.locator('#answersSay').textContent(), /^Off/);
  await press(tab, '#flip');
  await press(tab, '#flip');
  assert.strictEqual(await tab.locator('#var3').inputValue(), '1');
  assert.match(await outputTab(tab, 'writescript.cfg'), /^joyadvaxisz 0\r\n/);

  // A line that sets no console variable is told as the command it is.
  await tab.locator('#answers').check();
  await setScript(tab, 'write bind x "say hi"\n');
  await press(tab, '#flip');
  assert.match(await tab.locator('#gameSaid').textContent(), /^the game would run bind x "say hi"$/m);
  await tab.close();
});

test('a pass cut short is told with its reason; a log without a line the helper needs is told', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScript(tab, ':again\nset #1 1\ngoto again\n');
  await press(tab, '#flip');
  assert.match(await message(tab), /stopped after 100,000 statements: it never reaches the end of the script \(a goto that jumps back/);
  // Held at 2 for many cycles, it stops at the first pass it had to stop.
  await tab.locator('#holdCycles').fill('1000');
  await press(tab, '#hold');
  assert.match(await tab.locator('#outNote').textContent(), /the 9\d,\d{3} before them/);
  assert.match(await message(tab), /stopped after 100,000 statements/);

  // Only long, no loop: another reason.
  await setScript(tab, 'cache #1 1\n'.repeat(100001));
  await press(tab, '#flip');
  assert.match(await message(tab), /stopped after 100,000 statements: the script is longer than that, with no loop in it/);
  // Too large for the page's editor: refused, and the script stays.
  await setScript(tab, 'cache #1 1\n'.repeat(300000));
  assert.match(await message(tab), /^This script has 300,001 lines: the playground takes scripts of up to 200,000 lines/);
  assert.strictEqual((await scriptOf(tab)).length, 1100011);

  await tab.locator('#gameTabs button', { hasText: 'Console log' }).click();
  await tab.locator('#log').fill(logOf([0, 1]).replace(/^joyadvaxisz.*\n/m, ''));
  await setScript(tab, 'set #2 1\n');
  await press(tab, '#flip');
  assert.match(await message(tab), /waits for the game.*joyadvaxisz/);
  await tab.close();
});

test('a script as large as the page takes, in letters beyond ASCII, is checked whole; a byte more is refused', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  const held = await tab.evaluate(async () => (await window.vostrel.languageServer()).held);
  // 'send ' and 24 Cyrillic letters: 54 bytes a line, and a last line of
  // what is left, to the byte.
  const line = 'send ' + '\u043f\u0440\u0438\u0432\u0435\u0442'.repeat(4) + '\n';
  const lines = Math.floor(held / 54) - 1;
  const rest = held - lines * 54;
  // The last line a mistake: its finding shows the server checked it all.
  const script = line.repeat(lines) + 'Set ' + 'x'.repeat(rest - 5) + '\n';
  assert.strictEqual(Buffer.byteLength(script), held);
  await setScriptChecked(tab, script);
  const findings = await tab.evaluate(() => window.vostrelPage.findings());
  assert.deepStrictEqual(findings.map((f) => [f.line, f.severity]), [[lines + 1, 'error']]);
  assert.match(findings[0].message, /^"Set" is not a command/);
  await setScript(tab, script + 'x');
  assert.match(await message(tab), new RegExp(`^This script has ${(held + 1).toLocaleString('en')} bytes: the playground takes ` +
    `scripts of up to 200,000 lines and ${held.toLocaleString('en')} bytes`));
  assert.strictEqual(await tab.evaluate(() => window.vostrelPage.script().length), script.length);
  await tab.close();
});

test('the fields show and change the lines the helper reads; a number beyond 32 bits is refused', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await tab.locator('#gameTabs button', { hasText: 'Console log' }).click();
  // A mark first, #1 listed without blanks before a line of the usual
  // layout, a further variable, and a line that lists nothing.
  await tab.locator('#log').fill('\ufeffjoyadvaxisx:5\n' + logOf([0, 3]) + 'fov: 90\nbogus line: x\n');
  await tab.locator('#gameTabs button', { hasText: 'Console variables' }).click();
  assert.strictEqual(await tab.locator('#var1').inputValue(), '5');
  assert.deepStrictEqual(await tab.$$eval('#extra input', (all) => all.map((input) => input.value)), ['fov', '90']);
  await tab.locator('#var1').fill('8');
  await tab.locator('#var2').fill('3000000000');
  assert.match(await message(tab), /joyadvaxisy: 3000000000 is not a whole number from -2147483648 to 2147483647/);
  assert.strictEqual(await tab.locator('#var2.invalid').count(), 1);
  await setScript(tab, 'send #1 #2\n');
  await press(tab, '#flip');
  assert.ok((await tab.locator('#out').textContent()).endsWith('8 0\n'));
  const log = await tab.locator('#log').inputValue();
  assert.ok(log.startsWith('\ufeffjoyadvaxisx     :        8\njoyadvanced     :        1\njoyadvaxisx     :        3\n'), log);
  await tab.close();
});

const caret = (tab) => tab.evaluate(() => window.vostrelPage.caret());

test('findings under their lines, each in its own colour, counted and listed; a click in the list goes to the line', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScriptChecked(tab, 'Set #1 2\n; fine\ngoto nowhere\nif #1 > 2\nendif\n');
  // Each finding under the line it is about: the line before it in the text.
  const under = await tab.evaluate(() => [...document.querySelector('#editor').shadowRoot.querySelectorAll('.cm-findings')].map((box) =>
    [box.previousElementSibling.textContent, [...box.children].map((item) => item.className + ' ' + item.textContent)]));
  assert.strictEqual(under.length, 3);
  assert.strictEqual(under[0][0], 'Set #1 2');
  assert.match(under[0][1][0], /^cm-finding error error: "Set" is not a command/);
  assert.strictEqual(under[1][0], 'goto nowhere');
  assert.match(under[1][1][0], /finds no label/);
  assert.strictEqual(under[2][0], 'if #1 > 2');
  assert.match(under[2][1][0], /^cm-finding note note: /);
  const colours = await tab.evaluate(() => {
    const root = document.querySelector('#editor').shadowRoot;
    return ['t-unknown', 't-comment', 't-statement'].map((kind) => root.querySelector('.' + kind).textContent);
  });
  assert.deepStrictEqual(colours, ['Set', '; fine', 'goto']);
  assert.strictEqual(await tab.locator('#summary').textContent(), 'vostrel-check: 2 errors, 0 warnings');
  // The list below gives every finding in full, and a click takes the caret there.
  const listed = await tab.locator('#findings div').allTextContents();
  assert.strictEqual(listed.length, 3);
  assert.match(listed[0], /^line 1: error: "Set" is not a command: the helper prints "Main Parse Error\." for this line; commands are lower case: "set"$/);
  await tab.locator('#findings div').nth(1).click();
  assert.deepStrictEqual(await caret(tab), { line: 3, column: 0 });
  assert.strictEqual(await tab.evaluate(() => document.activeElement.id), 'editor');
  await tab.close();
});

test('a script of errors on every line: the server tells of the first 1,000 and says how many more there are', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScriptChecked(tab, 'bogus\n'.repeat(1500) + 'goto nowhere\n');
  assert.strictEqual(await tab.locator('#summary').textContent(), 'vostrel-check: 1,501 errors, 0 warnings');
  const findings = await tab.evaluate(() => window.vostrelPage.findings());
  assert.strictEqual(findings.length, 1001);
  assert.deepStrictEqual(findings[1000], { line: 1, severity: 'note', message: '501 more findings than the 1000 shown: vostrel-check lists them all' });
  assert.match(await tab.locator('#findings div').last().textContent(), /^and 801 more under their lines$/);
  await tab.close();
});

test('a long finding wraps under its line, inside the editor, at 700 and 1280 pixels', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  for (const width of [700, 1280]) {
    await tab.setViewportSize({ width, height: 900 });
    await setScriptChecked(tab, `set #1 2\n\ufeffsend x\nsend y ${width}\n`);
    const shown = await tab.evaluate(() => {
      const root = document.querySelector('#editor').shadowRoot;
      const finding = root.querySelector('.cm-findings');
      const box = finding.getBoundingClientRect();
      const code = root.querySelector('.cm-scroller').getBoundingClientRect();
      const page = document.documentElement;
      return {
        line: finding.previousElementSibling.textContent,
        lines: Math.round(box.height / parseFloat(getComputedStyle(finding).lineHeight)),
        inside: box.left >= code.left && box.right <= code.right,
        wide: page.scrollWidth - page.clientWidth,
      };
    });
    assert.ok(shown.lines >= 2, `${width} px: ${shown.lines} line(s)`);
    assert.deepStrictEqual({ line: shown.line, inside: shown.inside, wide: shown.wide }, { line: '\u2022send x', inside: true, wide: 0 }, `${width} px`);
  }
  await tab.close();
});

test('the editor: Tab indents and Esc, Tab leaves; control characters and carriage returns are drawn by the page', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScript(tab, '');
  await tab.locator('.cm-content').click();
  await tab.keyboard.press('Tab');
  await tab.keyboard.type('send a');
  assert.strictEqual(await scriptOf(tab), '\tsend a');
  await tab.keyboard.press('Escape');
  await tab.keyboard.press('Tab');
  assert.notStrictEqual(await tab.evaluate(() => document.activeElement.id), 'editor');
  // A form feed set by a program, and CR LF pasted: each shows by its picture.
  await setScript(tab, 'send \f x\n');
  assert.strictEqual(await scriptOf(tab), 'send \u240c x\n');
  await tab.locator('.cm-content').click();
  await tab.keyboard.press('Control+End');
  await tab.locator('.cm-content').evaluate((content) => {
    const data = new DataTransfer();
    data.setData('text/plain', 'send b\r\nsend c\r');
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.strictEqual(await scriptOf(tab), 'send \u240c x\nsend b\u240d\nsend c\u240d');
  // Drawn as the control's name in a box, in letters every font has; no
  // Control Picture reaches the screen.
  const drawn = await tab.evaluate(() => {
    const root = document.querySelector('#editor').shadowRoot;
    return {
      marks: [...root.querySelectorAll('.cm-control')].map((mark) => [mark.textContent, mark.title, getComputedStyle(mark).borderStyle]),
      pictures: /[\u2400-\u2421]/.test(root.querySelector('.cm-content').innerText),
    };
  });
  assert.deepStrictEqual(drawn, {
    marks: [['FF', 'a control character, byte 0x0C', 'solid'], ['CR', 'a carriage return, byte 0x0D', 'solid'], ['CR', 'a carriage return, byte 0x0D', 'solid']],
    pictures: false,
  });
  // Undone, the paste goes as a whole.
  await tab.keyboard.press('Control+z');
  assert.strictEqual(await scriptOf(tab), 'send \u240c x\n');
  await tab.close();
});

test('the language server in the page: hover, completion, go to label and to read, references and rename, by keys and mouse', options, async () => {
  const { tab, requests, errors } = await openPlayground(suite.browser.context);
  await setScriptChecked(tab, ':top\nread #7 fov\nset #7 #7+1\ngoto top\n');
  const line = (n) => tab.locator('.cm-line').nth(n - 1);

  // Hover over #7: what binds it.
  await line(3).locator('.t-variable').first().hover();
  await tab.locator('.cm-tooltip-hover').waitFor();
  assert.match(await tab.locator('.cm-tooltip-hover').textContent(), /#7 is bound by read:\s*fov at line 2/);
  await tab.mouse.move(0, 0);

  // Completion after #: the console variables, by number and name.
  await line(4).click();
  await tab.keyboard.press('End');
  await tab.keyboard.press('Enter');
  await tab.keyboard.type('send #');
  const option = tab.locator('.cm-tooltip-autocomplete li', { hasText: 'joyadvaxisx' });
  await option.waitFor();
  assert.match(await option.textContent(), /^#1\s*joyadvaxisx/);
  await option.click();
  await waitFor(tab, () => window.vostrelPage.script().split('\n')[4] === 'send #1');

  // F12 on a goto goes to its label; on #7, to the read that binds it.
  await line(4).locator('.t-label').click();
  await tab.keyboard.press('F12');
  await waitFor(tab, () => window.vostrelPage.caret().line === 1);
  await line(3).locator('.t-variable').first().click();
  await tab.keyboard.press('F12');
  await waitFor(tab, () => window.vostrelPage.caret().line === 2);

  // Shift+F12 lists where the label is used.
  await line(4).locator('.t-label').click();
  await tab.keyboard.press('Shift+F12');
  await tab.locator('.cm-lsp-reference-panel').waitFor();
  assert.strictEqual(await tab.locator('.cm-lsp-reference-panel .cm-lsp-reference').count(), 2);
  await tab.keyboard.press('Escape');

  // F2 renames the label and every goto to it.
  await line(4).locator('.t-label').click();
  await tab.keyboard.press('F2');
  await tab.locator('.cm-lsp-rename-panel input[name=name]').waitFor();
  await tab.locator('.cm-lsp-rename-panel input[name=name]').fill('start');
  await tab.keyboard.press('Enter');
  await waitFor(tab, () => window.vostrelPage.script().startsWith(':start\n'));
  assert.strictEqual(await scriptOf(tab), ':start\nread #7 fov\nset #7 #7+1\ngoto start\nsend #1\n');

  // What else the server offers and the client takes: the statement's form
  // as it is typed, and Shift+Alt+F, which indents if blocks.
  await setScriptChecked(tab, 'if #1 > 2\nsend x\nendif\n');
  await tab.locator('.cm-content').click();
  await tab.keyboard.press('Control+End');
  await tab.keyboard.type('set ');
  await tab.locator('.cm-lsp-signature-tooltip').waitFor();
  assert.match(await tab.locator('.cm-lsp-signature-tooltip').textContent(), /^set #N VALUE/);
  await tab.keyboard.press('Escape');
  await tab.keyboard.press('Shift+Alt+f');
  await waitFor(tab, () => window.vostrelPage.script().startsWith('if #1 > 2\n  send x\n'));
  assert.deepStrictEqual([requests, errors], [[], []]);
  await tab.close();
});

// Scripts a textarea would change: each must run in the page as the helper
// runs its bytes, through the editor and through a link.
const BYTES = [
  ['CR LF', Buffer.from('goto end\r\nsend skipped\r\n:end\r\nsend done\r\n')],
  ['a lone CR', Buffer.from('send one\rsend two\rsend three\r')],
  ['invalid UTF-8 and a NUL', Buffer.from([0x73, 0x65, 0x6e, 0x64, 0x20, 0xff, 0xfe, 0x00, 0x41, 0x0a, 0x31, 0x20, 0xc3, 0x0a])],
  ['a mark and a Control Picture of its own', Buffer.from('\ufeffsend \u240d is not a CR\n')],
];

test('scripts with CR LF, a lone CR and bytes that are not UTF-8 keep their bytes through a link and the editor',
  { ...options, skip: options.skip || (!fs.existsSync(helper) && 'needs ' + helper) }, async () => {
    const log = Buffer.from(logOf([0]));
    for (const [what, script] of BYTES) {
      const native = runNative({ script, log, keys: ' q' });
      const shared = await openPlayground(suite.browser.context, fragmentOf(script, Buffer.from(logOf([0]).replace(/\n/g, '\r\n'))));
      const { tab } = shared;
      assert.strictEqual(await message(tab), '', what);
      await press(tab, '#space');
      const console = Buffer.from(await tab.locator('#out').textContent(), 'utf8');
      // The page shows bytes that are not UTF-8 as U+FFFD; the rest alike.
      assert.strictEqual(console.toString('utf8'), native.console.toString('utf8'), what);
      await tab.locator('#share').click();
      await waitFor(tab, () => document.querySelector('#shared').textContent !== '');
      const back = bytesOfFragment(await tab.evaluate(() => location.hash));
      assert.deepStrictEqual(back.script, script, what);
      assert.deepStrictEqual(back.log.toString(), logOf([0]).replace(/\n/g, '\r\n'), what);
      await tab.close();
    }
  });

test('links: a changed, cut or hand-made link is told and leaves the page as it was; one too large is refused', options, async () => {
  const good = fragmentOf('send linked\n', logOf([0]));
  for (const bad of [good.slice(0, -5), good.replace('c2VuZCBsaW5rZWQK', 'c2VuZCBsaW5rZWRK'), '#script=hello', '#nothing', '#sum=0-0&script=%%%']) {
    const { tab } = await openPlayground(suite.browser.context, bad);
    assert.match(await message(tab), /This link holds no script the page can read/, bad);
    assert.strictEqual(await scriptOf(tab), example('demo.vsq'), bad);
    await tab.close();
  }
  const { tab } = await openPlayground(suite.browser.context, good);
  assert.strictEqual(await scriptOf(tab), 'send linked\n');
  // Changed by hand in the address bar: the page keeps the script it has.
  await tab.evaluate(() => (location.hash = '#sum=1-2&script=abcd'));
  await waitFor(tab, () => /keeps what it had/.test(document.querySelector('#message').textContent));
  assert.strictEqual(await scriptOf(tab), 'send linked\n');
  // A long script's link is short: deflated, and it opens byte for byte.
  const long = ('; ' + 'y'.repeat(96) + '\n').repeat(16000);
  await setScript(tab, long);
  await tab.locator('#share').click();
  await waitFor(tab, () => document.querySelector('#shared').textContent !== '');
  const fragment = await tab.evaluate(() => location.hash);
  assert.match(fragment, /^#z=1&sum=/);
  assert.ok(fragment.length < 20000, `${fragment.length} characters`);
  assert.strictEqual(bytesOfFragment(fragment).script.toString(), long);
  const reopened = await openPlayground(suite.browser.context, fragment);
  assert.strictEqual(await scriptOf(reopened.tab), long);
  await reopened.tab.close();
  // Compressed bytes that are no deflate stream, or that are cut short, are told.
  for (const bad of [fragment.replace(/&script=[^&]{8}/, '&script=AAAAAAAA'), fragment.replace(/&log=.*$/, '&log=eJzL')]) {
    await tab.evaluate((hash) => (location.hash = hash), bad);
    await waitFor(tab, () => /This link holds no script/.test(document.querySelector('#message').textContent));
    await tab.evaluate(() => (document.querySelector('#message').textContent = ''));
  }
  // A script too random to deflate well makes a link too large.
  let state = 7;
  const letter = () => String.fromCharCode(33 + ((state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 16) % 90);
  await setScript(tab, Array.from({ length: 30000 }, () => '; ' + Array.from({ length: 90 }, letter).join('') + '\n').join(''));
  await tab.evaluate(() => (document.querySelector('#shared').textContent = ''));
  await tab.locator('#share').click();
  await waitFor(tab, () => document.querySelector('#shared').textContent !== '');
  assert.match(await tab.locator('#shared').textContent(), /too large for a link/);
  await tab.close();
});

test('the examples menu loads an example; a link keeps a mark, tabs and NUL bytes', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await setScript(tab, 'write hello [#1] #1\n');
  assert.strictEqual(await tab.locator('#examples').inputValue(), '');
  await tab.locator('#var1').fill('42');
  const shared = await openPlayground(suite.browser.context, await share(tab));
  assert.strictEqual(await scriptOf(shared.tab), 'write hello [#1] #1\n');
  assert.strictEqual(await shared.tab.locator('#var1').inputValue(), '42');
  await shared.tab.close();
  await setScript(tab, '\ufeffsend\tx\u2400\n');
  const marked = await openPlayground(suite.browser.context, await share(tab));
  assert.strictEqual(await scriptOf(marked.tab), '\ufeffsend\tx\u2400\n');
  assert.deepStrictEqual([...bytesOfFragment(await tab.evaluate(() => location.hash)).script].slice(-2), [0, 0x0a]);
  await marked.tab.close();

  await tab.locator('#examples').selectOption('toggle.vsq');
  assert.strictEqual(await scriptOf(tab), example('toggle.vsq'));
  await tab.close();
});

// Names a script chooses, which an object keyed by them would mistake for
// its own properties.
const HOSTILE = ['__proto__', 'constructor', 'buffer', 'length', 'toString'];

test('file, label and variable names such as __proto__ or buffer are only names; the page stays usable', options, async () => {
  const { tab, errors } = await openPlayground(suite.browser.context);
  const script = HOSTILE.map((name, k) => `open #${k + 1} w:${name}\n${k + 1} in ${name}\n`).join('') +
    HOSTILE.map((name, k) => `read #${k + 7} ${name}\ngoto ${name}\n:${name}\n`).join('') +
    'open #6 w:page.txt\n6 <b>bold</b>\nsend <img src=x>\nsend #7 #11\n';
  await tab.locator('#answers').uncheck();
  await setScript(tab, script);
  await tab.locator('#gameTabs button', { hasText: 'Console log' }).click();
  await tab.locator('#log').fill(logOf([0], Object.fromEntries([['__proto__', 4], ['toString', 6]])));
  await press(tab, '#flip');
  const out = await tab.locator('#out').textContent();
  assert.match(out, /Label found: toString at \d+\n/);
  assert.ok(out.endsWith('4 6\n'), out);
  for (const name of HOSTILE) assert.strictEqual(await outputTab(tab, 'slot ' + (HOSTILE.indexOf(name) + 1) + ': ' + name + ''), `in ${name}\r\n`);
  // Markup in a name or a line is shown as text, never made part of the page.
  assert.strictEqual(await outputTab(tab, 'slot 6: page.txt'), '<b>bold</b>\r\n');
  assert.deepStrictEqual(await tab.evaluate(() => document.querySelectorAll('img, b').length), 0);
  const run = await tab.evaluate(async (script) => {
    const result = await window.vostrel.run({ script, log: null });
    return [Object.keys(result.files), Object.getPrototypeOf(result.files)];
  }, script);
  assert.deepStrictEqual(run, [[], null]);
  // Markup in a label the server quotes in a hover is text too.
  await setScriptChecked(tab, ':<img_src=x_onerror=alert(1)>\ngoto <img_src=x_onerror=alert(1)>\n');
  await tab.locator('.cm-line').nth(1).locator('.t-label').hover();
  await tab.locator('.cm-tooltip-hover').waitFor();
  assert.match(await tab.locator('.cm-tooltip-hover').textContent(), /<img_src=x_onerror=alert\(1\)>/);
  assert.strictEqual(await tab.evaluate(() => document.querySelector('#editor').shadowRoot.querySelectorAll('img').length +
    document.querySelectorAll('img').length), 0);
  await tab.mouse.move(0, 0);
  // Every button and the menu still work.
  await tab.locator('#examples').selectOption('toggle.vsq');
  await press(tab, '#flip');
  assert.match(await outputTab(tab, 'writescript.cfg'), /^joyadvaxisz 1\r\n/);
  assert.deepStrictEqual(errors, []);
  await tab.close();
});

test('a run that fails shows its error, and the next action starts a fresh helper', options, async () => {
  const { tab, errors } = await openPlayground(suite.browser.context);
  await setScript(tab, 'send fine\n');
  // The engine brought down mid-run, as a WebAssembly abort would.
  await tab.evaluate(() => {
    const start = window.vostrel.start;
    window.vostrel.start = async (options) => {
      window.vostrel.start = start;
      const session = await start(options);
      session.cycle = () => {
        throw new WebAssembly.RuntimeError('Aborted(OOM)');
      };
      return session;
    };
  });
  await press(tab, '#restart');
  await press(tab, '#flip');
  assert.match(await message(tab), /The helper stopped with an error \(Aborted\(OOM\)\)\. The next action starts a fresh helper\./);
  await press(tab, '#flip');
  assert.strictEqual(await tab.locator('#out').textContent(), BANNER + 'fine\n');
  assert.strictEqual(await message(tab), '');
  assert.deepStrictEqual(errors, []);
  await tab.close();
});

test('window.vostrel.run takes bytes and strings, and says how the run ended', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  const runs = await tab.evaluate(async (log) => {
    const text = (bytes) => new TextDecoder().decode(bytes);
    const quit = await window.vostrel.run({ script: new TextEncoder().encode('open #2 w:a.txt\n2 hi\n'), log, keys: ' q' });
    const held = await window.vostrel.run({ script: 'send x\n', log: log.replace('joyadvanced     :        0', 'joyadvanced     :        2'), cycles: 5 });
    const noLog = await window.vostrel.run({ script: 'send x\n', log: null, keys: [113] });
    // A line of 150 characters runs as two pieces; a goto to a label on the
    // last line goes on at the end of the script, the line after it.
    const long = await window.vostrel.run({ script: 'send ' + 'y'.repeat(145) + '\ngoto end\nsend z\n:end\n', log, keys: ' q' });
    // A pass that never ends is cut off, and so is the run, at the first.
    const hold = log.replace('joyadvanced     :        0', 'joyadvanced     :        2');
    const loop = await window.vostrel.run({ script: ':top\ngoto top\n', log: hold, statementLimit: 50 });
    // A pass that runs exactly as many statements as the limit is whole.
    const exact = await window.vostrel.run({ script: 'send a\nsend b\n', log, keys: ' q', statementLimit: 2 });
    const longOnly = await window.vostrel.run({ script: 'cache #1 1\n'.repeat(60), log: hold, statementLimit: 50 });
    return [
      [text(quit.console), text(quit.files['a.txt']), quit.exitStatus, quit.cyclesRanOut, quit.trace.length],
      [held.trace.length, held.cyclesRanOut, held.exitStatus],
      [text(noLog.console), noLog.exitStatus],
      long.trace[0].steps,
      [loop.trace.length, loop.trace[0].stopped, loop.trace[0].stoppedBy, loop.passStopped, loop.cyclesRanOut, loop.ended],
      [exact.passStopped, exact.trace[0].stopped, text(exact.console).split('\n').length],
      [longOnly.passStopped, longOnly.trace[0].stoppedBy, longOnly.trace[0].steps.length],
    ];
  }, logOf([0]));
  assert.deepStrictEqual(runs, [
    [BANNER + 'Open operation successful:\ta.txt\nWrite operation successful:\thi\n', 'hi\r\n', 3, false, 1],
    [5, true, null],
    ['Error opening file C:\\HELPER.LOG\n', 0],
    [
      { line: 1, piece: 1, printed: 'y'.repeat(94) + '\n' }, { line: 1, piece: 2, printed: 'Main Parse Error.\n' },
      { line: 2, piece: 1, way: 'jumped', to: { line: 5, piece: 1 } },
    ],
    [1, true, 'loop', true, false, false],
    [false, false, 4],
    [true, 'length', 50],
  ]);
  await tab.close();
});

test('window.vostrel refuses a wrong argument with a TypeError that names it', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  const answers = await tab.evaluate(async () => {
    const calls = [
      () => window.vostrel.run({ script: 'send x\n', cycles: 'abc' }),
      () => window.vostrel.run({ script: 'send x\n', cycles: 100001 }),
      () => window.vostrel.run({ script: 'send x\n', cycles: 1.5 }),
      () => window.vostrel.run({ script: 'send x\n', keys: [32, 1130] }),
      () => window.vostrel.run({ script: 'send x\n', keys: ' '.repeat(100001) }),
      () => window.vostrel.run({ script: 'send x\n', keys: 32 }),
      () => window.vostrel.run({ log: '' }),
      () => window.vostrel.run({ script: 42 }),
      () => window.vostrel.run({ script: 'send x\n', log: {} }),
      () => window.vostrel.run({ script: 'send x\n', statementLimit: 0 }),
      () => window.vostrel.run({ script: 'send x\n', statementLimit: 'abc' }),
      () => window.vostrel.run({ script: 'send x\n', statementlimit: 5 }),
      () => window.vostrel.run('send x\n'),
      // A field inherited from a prototype is as if missing.
      () => window.vostrel.run(Object.create({ script: 'send x\n' })),
      () => window.vostrel.start(Object.assign(Object.create({ statementLimit: 0 }), { script: '' })),
      () => window.vostrel.start({ script: null }),
      () => window.vostrel.check(undefined),
      async () => (await window.vostrel.start({ script: '' })).cycle('q'),
    ];
    const answers = [];
    for (const call of calls) {
      try {
        await call();
        answers.push('no error');
      } catch (error) {
        answers.push(`${error.name}: ${error.message}`);
      }
    }
    return answers;
  });
  assert.deepStrictEqual(answers, [
    'TypeError: vostrel.run: cycles takes a whole number from 0 to 100,000, not "abc"',
    'TypeError: vostrel.run: cycles takes a whole number from 0 to 100,000, not 100001',
    'TypeError: vostrel.run: cycles takes a whole number from 0 to 100,000, not 1.5',
    'TypeError: vostrel.run: keys takes a string or an array of key codes 0 to 255, at most 100,000 keys, not an array of 2',
    'TypeError: vostrel.run: keys takes a string or an array of key codes 0 to 255, at most 100,000 keys, not "                                        ..."',
    'TypeError: vostrel.run: keys takes a string or an array of key codes 0 to 255, at most 100,000 keys, not 32',
    'TypeError: vostrel.run: script takes bytes (a Uint8Array) or text (a string), not undefined',
    'TypeError: vostrel.run: script takes bytes (a Uint8Array) or text (a string), not 42',
    'TypeError: vostrel.run: log takes bytes (a Uint8Array) or text (a string), or null for none, not [object Object]',
    'TypeError: vostrel.run: statementLimit takes a whole number from 1 to 1,000,000, not 0',
    'TypeError: vostrel.run: statementLimit takes a whole number from 1 to 1,000,000, not "abc"',
    'TypeError: vostrel.run: no field statementlimit (it takes script, log, keys, cycles, statementLimit)',
    'TypeError: vostrel.run takes an object: {script, log, keys, cycles, statementLimit}',
    'TypeError: vostrel.run: script takes bytes (a Uint8Array) or text (a string), not undefined',
    'no error',
    'TypeError: vostrel.start: script takes bytes (a Uint8Array) or text (a string), not null',
    'TypeError: vostrel.check: script takes bytes (a Uint8Array) or text (a string), not undefined',
    'TypeError: vostrel.cycle: key takes a key code 0 to 255, or none, not "q"',
  ]);
  await tab.close();
});

test('at 700 pixels: one column, no sideways scroll, nothing cut; a long read name stays in its box', options, async () => {
  const { tab } = await openPlayground(suite.browser.context);
  await tab.setViewportSize({ width: 700, height: 900 });
  await tab.locator('#gameTabs button', { hasText: 'Console log' }).click();
  await tab.locator('#log').fill(logOf([0], { ['r_' + 'verylongname'.repeat(8)]: 5 }));
  await tab.locator('#gameTabs button', { hasText: 'Console variables' }).click();
  await setScript(tab, `read #7 r_${'verylongname'.repeat(8)}\n`);
  await press(tab, '#flip');
  const layout = await tab.evaluate(() => {
    const page = document.documentElement;
    const sections = [...document.querySelectorAll('main > section')].map((s) => s.getBoundingClientRect());
    const cut = [...document.querySelectorAll('button, label, select, input, h1, h2')]
      .filter((e) => e.offsetParent !== null && e.getBoundingClientRect().right > page.clientWidth + 0.5)
      .map((e) => e.id || e.textContent);
    return { wide: page.scrollWidth - page.clientWidth, oneColumn: sections[1].top >= sections[0].bottom, cut };
  });
  assert.deepStrictEqual(layout, { wide: 0, oneColumn: true, cut: [] });
  await tab.close();
});

test('the policy lets only the page\'s own script run, by its hash; no form and no base', options, async () => {
  const strict = await launch({ bypassCSP: false });
  try {
    const { tab, errors } = await openPlayground(strict.context);
    const violations = [];
    tab.on('console', (entry) => /Content Security Policy/.test(entry.text()) && violations.push(entry.text()));
    const { policy, scripts } = await tab.evaluate(() => ({
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
      scripts: [...document.scripts].map((s) => s.textContent),
    }));
    assert.strictEqual(scripts.length, 1);
    const hash = require('node:crypto').createHash('sha256').update(scripts[0]).digest('base64');
    assert.match(policy, new RegExp(`script-src 'sha256-${hash.replace(/[+/]/g, '\\$&')}' 'wasm-unsafe-eval';`));
    assert.match(policy, /form-action 'none'/);
    assert.match(policy, /base-uri 'none'/);
    assert.doesNotMatch(policy, /unsafe-inline/);
    await tab.locator('#flip').click();
    await tab.waitForSelector('body[data-actions="2"]', { state: 'attached' });
    assert.match(await tab.locator('#out').textContent(), /trigger number 1/);
    assert.deepStrictEqual([errors, violations], [[], []]);
  } finally {
    await strict.close();
  }
});

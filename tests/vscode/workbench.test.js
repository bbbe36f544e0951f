// The extension in VS Code's own workbench: the checker's findings drawn as
// squiggles over the very columns the server gives, a hover, the semantic
// tokens' colours and Format Document, as a player sees them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { missing, start } = require('./workbench');

const skip = missing();
if (skip)
  console.log(`# the test in VS Code's workbench is skipped: ${skip}`);

const FAULTS = ['; faults', 'goto finsh', 'Set #1 2', 'set #8 @200', 'set #2 5abc', ':finish', ''].join('\n');
const FLAT = ['if #1 = 3', 'if #2 = 4', 'send  both  ', 'else', 'send one', 'endif', 'endif', ''].join('\n');
const FORMATTED = ['if #1 = 3', '  if #2 = 4', '    send  both  ', '  else', '    send one', '  endif', 'endif'];

// What the server itself publishes for the text, through the extension's
// own protocol library.
async function published(text) {
  const { startServer } = require(path.join(__dirname, '..', '..', 'editors', 'vscode', 'test', 'lsp.js'));
  const server = await startServer();
  try {
    return (await server.open('file:///faults.vsq', text)).diagnostics;
  } finally {
    await server.stop();
  }
}

async function openScript(page, name) {
  await page.keyboard.press('Control+P');
  await page.waitForSelector('.quick-input-widget input', { state: 'visible' });
  await page.keyboard.type(name);
  await page.waitForSelector(`.quick-input-list .monaco-list-row[aria-label*="${name}"]`);
  await page.keyboard.press('Enter');
  await page.waitForSelector(`.tab.active[aria-label*="${name}"]`);
  await page.waitForSelector('.monaco-editor .view-lines .view-line');
}

// The editor's lines as drawn, and the width of one character of its
// monospace font.
async function drawnLines(page) {
  return page.evaluate(() => {
    const lines = [...document.querySelectorAll('.monaco-editor .view-lines .view-line')];
    return lines.map((line) => ({ top: parseFloat(line.style.top), text: line.textContent.replace(/\u00a0/g, ' ') }))
      .sort((a, b) => a.top - b.top);
  });
}

// Each squiggle as [line, first column, column past its end], from where
// the workbench draws it.
async function squiggles(page) {
  return page.evaluate(() => {
    const editor = document.querySelector('.monaco-editor');
    const lineHeight = document.querySelector('.view-lines .view-line').offsetHeight;
    const probe = document.createElement('span');
    probe.textContent = 'x'.repeat(100);
    document.querySelector('.view-lines .view-line span').appendChild(probe);
    const width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    return [...editor.querySelectorAll('.view-overlays [class*="squiggly-"]')].map((squiggle) => {
      const line = Math.round(parseFloat(squiggle.parentElement.style.top || squiggle.style.top || 0) / lineHeight);
      const left = parseFloat(squiggle.style.left);
      const right = left + parseFloat(squiggle.style.width);
      return [line, Math.round(left / width), Math.round(right / width), squiggle.className.match(/squiggly-(\w+)/)[1]];
    }).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  });
}

test('the extension in VS Code\'s workbench', { skip: skip || false, timeout: 240000 }, async (t) => {
  const started = Date.now();
  const workbench = await start({ 'faults.vsq': FAULTS, 'flat.vsq': FLAT });
  t.after(() => workbench.close());
  const { page } = workbench;
  t.diagnostic(`code-server and the workbench ready in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  await openScript(page, 'faults.vsq');

  await t.test('each finding is a squiggle over the columns the server gives', async () => {
    const expected = (await published(FAULTS)).map((d) =>
      [d.range.start.line, d.range.start.character, d.range.end.character, ['error', 'warning', 'info', 'hint'][d.severity - 1]])
      .filter(([, , , kind]) => kind !== 'hint')
      .sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    assert.ok(expected.length >= 3, JSON.stringify(expected));
    await page.waitForFunction((count) => document.querySelectorAll('.view-overlays [class*="squiggly-"]').length >= count,
      expected.length, { timeout: 60000 });
    assert.deepStrictEqual(await squiggles(page), expected);
  });

  await t.test('a hover tells what the helper reads', async () => {
    const box = await page.evaluate(() => {
      const span = [...document.querySelectorAll('.view-lines .view-line span span')].find((s) => s.textContent === '#8');
      const { x, y, width, height } = span.getBoundingClientRect();
      return { x: x + width / 2, y: y + height / 2 };
    });
    await page.mouse.move(box.x, box.y);
    const hover = page.locator('.monaco-hover', { hasText: 'binds it' }).first();
    await hover.waitFor({ state: 'visible', timeout: 20000 });
    assert.match(await hover.innerText(), /#8: no read line binds it/);
    await page.mouse.move(1, 1);
    await page.keyboard.press('Escape');
  });

  await t.test('semantic tokens colour what the helper ignores as a comment', async () => {
    const colours = await page.evaluate(() => {
      const spans = [...document.querySelectorAll('.view-lines .view-line span span')];
      const colour = (text) => {
        const span = spans.find((s) => s.textContent.replace(/\u00a0/g, ' ') === text);
        return span ? getComputedStyle(span).color : null;
      };
      const line = [...document.querySelectorAll('.view-lines .view-line')].find((l) => l.textContent.includes('5abc'));
      return { ignored: colour('abc'), comment: colour('; faults'), number: colour('5'),
        spans: [...line.querySelectorAll('span span')].map((s) => [s.textContent, getComputedStyle(s).color]) };
    });
    assert.ok(colours.ignored, 'the rest after 5 is a token of its own: ' + JSON.stringify(colours.spans));
    assert.strictEqual(colours.ignored, colours.comment);
    assert.notStrictEqual(colours.number, colours.comment);
  });

  await t.test('Format Document indents the if blocks and keeps the blanks in a text', async () => {
    await openScript(page, 'flat.vsq');
    await page.waitForTimeout(1000);
    await page.keyboard.press('F1');
    await page.waitForSelector('.quick-input-widget input', { state: 'visible' });
    await page.keyboard.type('Format Document');
    await page.waitForSelector('.quick-input-list .monaco-list-row[aria-label*="Format Document"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.view-lines .view-line')]
      .some((line) => line.textContent.startsWith('\u00a0\u00a0\u00a0\u00a0send')), null, { timeout: 20000 });
    const lines = (await drawnLines(page)).map((l) => l.text).filter((text) => text !== '');
    assert.deepStrictEqual(lines, FORMATTED);
  });

  assert.deepStrictEqual(workbench.outside, [], 'the workbench asked for nothing beyond the loopback');
});

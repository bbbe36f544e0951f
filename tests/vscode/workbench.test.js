// The extension in VS Code's own workbench: the checker's findings drawn as
// squiggles over the very columns the server gives, a hover, the semantic
// tokens' colours, a quick fix, the inlay hints and Format Document, as a
// player sees them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { missing, start } = require('./workbench');

const skip = missing();
if (skip)
  console.log(`# the test in VS Code's workbench is skipped: ${skip}`);

const CUT = 'send ' + 'a'.repeat(94) + 'tail';
const FAULTS = ['; faults', 'goto finsh', 'Set #1 2', 'set #8 @200', 'set #2 5abc', CUT, ':finish', ''].join('\n');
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

// The parts of a drawn line, [text, left, width, hint], in pixels from the
// line's start; inlay hints are injected spans of their own.
function lineParts(line) {
  return [...line.querySelectorAll(':scope > span > span')].map((span) =>
    [span.textContent.replace(/\u00a0/g, ' '), span.offsetLeft, span.offsetWidth, /dyn-rule/.test(span.className)]);
}

// The editor's lines as drawn, without their inlay hints, and the hints.
async function drawnLines(page) {
  return page.evaluate((parts) => {
    const lineParts = new Function('return ' + parts)();
    const lines = [...document.querySelectorAll('.monaco-editor .view-lines .view-line')]
      .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
    return lines.map((line) => {
      const drawn = lineParts(line);
      return {
        text: drawn.filter(([, , , hint]) => !hint).map(([text]) => text).join(''),
        hints: drawn.filter(([text, , , hint]) => hint && text.trim()).map(([text]) => text.trim()),
      };
    });
  }, lineParts.toString());
}

// Each squiggle as [line, first column, column past its end, kind]: the
// columns of the script's text under its two ends, hints passed over.
async function squiggles(page) {
  return page.evaluate((parts) => {
    const lineParts = new Function('return ' + parts)();
    const lines = [...document.querySelectorAll('.view-lines .view-line')];
    const lineHeight = lines[0].offsetHeight;
    const lineAt = (top) => lines.find((line) => Math.round(parseFloat(line.style.top) / lineHeight) === top);
    const columnAt = (line, x) => {
      let column = 0;
      for (const [text, left, width, hint] of lineParts(line)) {
        if (x >= left + width - 0.5) {
          column += hint ? 0 : text.length;
          continue;
        }
        return hint ? column : column + Math.round(((x - left) / width) * text.length);
      }
      return column;
    };
    return [...document.querySelectorAll('.view-overlays [class*="squiggly-"]')].map((squiggle) => {
      const top = Math.round(parseFloat(squiggle.parentElement.style.top || 0) / lineHeight);
      const line = lineAt(top);
      const left = parseFloat(squiggle.style.left);
      const right = left + parseFloat(squiggle.style.width);
      return [top, columnAt(line, left), columnAt(line, right), squiggle.className.match(/squiggly-(\w+)/)[1]];
    }).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  }, lineParts.toString());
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
      // Two findings over the same columns are one squiggle.
      .filter((found, k, all) => all.findIndex((other) => JSON.stringify(other) === JSON.stringify(found)) === k)
      .sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    assert.ok(expected.length >= 3, JSON.stringify(expected));
    await page.waitForFunction((count) => document.querySelectorAll('.view-overlays [class*="squiggly-"]').length >= count,
      expected.length, { timeout: 60000 });
    const drawn = await squiggles(page);
    t.diagnostic(`squiggles [line, from, to, kind]: ${JSON.stringify(drawn)}`);
    assert.deepStrictEqual(drawn, expected);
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

  await t.test('semantic tokens colour what the helper ignores as a comment, and the cut', async (t) => {
    // The server's tokens come after the grammar's colours: waited for
    // until the text past the cut is drawn apart.
    await page.waitForFunction(() => [...document.querySelectorAll('.view-lines .view-line span span')]
      .some((span) => span.textContent === 'tail'), null, { timeout: 20000 });
    const colours = await page.evaluate(() => {
      const spans = [...document.querySelectorAll('.view-lines .view-line span span')];
      const colour = (text) => {
        const span = spans.find((s) => s.textContent.replace(/\u00a0/g, ' ').startsWith(text));
        return span ? getComputedStyle(span).color : null;
      };
      const line = [...document.querySelectorAll('.view-lines .view-line')].find((l) => l.textContent.includes('5abc'));
      return { ignored: colour('abc'), comment: colour('; faults'), number: colour('5'), text: colour('aaaa'),
        cut: colour('tail'),
        spans: [...line.querySelectorAll('span span')].map((s) => [s.textContent, getComputedStyle(s).color]) };
    });
    assert.ok(colours.ignored, 'the rest after 5 is a token of its own: ' + JSON.stringify(colours.spans));
    assert.strictEqual(colours.ignored, colours.comment);
    assert.notStrictEqual(colours.number, colours.comment);
    // Past the cut the helper reads a line of its own: drawn as an error, not as the text before it.
    assert.ok(colours.cut && colours.text, JSON.stringify(colours));
    assert.notStrictEqual(colours.cut, colours.text);
    t.diagnostic(`colours: ${JSON.stringify({ ...colours, spans: undefined })}`);
  });

  await t.test('a quick fix from the light bulb menu mends the line, and its squiggle goes', async () => {
    await openScript(page, 'faults.vsq');
    const box = await page.evaluate(() => {
      const span = [...document.querySelectorAll('.view-lines .view-line span span')].find((s) => s.textContent === 'Set');
      const { x, y, height } = span.getBoundingClientRect();
      return { x: x + 2, y: y + height / 2 };
    });
    await page.mouse.click(box.x, box.y);
    await page.keyboard.press('Control+.');
    const menu = page.locator('.action-widget', { hasText: 'Write "set"' });
    await menu.waitFor({ state: 'visible', timeout: 20000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.view-lines .view-line')]
      .some((line) => line.textContent.replace(/\u00a0/g, ' ').startsWith('set #1')), null, { timeout: 20000 });
    await page.waitForFunction(() => ![...document.querySelectorAll('.view-overlays [class*="squiggly-error"]')]
      .some((squiggle) => Math.round(parseFloat(squiggle.parentElement.style.top) /
        document.querySelector('.view-lines .view-line').offsetHeight) === 2), null, { timeout: 20000 });
  });

  await t.test('inlay hints name the console variable after #N and the if after endif', async () => {
    await openScript(page, 'flat.vsq');
    await page.waitForFunction(() => document.querySelectorAll('.view-lines [class*="dyn-rule"]').length > 0, null,
      { timeout: 20000 });
    const lines = await drawnLines(page);
    assert.deepStrictEqual(lines.slice(0, 2).map((l) => [l.text, l.hints]),
      [['if #1 = 3', ['joyadvaxisx']], ['if #2 = 4', ['joyadvaxisy']]]);
    assert.deepStrictEqual(lines.filter((l) => l.text === 'endif').map((l) => l.hints), [['if #2 = 4'], ['if #1 = 3']]);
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

// How fast the page runs a pass against the native helper, on the same
// script of 1,000 lines, and how the editor keeps up with large scripts:
// printed, never asserted (figures from one run on a shared machine).
'use strict';
const test = require('node:test');
const fs = require('node:fs');
const { launch, openPlayground, runNative, available, helper, logOf } = require('./helpers');

const PASSES = 20;
const missing = available();
if (!fs.existsSync(helper)) missing.push(helper);

function script() {
  const lines = [];
  for (let k = 0; k < 250; k += 1) lines.push('set #7 #7+1', 'cache #8 #7*2+#1', 'if #8 > 3', 'endif');
  return lines.join('\n') + '\n';
}

test('the figure: a pass over 1,000 lines in the page and in the native helper',
  { skip: missing.length > 0 && 'needs ' + missing.join(', '), timeout: 120000 }, async () => {
    const log = logOf([2, 1]);
    const browser = await launch();
    let page;
    try {
      const { tab } = await openPlayground(browser.context);
      page = await tab.evaluate(async ({ script, log, passes }) => {
        const session = await window.vostrel.start({ script, log });
        session.cycle();  // the first pass, out of the timing as the native one is
        const started = performance.now();
        for (let k = 0; k < passes; k += 1) session.cycle();
        return (performance.now() - started) / passes;
      }, { script: script(), log, passes: PASSES });
    } finally {
      await browser.close();
    }
    const one = runNative({ script: script(), log, keys: 'q' }, 60000);
    const many = runNative({ script: script(), log, keys: 'x'.repeat(PASSES) + 'q' }, 60000);
    const native = ((many.seconds - one.seconds) * 1000) / PASSES;
    console.log(`a pass over 1,000 lines: ${page.toFixed(2)} ms in the page, ${native.toFixed(2)} ms in the native helper: ` +
      `${(page / native).toFixed(2)} times the native time`);
  });

// In the page: a script set into the editor (drawn, laid out and its
// findings placed), a keystroke in it, and the check that follows once
// typing pauses; then a script of 1,000,000 lines pasted, which the page
// refuses before the box takes it.
async function editorFigures(tab, script) {
  return tab.evaluate(async (script) => {
    const box = document.querySelector('#script');
    const settle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const checked = () => new Promise((resolve) => {
      const seen = document.body.dataset.checked;
      const look = () => (document.body.dataset.checked !== seen ? resolve() : setTimeout(look, 5));
      look();
    });
    let started = performance.now();
    const wasChecked = checked();
    box.value = script;
    box.dispatchEvent(new Event('input'));
    void box.scrollHeight;
    const firstRender = performance.now() - started;
    await wasChecked;
    await settle();
    const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const typeInto = async (into) => {
      into.focus();
      into.setSelectionRange(5, 5);
      const keys = [];
      for (let k = 0; k < 7; k += 1) {
        started = performance.now();
        document.execCommand('insertText', false, 'x');
        void into.scrollHeight;
        keys.push(performance.now() - started);
        await settle();
      }
      return median(keys);
    };
    const keystroke = await typeInto(box);
    started = performance.now();
    await window.vostrel.check(script);
    const check = performance.now() - started;
    // The browser's own share: a bare text box of the editor's size and font.
    const bare = document.createElement('textarea');
    bare.wrap = 'off';
    bare.className = 'log';
    document.body.appendChild(bare);
    bare.value = script;
    void bare.scrollHeight;
    await settle();
    const bareKeystroke = await typeInto(bare);
    bare.remove();
    return { firstRender, keystroke, check, bareKeystroke };
  }, script);
}

async function refusedPaste(tab, script) {
  return tab.evaluate((script) => {
    const box = document.querySelector('#script');
    const started = performance.now();
    const data = new DataTransfer();
    data.setData('text/plain', script);
    box.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return { busy: performance.now() - started, said: document.querySelector('#message').textContent };
  }, script);
}

test('the figures: the editor on large scripts',
  { skip: missing.length > 0 && 'needs ' + missing.join(', '), timeout: 240000 }, async () => {
    const browser = await launch();
    try {
      const { tab } = await openPlayground(browser.context);
      const scripts = [
        ['100,000 clean lines', 'cache #1 1\n'.repeat(100000)],
        ['8,000 lines with a warning each', 'set #1 1 + 2\n'.repeat(8000)],
        ['40,000 error lines', 'Set #1 2\n'.repeat(40000)],
      ];
      for (const [what, script] of scripts) {
        const figures = await editorFigures(tab, script);
        console.log(`${what}: first render ${figures.firstRender.toFixed(0)} ms, a keystroke ${figures.keystroke.toFixed(1)} ms ` +
          `(the median of 7; ${figures.bareKeystroke.toFixed(1)} ms in a bare text box), ` +
          `the check once typing pauses ${figures.check.toFixed(0)} ms`);
      }
      const million = await refusedPaste(tab, 'cache #1 1\n'.repeat(1000000));
      console.log(`1,000,000 lines pasted: refused after ${million.busy.toFixed(0)} ms: ${million.said}`);
    } finally {
      await browser.close();
    }
  });

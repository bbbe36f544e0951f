// How fast the page runs a pass against the native helper, on the same
// script of 1,000 lines, and how the editor keeps up with large scripts:
// printed, never asserted (figures from one run on a shared machine).
'use strict';
const test = require('node:test');
const fs = require('node:fs');
const { launch, openPlayground, runNative, available, helper, logOf, page } = require('./helpers');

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

// In the page, side by side with a bare CodeMirror (no extension at all,
// in a shadow root of its own, the same size) on the same text: the script
// set into each (drawn and laid out), a keystroke in it (the median of
// 15, each the edit and the layout it forces), and in the page the check
// that follows once typing pauses (the edits sent to the language server
// in the page until its findings are shown).
async function editorFigures(tab, script) {
  return tab.evaluate(async (script) => {
    const K = VostrelEditorKit;
    const page = K.EditorView.findFromDOM(document.querySelector('#editor').shadowRoot.querySelector('.cm-editor'));
    const host = document.createElement('div');
    document.querySelector('#editor').after(host);
    const root = host.attachShadow({ mode: 'open' });
    const bare = new K.EditorView({ parent: root, root, extensions: [K.EditorView.theme({ '&': { height: '560px' } })] });
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const laidOut = (view) => view.contentDOM.getBoundingClientRect().height;
    const render = (view) => {
      const started = performance.now();
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: script } });
      laidOut(view);
      return performance.now() - started;
    };
    const type = async (view) => {
      const keys = [];
      for (let k = 0; k < 15; k += 1) {
        const started = performance.now();
        view.dispatch({ changes: { from: 5 + k, insert: 'x' }, selection: { anchor: 6 + k }, userEvent: 'input.type' });
        laidOut(view);
        keys.push(performance.now() - started);
        await frame();
      }
      return median(keys);
    };
    const checked = () => new Promise((resolve) => {
      const seen = document.body.dataset.checked;
      const look = () => (document.body.dataset.checked !== seen ? resolve() : setTimeout(look, 0));
      look();
    });
    const firstRender = render(page);
    const bareRender = render(bare);
    await checked();
    await frame();
    const keystroke = await type(page);
    // At once, before the pause would send the edits itself.
    const wasChecked = checked();
    const started = performance.now();
    K.LSPPlugin.get(page).client.sync();
    await wasChecked;
    const check = performance.now() - started;
    const bareKeystroke = await type(bare);
    bare.destroy();
    host.remove();
    return { firstRender, bareRender, keystroke, bareKeystroke, check };
  }, script);
}

async function refusedPaste(tab, script) {
  return tab.evaluate((script) => {
    const content = document.querySelector('#editor').shadowRoot.querySelector('.cm-content');
    const started = performance.now();
    const data = new DataTransfer();
    data.setData('text/plain', script);
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return new Promise((resolve) => queueMicrotask(() =>
      resolve({ busy: performance.now() - started, said: document.querySelector('#message').textContent })));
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
        console.log(`${what}: first render ${figures.firstRender.toFixed(0)} ms (a bare CodeMirror ${figures.bareRender.toFixed(0)} ms), ` +
          `a keystroke ${figures.keystroke.toFixed(1)} ms (the median of 15; bare ${figures.bareKeystroke.toFixed(1)} ms, ` +
          `${(figures.keystroke / figures.bareKeystroke).toFixed(2)} times), the check once typing pauses ${figures.check.toFixed(0)} ms`);
      }
      console.log(`the page: ${fs.statSync(page).size.toLocaleString('en')} bytes`);
      const million = await refusedPaste(tab, 'cache #1 1\n'.repeat(1000000));
      console.log(`1,000,000 lines pasted: refused after ${million.busy.toFixed(0)} ms: ${million.said}`);
    } finally {
      await browser.close();
    }
  });

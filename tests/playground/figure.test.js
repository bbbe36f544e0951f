// How fast the page runs a pass against the native helper, on the same
// script of 1,000 lines: printed, never asserted (a ratio from one run).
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

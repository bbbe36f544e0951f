// Stepping through the last pass: the statements in the order they ran,
// the current one marked in the editor, what it printed and the variables
// after it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { openPlayground, logOf, setScriptChecked, browserSuite, press } = require('./helpers');

const suite = browserSuite(test);
const { options } = suite;


// What the page shows of the current step: the line marked in the editor
// (its number), the bar's words, the report line, and the rows marked as
// changed.
function shown(tab) {
  return tab.evaluate(() => {
    const root = document.querySelector('#editor').shadowRoot;
    const lines = [...root.querySelectorAll('.cm-content .cm-line')];
    const marked = lines.filter((line) => line.classList.contains('cm-current'));
    const current = root.querySelectorAll('[aria-current="step"]').length;
    return {
      line: marked.length === 1 && current === 1 ? lines.indexOf(marked[0]) + 1 : marked.length === 0 && current === 0 ? null : 'many',
      say: document.querySelector('#stepAt').textContent,
      report: document.querySelector('#stepSaid').textContent,
      changed: [...document.querySelectorAll('#stepVars tr.changed')].map((row) => [...row.cells].map((cell) => cell.textContent).join(' ')),
      at: document.querySelector('#stepBar').value,
    };
  });
}

// The backward comparison: `if #1 > 3` holds while #1 is less than 3.
const SCRIPT = [
  ':top',           // 1
  'set #1 #1+1',    // 2
  'if #1 > 3',      // 3
  'goto top',       // 4
  'endif',          // 5
  'if #1 = 9',      // 6
  'send never',     // 7
  'endif',          // 8
  'send done #1',   // 9
  '',
].join('\n');

test('stepping through a pass with a goto back and an if that skips: in order, marked, printed, changed', options, async () => {
  const { tab, errors } = await openPlayground(suite.browser.context);
  await tab.locator('#answers').uncheck();
  await setScriptChecked(tab, SCRIPT);
  await press(tab, '#flip');
  const start = await shown(tab);
  assert.deepStrictEqual([start.line, start.at, start.changed], [null, '0', []]);
  assert.match(start.say, /^The last pass ran 11 statements: step through them with F10/);
  assert.match(await tab.locator('#stepVars').textContent(), /#1joyadvaxisx0/);

  // Forward with F10, wherever the focus is: in the editor too.
  await tab.locator('.cm-line').nth(6).click();
  const steps = [];
  for (let k = 0; k < 11; k += 1) {
    await tab.keyboard.press('F10');
    steps.push(await shown(tab));
  }
  assert.deepStrictEqual(steps.map((step) => step.line), [1, 2, 3, 4, 2, 3, 4, 2, 3, 6, 9]);
  assert.deepStrictEqual(steps.map((step) => step.at), ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11']);
  assert.deepStrictEqual(steps.map((step) => step.changed),
    [[], ['#1 joyadvaxisx 1 (was 0)'], [], [], ['#1 joyadvaxisx 2 (was 1)'], [], [], ['#1 joyadvaxisx 3 (was 2)'], [], [], []]);
  assert.strictEqual(steps[1].report, 'Set operation successful:\tjoyadvaxisx 1\n');
  assert.strictEqual(steps[10].report, 'done 3\n');
  assert.strictEqual(steps[2].report, '(it printed nothing)');
  assert.match(steps[1].say, /^Statement 2 of 11: line 2\.$/);
  assert.match(steps[2].say, /^Statement 3 of 11: line 3, the condition held\.$/);
  assert.match(steps[3].say, /^Statement 4 of 11: line 4, jumped to the label at line 1\.$/);
  assert.match(steps[8].say, /^Statement 9 of 11: line 3, skipped to the endif at line 5\.$/);
  assert.match(steps[9].say, /^Statement 10 of 11: line 6, skipped to the endif at line 8\.$/);
  // Past the last statement there is nothing further.
  assert.ok(await tab.locator('#stepForward').isDisabled());
  await tab.keyboard.press('F10');
  assert.strictEqual((await shown(tab)).at, '11');
  // Only the editor's marks changed: the script and the caret stay.
  assert.deepStrictEqual(await tab.evaluate(() => [window.vostrelPage.script(), window.vostrelPage.caret().line]), [SCRIPT, 7]);

  // Back with F9 and the button; the bar takes Home and End.
  await tab.keyboard.press('F9');
  assert.deepStrictEqual(await shown(tab), steps[9]);
  await tab.locator('#stepBack').click();
  assert.deepStrictEqual(await shown(tab), steps[8]);
  await tab.locator('#stepBar').focus();
  await tab.keyboard.press('Home');
  assert.deepStrictEqual([(await shown(tab)).line, (await shown(tab)).at], [null, '0']);
  await tab.keyboard.press('End');
  assert.deepStrictEqual(await shown(tab), steps[10]);
  await tab.keyboard.press('Shift+Tab');
  await tab.keyboard.press('Enter');
  assert.deepStrictEqual(await shown(tab), steps[9], 'Back by Shift+Tab and Enter');

  // At 700 pixels the stepper fits the column: no sideways scroll.
  await tab.setViewportSize({ width: 700, height: 900 });
  assert.deepStrictEqual(await tab.evaluate(() => [document.documentElement.scrollWidth, document.querySelector('#stepper').scrollWidth <=
    document.querySelector('#stepper').clientWidth]), [700, true]);
  await tab.setViewportSize({ width: 1400, height: 1000 });

  // An edit makes them the steps of another script: they go, and so does
  // the mark; F10 is no step then.
  await tab.locator('.cm-line').nth(8).click();
  await tab.keyboard.type('x');
  assert.strictEqual((await shown(tab)).line, null);
  assert.ok(await tab.locator('#stepper').isHidden());
  await tab.keyboard.press('F10');
  assert.strictEqual((await shown(tab)).line, null);
  assert.deepStrictEqual(errors, []);
  await tab.close();
});

test('a read steps with the name it gave; a long pass keeps at most 4 MiB of what it printed; a pass a cycle costs no table', options, async () => {
  const { tab, errors } = await openPlayground(suite.browser.context);
  const [read, long, passes] = await tab.evaluate(async (log) => {
    const read = await window.vostrel.run({ script: 'read #7 fov\nset #7 #7+5\n', log, keys: ' q' });
    // 50,000 sends of a 90-character line: some 4.6 MB printed.
    const long = await window.vostrel.run({ script: ':top\nsend ' + 'y'.repeat(90) + '\ngoto top\n', log, keys: ' q', statementLimit: 100000 });
    const steps = long.trace[0].steps;
    // A pass a cycle: each pass costs its few events, not a table of the
    // variables; only the last pass has them as it found them.
    const hold = log.replace(/^(joyadvanced +: +)0$/m, '$12');
    const session = await window.vostrel.start({ script: 'send x\n', log: hold });
    for (let k = 0; k < 2000; k += 1) session.cycle();
    const trace = session.result().trace;
    const passes = [trace.length, session.engine._vostrel_trace_size() / 6, trace.filter((pass) => pass.before).length,
      trace[1999].before[0]];
    return [read.trace[0].steps, [steps.length, steps[1].printed.length, steps[steps.length - 1].printed, steps[steps.length - 1].printedLeftOut],
      passes];
  }, logOf([0], { fov: 90 }));
  assert.deepStrictEqual(read, [
    { line: 1, piece: 1, printed: 'Read operation successful:\t#7 as fov (90)\n', changed: [{ number: 7, value: 90, name: 'fov' }] },
    { line: 2, piece: 1, printed: 'Set operation successful:\tfov 95\n', changed: [{ number: 7, value: 95 }] },
  ]);
  assert.deepStrictEqual(long, [100000, 91, '', 91]);
  // PASS, STATEMENT and PRINTED a pass, and #0 to #100 once.
  assert.deepStrictEqual(passes, [2000, 2000 * 3 + 202, 1, { number: 0, name: 'joyadvanced', value: 2 }]);
  assert.deepStrictEqual(errors, []);
  await tab.close();
});

// Step through the last pass: back and forward through the statements it
// ran, in the order it ran them (a goto back shows the same line again),
// the current one marked in the editor, with what it printed and the
// variables as they stood after it, those it changed marked. What an
// author asks first of a pass that did something else than meant: why.
function makePageSteps(page) {
  'use strict';
  const { $, element, count, decoder } = page;
  const CONTROL = /[\u0000-\u0008\u000b-\u001f\u007f]/g;
  const picture = (c) => String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0));

  let pass = null;
  let names = [];
  let at = -1;  // the statement shown, or -1 for none

  // The steps the engine kept values for, as many as it keeps.
  function kept() {
    if (pass === null) return 0;
    const first = pass.steps.findIndex((step) => !step.after);
    return first === -1 ? pass.steps.length : first;
  }

  function passToStep(last, variables) {
    pass = last && last.before && last.steps.length > 0 ? last : null;
    names = variables ? variables.map((variable) => variable.name) : [];
    at = -1;
    render();
  }

  function said(step, before) {
    const bytes = pass.console ? pass.console.subarray(before.console, step.after.console) : new Uint8Array(0);
    return decoder.decode(bytes).replace(CONTROL, picture);
  }

  function variablesTable(values, previous) {
    const table = element('table');
    values.forEach((value, n) => {
      const changed = value !== previous[n];
      if (!changed && n > 6 && value === 0 && names[n] === 'empty') return;
      const row = table.insertRow();
      if (changed) row.className = 'changed';
      row.insertCell().textContent = '#' + n;
      row.insertCell().textContent = names[n] || '';
      row.insertCell().textContent = String(value) + (changed ? ` (was ${previous[n]})` : '');
    });
    return table;
  }

  function render() {
    const box = $('stepper');
    box.hidden = pass === null;
    if (pass === null) {
      page.showCurrent(null);
      return;
    }
    const steps = kept();
    $('stepBack').disabled = at <= 0;
    $('stepForward').disabled = at >= steps - 1;
    const more = pass.steps.length > steps ? ` (the first ${count(steps)} of ${count(pass.steps.length)} can be stepped through)` : '';
    if (at < 0) {
      $('stepAt').textContent = `The last pass ran ${count(pass.steps.length)} statement${pass.steps.length === 1 ? '' : 's'}${more}: step through them.`;
      $('stepSaid').textContent = '';
      $('stepVars').replaceChildren();
      page.showCurrent(null);
      return;
    }
    const step = pass.steps[at];
    const before = at === 0 ? pass.before : pass.steps[at - 1].after;
    $('stepAt').textContent = `Statement ${count(at + 1)} of ${count(pass.steps.length)}: line ${step.line}` +
      (step.piece > 1 ? `, piece ${step.piece}` : '') + more;
    const text = said(step, before);
    $('stepSaid').textContent = text === '' ? '(it printed nothing)' : text;
    $('stepVars').replaceChildren(variablesTable(step.after.values, before.values));
    page.showCurrent(step.line);
  }

  function step(by) {
    if (pass === null) return;
    const steps = kept();
    at = at < 0 ? (by > 0 ? 0 : steps - 1) : Math.max(0, Math.min(steps - 1, at + by));
    render();
  }

  // An edit makes them the steps of another script (the editor drops its
  // mark of the current line itself).
  function stepsGone() {
    if (pass === null) return;
    pass = null;
    $('stepper').hidden = true;
  }

  $('stepBack').addEventListener('click', () => step(-1));
  $('stepForward').addEventListener('click', () => step(1));

  return { passToStep, step, stepsGone };
}

// Step through the last pass: back and forward through the statements it
// ran, in the order it ran them (a goto back shows the same line again),
// the current one marked in the editor, with what it printed and the
// variables as they stood after it, those it changed marked. What an
// author asks first of a pass that did something else than meant: why.
// Position 0 is the pass's start, before its first statement.
function makePageSteps(page) {
  'use strict';
  const { $, element, count } = page;
  const CONTROL = /[\u0000-\u0008\u000b-\u001f\u007f]/g;
  const picture = (c) => String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0));

  let pass = null;
  let at = 0;
  // The variables after statement `stateAt`, kept so that a step forward
  // costs one statement's changes.
  let state = [];
  let stateAt = 0;

  // ---- the variables after a statement -------------------------------------

  function stateAfter(target) {
    if (target < stateAt) {
      state = pass.before.map((variable) => ({ ...variable }));
      stateAt = 0;
    }
    for (; stateAt < target; stateAt += 1)
      for (const change of pass.steps[stateAt].changed || []) Object.assign(state[change.number], change);
    return state;
  }

  // What each variable the statement changed was before it.
  function changesOf(target) {
    const changed = new Map();
    if (target === 0) return changed;
    const before = stateAfter(target - 1);
    for (const change of pass.steps[target - 1].changed || []) {
      const was = before[change.number];
      changed.set(change.number, change.value === undefined ? was.name : was.value);
    }
    return changed;
  }

  // #0 to #6 always; the others once the script has given them a value or
  // a name, or the statement just changed them.
  function variablesTable(variables, changed) {
    const table = element('table');
    for (const variable of variables) {
      const was = changed.get(variable.number);
      const set = variable.number <= 6 || variable.value !== 0 || variable.name !== 'empty';
      if (!set && was === undefined) continue;
      const row = table.insertRow();
      if (was !== undefined) row.className = 'changed';
      row.insertCell().textContent = '#' + variable.number;
      row.insertCell().textContent = variable.name;
      row.insertCell().textContent = String(variable.value) + (was !== undefined ? ` (was ${was})` : '');
    }
    return table;
  }

  // ---- what the stepper says -----------------------------------------------

  // The last line of the piece that ends just before the place.
  const lineBefore = (place) => (place.piece > 1 ? place.line : place.line - 1);

  function wayText(step) {
    switch (step.way) {
      case 'held': return 'the condition held';
      case 'toElse': return 'the condition did not hold: on after the else at line ' + lineBefore(step.to);
      case 'toEndif': return 'skipped to the endif at line ' + lineBefore(step.to);
      case 'toEnd': return 'skipped to the end of the script';
      case 'jumped': return 'jumped to the label at line ' + lineBefore(step.to);
      case 'noLabel': return 'no such label: on with the next line';
      case 'noBlock': return 'no block was open';
      default: return '';
    }
  }

  function stepText(step) {
    const where = 'line ' + step.line + (step.piece > 1 ? ', piece ' + step.piece : '');
    const way = wayText(step);
    const stopped = at === pass.steps.length && pass.stopped ? '; the pass was stopped after it' : '';
    return `Statement ${count(at)} of ${count(pass.steps.length)}: ${where}${way ? ', ' + way : ''}${stopped}.`;
  }

  // The engine keeps at most 1,000 bytes of what a statement printed, and
  // 4 MiB of what a pass printed.
  function saidText(step) {
    if (step.printed === undefined) return '(it printed nothing)';
    if (step.printed === '')
      return `(${count(step.printedLeftOut)} bytes, not kept: the page keeps the first 4 MiB of what a pass prints)`;
    const text = step.printed.replace(CONTROL, picture);
    return step.printedLeftOut ? text + `… (${count(step.printedLeftOut)} bytes more)` : text;
  }

  function render() {
    $('stepper').hidden = pass === null;
    if (pass === null) return;
    const bar = $('stepBar');
    bar.max = String(pass.steps.length);
    bar.value = String(at);
    $('stepBack').disabled = at === 0;
    $('stepForward').disabled = at === pass.steps.length;
    const changed = changesOf(at);
    if (at === 0) {
      const statements = pass.steps.length === 1 ? 'statement' : 'statements';
      $('stepAt').textContent = `The last pass ran ${count(pass.steps.length)} ${statements}: ` +
        'step through them with F10 (forward) and F9 (back).';
      $('stepSaid').textContent = '';
    } else {
      const step = pass.steps[at - 1];
      $('stepAt').textContent = stepText(step);
      $('stepSaid').textContent = saidText(step);
    }
    $('stepVars').replaceChildren(variablesTable(stateAfter(at), changed));
  }

  function goTo(target) {
    if (pass === null) return;
    at = Math.max(0, Math.min(pass.steps.length, target));
    render();
    page.showCurrent(at === 0 ? null : pass.steps[at - 1].line);
  }

  // The pass the run just made, or null; stepping starts before its first
  // statement.
  function passToStep(last) {
    pass = last && last.before && last.steps.length > 0 ? last : null;
    at = 0;
    state = pass === null ? [] : pass.before.map((variable) => ({ ...variable }));
    stateAt = 0;
    render();
    page.showCurrent(null);
  }

  // An edit makes them the steps of another script (the editor drops its
  // mark of the current line itself).
  function stepsGone() {
    if (pass === null) return;
    pass = null;
    render();
  }

  $('stepBack').addEventListener('click', () => goTo(at - 1));
  $('stepForward').addEventListener('click', () => goTo(at + 1));
  $('stepBar').addEventListener('input', (event) => goTo(Number(event.target.value)));
  // Anywhere on the page, the editor too, as a debugger steps.
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if ((event.key !== 'F9' && event.key !== 'F10') || pass === null) return;
    event.preventDefault();
    goTo(at + (event.key === 'F10' ? 1 : -1));
  });

  return { passToStep, stepsGone, step: (by) => goTo(at + by) };
}

// Step through the last pass: back and forward through the statements it
// ran, in the order it ran them (a goto back shows the same line again),
// the current one marked in the editor, with what it printed and the
// variables as they stood after it, those it changed marked. Position 0 is
// the pass's start, before its first statement.
function makePageSteps(page) {
  'use strict';
  const K = VostrelEditorKit;
  const { $, element, count } = page;

  let pass = null;
  let at = 0;
  let changedSince = false;  // the script was edited after the pass
  // The variables after statement `stateAt`, kept so that a step forward
  // costs one statement's changes.
  let state = [];
  let stateAt = 0;

  // ---- the current statement in the editor --------------------------------

  const setStep = K.StateEffect.define();
  const STEP_LINE = K.Decoration.line({ class: 'cm-step', attributes: { 'aria-current': 'step' } });

  // An edit makes the pass one of another script: its mark goes.
  const stepField = K.StateField.define({
    create: () => K.Decoration.none,
    update(value, tr) {
      for (const effect of tr.effects) {
        if (!effect.is(setStep)) continue;
        const line = effect.value;
        if (line === null || line > tr.state.doc.lines) return K.Decoration.none;
        return K.Decoration.set([STEP_LINE.range(tr.state.doc.line(line).from)]);
      }
      return tr.docChanged ? K.Decoration.none : value;
    },
    provide: (field) => K.EditorView.decorations.from(field),
  });

  const stepTheme = K.EditorView.baseTheme({
    '.cm-line.cm-step': { outline: '2px solid #2f5d8a', outlineOffset: '-2px', background: '#dbe7f3' },
  });

  const edited = K.EditorView.updateListener.of((update) => {
    if (update.docChanged && pass !== null && !changedSince) {
      changedSince = true;
      render();
    }
  });

  const stepExtensions = () => [stepField, stepTheme, edited];

  function markLine(line) {
    const view = page.view;
    if (line === null || line > view.state.doc.lines) {
      view.dispatch({ effects: setStep.of(null) });
      return;
    }
    const from = view.state.doc.line(line).from;
    view.dispatch({ effects: [setStep.of(line), K.EditorView.scrollIntoView(from, { y: 'nearest' })] });
  }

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

  // #0 to #6 always; the others once the script has given them a value or
  // a name, or the statement just changed them.
  function renderVariables(variables, changed) {
    const table = element('table');
    for (const variable of variables) {
      const change = changed.get(variable.number);
      const set = variable.number <= 6 || variable.value !== 0 || variable.name !== 'empty';
      if (!set && change === undefined) continue;
      const row = table.insertRow();
      row.insertCell().textContent = '#' + variable.number;
      row.insertCell().textContent = variable.name;
      row.insertCell().textContent = String(variable.value);
      const was = row.insertCell();
      if (change !== undefined) {
        row.className = 'changed';
        was.textContent = 'was ' + change.was;
      }
    }
    $('stepVars').replaceChildren(table);
  }

  // ---- what the step bar says ----------------------------------------------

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

  // The engine keeps at most 1,000 bytes of a statement's lines, and 4 MiB
  // of a pass's.
  function reportText(step) {
    if (step.printed === undefined) return '(it printed nothing)';
    if (step.printed === '')
      return `(${count(step.printedLeftOut)} bytes, not kept: the page keeps the first 4 MiB of what a pass prints)`;
    const text = step.printed.replace(/\n$/, '');
    return step.printedLeftOut ? text + ` … (${count(step.printedLeftOut)} bytes more)` : text;
  }

  // What each variable the statement changed was before it.
  function changesOf(target) {
    const changed = new Map();
    if (target === 0) return changed;
    const before = stateAfter(target - 1);
    for (const change of pass.steps[target - 1].changed || []) {
      const was = before[change.number];
      changed.set(change.number, { was: change.name !== undefined && change.value === undefined ? was.name : was.value });
    }
    return changed;
  }

  function render() {
    const bar = $('stepAt');
    const idle = pass === null || pass.steps.length === 0 || changedSince;
    for (const control of [$('stepBack'), bar, $('stepForward')]) control.disabled = idle;
    $('stepReport').textContent = '';
    $('stepVars').replaceChildren();
    if (idle) {
      $('stepSay').textContent = pass === null || pass.steps.length === 0
        ? 'No pass yet to step through: flip the trigger, then step with F10 (forward) and F9 (back).'
        : 'The script has changed since the last pass: run it again to step through it.';
      bar.max = '0';
      bar.value = '0';
      return;
    }
    bar.max = String(pass.steps.length);
    bar.value = String(at);
    const changed = changesOf(at);
    if (at === 0) {
      $('stepSay').textContent = `Before the first of ${count(pass.steps.length)} statements the pass ran: ` +
        'step with F10 (forward) and F9 (back).';
    } else {
      const step = pass.steps[at - 1];
      $('stepSay').textContent = stepText(step);
      $('stepReport').textContent = reportText(step);
    }
    renderVariables(stateAfter(at), changed);
  }

  function goTo(target) {
    if (pass === null || changedSince) return;
    at = Math.max(0, Math.min(pass.steps.length, target));
    render();
    markLine(at === 0 ? null : pass.steps[at - 1].line);
  }

  // The pass the run just made, or null; stepping starts before its first
  // statement.
  function showSteps(made) {
    pass = made;
    at = 0;
    changedSince = false;
    state = made === null ? [] : made.before.map((variable) => ({ ...variable }));
    stateAt = 0;
    render();
    markLine(null);
  }

  $('stepBack').addEventListener('click', () => goTo(at - 1));
  $('stepForward').addEventListener('click', () => goTo(at + 1));
  $('stepAt').addEventListener('input', (event) => goTo(Number(event.target.value)));
  // Anywhere on the page, the editor too, as a debugger steps.
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== 'F9' && event.key !== 'F10') return;
    event.preventDefault();
    goTo(at + (event.key === 'F10' ? 1 : -1));
  });

  return { stepExtensions, showSteps };
}

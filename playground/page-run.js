// The buttons that run the helper: flip the trigger, space, a hold of
// #0 = 2, and start again. Each is an action, run one after another; the
// helper stays between actions, and what it did is shown after each.
function makePageRun(page) {
  'use strict';
  const { $, count, vostrel } = page;
  const HOLD_LIMIT = 1000;
  // A run gives the page back its tab this often.
  const SLICE_MS = 50;

  let session = null;
  let lastPass = null;  // of the last action that ran one
  let busy = Promise.resolve();
  let answered = [];  // what the game did with the command files of the last action

  function stoppedMessage(pass) {
    const after = 'A pass was stopped after ' + count(vostrel.statementLimit) + ' statements: ';
    if (pass.stoppedBy === 'loop')
      return after + 'it never reaches the end of the script (a goto that jumps back with nothing to leave the loop). ' +
        'Beside the game the helper would stay in that pass for ever.';
    return after + 'the script is longer than that, with no loop in it. Beside the game the helper would run it to its end; ' +
      'the playground runs no more than ' + count(vostrel.statementLimit) + ' statements a pass.';
  }

  function renderAnswers() {
    const shown = answered.slice(-50).map((line) =>
      line.name !== undefined ? `the game set ${line.name} to ${line.value}` : `the game would run ${line.command}`);
    if (answered.length > 50) shown.unshift(`(${count(answered.length - 50)} lines before these)`);
    $('gameSaid').textContent = shown.join('\n');
  }

  function showResult(status) {
    page.setResult(session.result());
    page.showMarks(lastPass !== null ? page.marksOf(lastPass, page.lineCount()) : []);
    page.passToStep(lastPass);
    if (status === 'waiting')
      page.say('The helper waits for the game: the console log has no listing line for ' + session.waitingFor +
          ', so the refresh cannot finish. Give it a value under The game.');
    else if (lastPass !== null && lastPass.stopped) page.say(stoppedMessage(lastPass));
    else if (status === 'ended') page.say('The helper has ended. Start again for a fresh one.');
    else page.say('');
    page.renderOutput();
    renderAnswers();
  }

  // A run that went wrong (the engine itself stopped, say out of memory)
  // leaves the page as it was, and the next action starts a fresh helper.
  function failed(error) {
    session = null;
    $('stop').hidden = true;
    page.say('The helper stopped with an error (' + String((error && error.message) || error) +
        '). The next action starts a fresh helper.');
  }

  async function ensureSession() {
    if (session !== null) return;
    page.clearConsole();
    session = await vostrel.start({ script: page.scriptBytes(), log: page.logBytes() });
    page.keepConsole(session.takeConsole());
  }

  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

  // The game executes what the pass wrote, when it answers.
  function answer(log) {
    if (!$('answers').checked) return log;
    const commands = session.commandFile();
    if (commands === null) return log;
    const done = page.game.answer(log, commands);
    answered.push(...done.lines);
    if (answered.length > 1000) answered = answered.slice(-1000);
    return done.log;
  }

  // Cycles in order, each {trigger, key}: the game lists joyadvanced with
  // the trigger's value (when given) before the cycle. Stops early when the
  // helper waits, has ended, or had a pass stopped (the next one would be
  // stopped too). Only the last pass is kept, so a long hold costs no more
  // than its passes do; the tab is given back every SLICE_MS.
  let stopAsked = false;
  async function cycles(steps) {
    let status = 'running';
    let log = page.logBytes();
    let since = performance.now();
    let done = 0;
    stopAsked = false;
    for (const { trigger, key } of steps) {
      if (stopAsked) {
        page.notice = `Stopped after ${count(done)} of ${count(steps.length)} cycles.`;
        break;
      }
      done += 1;
      if (trigger !== undefined) log = page.game.withValue(log, page.FIXED[0], trigger);
      session.setLog(log);
      session.clearTrace();
      status = session.cycle(key);
      page.keepConsole(session.takeConsole());
      const pass = session.lastPass();
      if (pass !== null) {
        lastPass = pass;
        log = answer(log);
      }
      if (status !== 'running' || (pass !== null && pass.stopped)) break;
      if (performance.now() - since > SLICE_MS) {
        page.setLog(log);
        $('stop').hidden = false;
        await pause();
        since = performance.now();
      }
    }
    $('stop').hidden = true;
    page.setLog(log);
    return status;
  }

  // Stop: the cycles still to run are not run.
  function stop() {
    stopAsked = true;
  }

  // Tests wait for an action to be over by this count.
  let actions = 0;
  const actionDone = () => {
    actions += 1;
    document.body.dataset.actions = String(actions);
  };

  function act(action) {
    busy = busy.then(async () => {
      page.notice = '';
      answered = [];
      try {
        await ensureSession();
        session.setScript(page.scriptBytes());
        lastPass = null;
        showResult(await action());
      } catch (error) {
        failed(error);
      }
      actionDone();
    });
    return busy;
  }

  function flip() {
    const value = page.game.valueIn(page.logBytes(), page.FIXED[0]) || 1;
    return cycles([{ trigger: 0 }, { trigger: value }]);
  }

  function space() {
    return cycles([{ key: 0x20 }, {}]);
  }

  function hold() {
    const field = $('holdCycles');
    const asked = Number(field.value);
    const held = Math.max(1, Math.min(HOLD_LIMIT, Number.isFinite(asked) ? Math.trunc(asked) : 1));
    if (held !== asked) {
      page.notice = `Held for ${count(held)} cycles: the page runs from 1 to ${count(HOLD_LIMIT)} at a time.`;
      field.value = held;
    }
    return cycles(Array.from({ length: held }, () => ({ trigger: 2 })));
  }

  function restart() {
    session = null;
    lastPass = null;
    page.showMarks([]);
    page.passToStep(null);
    answered = [];
    busy = busy.then(async () => {
      try {
        await ensureSession();
        showResult(session.ended ? 'ended' : 'running');
      } catch (error) {
        failed(error);
      }
      actionDone();
    });
    return busy;
  }

  return { act, flip, space, hold, restart, stop };
}

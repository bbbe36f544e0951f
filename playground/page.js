// The playground page: the script with its colours, findings and the marks
// of the last pass; the game's side; and what the helper printed and wrote.
// Everything the helper does goes through window.vostrel.
(function () {
  'use strict';
  const START_EXAMPLE = 'demo.vsq';

  const wasmBytes = Uint8Array.from(atob(VOSTREL_WASM), (c) => c.charCodeAt(0));
  const vostrel = makeVostrel(VostrelEngine, wasmBytes);
  window.vostrel = vostrel;
  const highlighter = makeHighlighter(VOSTREL_GRAMMAR);
  // A mark at the start of a script or a file is part of what it holds.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

  const $ = (id) => document.getElementById(id);
  const editor = $('script');
  const view = $('view');
  const gutter = $('gutter');
  const logBox = $('log');

  let session = null;
  let result = null;
  let lastPass = null;  // of the last action that ran one
  let marks = [];
  let findings = [];
  let outTab = 'console';
  let busy = Promise.resolve();

  // ---- the game's side: the console log and the fields over it ----------
  // What the fields show of the log is what the helper's own scan finds in
  // it (game, from vostrel.listings()); the page only lays the lines out.

  let game = null;
  let FIXED = [];

  // The console variables besides #0 to #6 that the log lists, by the first
  // word of each line the helper would read as a listing.
  function extrasIn(log) {
    const extras = [];
    for (const found of log.matchAll(/^\uFEFF?([^\s:]+)\s*:/gm)) {
      const name = found[1];
      if (FIXED.includes(name) || extras.some((e) => e.name === name)) continue;
      const value = game.valueIn(log, name);
      if (value !== null) extras.push({ name, value });
    }
    return extras;
  }

  function defaultLog() {
    return FIXED.map((name) => game.line(name, 0)).join('');
  }

  function renderFields() {
    if (game === null) return;
    const log = logBox.value;
    $('fixed').innerHTML = '';
    FIXED.forEach((name, n) => {
      const row = $('fixed').insertRow();
      row.insertCell().textContent = '#' + n;
      const label = row.insertCell();
      label.className = 'name-cell';
      label.textContent = name;
      const input = document.createElement('input');
      input.type = 'number';
      input.id = 'var' + n;
      const value = game.valueIn(log, name);
      input.value = value === null ? '' : value;
      input.placeholder = 'not listed';
      input.addEventListener('input', () => setLog(game.withValue(logBox.value, name, Number(input.value) | 0), false));
      row.insertCell().appendChild(input);
    });
    $('extra').innerHTML = '';
    for (const extra of extrasIn(log)) addExtraRow(extra.name, extra.value);
  }

  function addExtraRow(name, value) {
    const row = $('extra').insertRow();
    row.insertCell().textContent = 'read';
    const nameInput = document.createElement('input');
    nameInput.className = 'name';
    nameInput.value = name;
    const valueInput = document.createElement('input');
    valueInput.type = 'number';
    valueInput.value = value;
    let current = name;
    const update = () => {
      let log = logBox.value;
      if (current !== '' && nameInput.value !== current) log = game.without(log, current);
      current = nameInput.value.trim();
      if (current !== '') log = game.withValue(log, current, Number(valueInput.value) | 0);
      setLog(log, false);
    };
    nameInput.addEventListener('change', update);
    valueInput.addEventListener('input', update);
    row.insertCell().appendChild(nameInput);
    row.insertCell().appendChild(valueInput);
  }

  function setLog(log, refreshFields = true) {
    logBox.value = log;
    if (refreshFields) renderFields();
  }

  // ---- the script: colours, findings, marks -----------------------------

  function kindOf(scopes) {
    for (let k = scopes.length - 1; k > 0; k -= 1) {
      const scope = scopes[k];
      if (scope.startsWith('comment')) return 't-comment';
      if (scope.startsWith('invalid.illegal.statement')) return 't-unknown';
      if (scope.startsWith('invalid')) return 't-mistake';
      if (scope.startsWith('keyword.operator')) return '';
      if (scope.startsWith('keyword')) return 't-statement';
      if (scope.startsWith('variable') || scope.startsWith('support.variable')) return 't-variable';
      if (scope.startsWith('entity.name.label') || scope.startsWith('punctuation.definition.label')) return 't-label';
      if (scope.startsWith('constant.numeric')) return 't-number';
    }
    return '';
  }

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function renderScript() {
    const lines = editor.value.split(/\r\n|\r|\n/);
    const rows = document.createDocumentFragment();
    const numbers = document.createDocumentFragment();
    lines.forEach((line, k) => {
      const mark = marks[k + 1] || '';
      const row = element('div', 'row ' + mark);
      const text = element('span', 'text');
      for (const token of highlighter.tokenizeLine(line)) text.appendChild(element('span', kindOf(token.scopes), token.text));
      row.appendChild(text);
      const here = findings.filter((f) => f.line === k + 1);
      if (here.length > 0) {
        const worst = ['error', 'warning', 'note'].find((s) => here.some((f) => f.severity === s));
        row.appendChild(element('div', 'finding ' + worst, here.map((f) => f.severity + ': ' + f.message).join('  \u00b7  ')));
      }
      rows.appendChild(row);
      numbers.appendChild(element('div', mark, String(k + 1)));
    });
    view.replaceChildren(rows);
    gutter.replaceChildren(numbers);
    syncScroll();
    const errors = findings.filter((f) => f.severity === 'error').length;
    const warnings = findings.filter((f) => f.severity === 'warning').length;
    const counted = (count, word) => count + ' ' + word + (count === 1 ? '' : 's');
    $('summary').textContent = 'vostrel-check: ' + counted(errors, 'error') + ', ' + counted(warnings, 'warning');
  }

  function syncScroll() {
    view.scrollTop = editor.scrollTop;
    view.scrollLeft = editor.scrollLeft;
    gutter.scrollTop = editor.scrollTop;
  }

  let checking = null;
  function scriptChanged() {
    marks = [];
    renderScript();
    clearTimeout(checking);
    checking = setTimeout(async () => {
      findings = await vostrel.check(editor.value);
      renderScript();
    }, 120);
  }

  // The last line of the piece that ends just before `place`; the script's
  // last line when the place is its end.
  function lineBefore(place, lastLine) {
    if (place === null) return lastLine;
    return place.piece > 1 ? place.line : place.line - 1;
  }

  // Line marks of one pass: ran wins over skipped, skipped over jumped.
  function marksOf(pass, lastLine) {
    const rank = { jumped: 1, skipped: 2, ran: 3 };
    const marked = [];
    const mark = (line, kind) => {
      if (line >= 1 && line <= lastLine && (rank[kind] || 0) > (rank[marked[line]] || 0)) marked[line] = kind;
    };
    for (const step of pass.steps) {
      mark(step.line, 'ran');
      if (step.way === 'toElse' || step.way === 'toEndif' || step.way === 'toEnd') {
        const end = lineBefore(step.to, lastLine);
        for (let line = step.line + 1; line < end; line += 1) mark(line, 'skipped');
        if (step.way === 'toEnd') mark(end, 'skipped');
        else mark(end, 'ran');
      } else if (step.way === 'jumped') {
        const label = lineBefore(step.to, lastLine);
        for (let line = step.line + 1; line < label; line += 1) mark(line, 'jumped');
        mark(label, 'ran');
      }
    }
    return marked;
  }

  // ---- what the helper shows and writes ---------------------------------

  function outputTabs() {
    const tabs = [{ id: 'console', title: 'Console' }, { id: 'command', title: 'writescript.cfg' }];
    // Every pass runs its open lines again, and each registers the file
    // anew: one tab a file.
    if (result)
      for (const slot of result.slots)
        if (!tabs.some((tab) => tab.id === 'file:' + slot.name))
          tabs.push({ id: 'file:' + slot.name, title: 'slot ' + slot.slot + ': ' + slot.name });
    return tabs;
  }

  function renderOutput() {
    const tabs = outputTabs();
    if (!tabs.some((tab) => tab.id === outTab)) outTab = 'console';
    $('outTabs').replaceChildren(
      ...tabs.map((tab) => {
        const button = element('button', tab.id === outTab ? 'active' : '', tab.title);
        button.dataset.tab = tab.id;
        button.addEventListener('click', () => {
          outTab = tab.id;
          renderOutput();
        });
        return button;
      })
    );
    let bytes = null;
    if (result) {
      if (outTab === 'console') bytes = result.console;
      else if (outTab === 'command') bytes = result.commandFile;
      else bytes = result.files[outTab.slice(5)] || null;
    }
    const out = $('out');
    out.textContent = bytes === null ? (outTab === 'command' ? '(no pass has made it yet)' : '') : decoder.decode(bytes);
    if (outTab === 'console') out.scrollTop = out.scrollHeight;
    renderVariables();
  }

  function renderVariables() {
    const table = element('table');
    if (result) {
      for (const variable of result.variables) {
        const set = variable.number <= 6 || variable.value !== 0 || variable.name !== 'empty';
        if (!set) continue;
        const row = table.insertRow();
        row.insertCell().textContent = '#' + variable.number;
        row.insertCell().textContent = variable.name;
        row.insertCell().textContent = String(variable.value);
      }
    }
    $('vars').replaceChildren(table);
  }

  function say(text) {
    const box = $('message');
    box.textContent = text || '';
    box.classList.toggle('shown', Boolean(text));
  }

  function showResult(status) {
    result = session.result();
    const lastLine = editor.value.split(/\r\n|\r|\n/).length;
    marks = lastPass !== null ? marksOf(lastPass, lastLine) : [];
    const stopped = lastPass !== null && lastPass.stopped;
    if (status === 'waiting')
      say('The helper waits for the game: the console log has no listing line for ' + session.waitingFor +
          ', so the refresh cannot finish. Give it a value under The game.');
    else if (stopped)
      say('A pass was stopped after ' + vostrel.statementLimit.toLocaleString('en') +
          ' statements: it never reaches the end of the script (a goto that jumps back with nothing to leave the loop). ' +
          'Beside the game the helper would stay in that pass for ever.');
    else if (status === 'ended') say('The helper has ended. Start again for a fresh one.');
    else say('');
    renderScript();
    renderOutput();
  }

  // ---- the buttons ------------------------------------------------------

  async function ensureSession() {
    if (session === null) session = await vostrel.start({ script: editor.value, log: logBox.value });
  }

  // Cycles in order; stops early when the helper waits, has ended, or had a
  // pass stopped (the next one would be stopped too). Only the last pass is
  // kept, so a long hold costs no more than its passes do.
  function cycles(steps) {
    let status = 'running';
    for (const { log, key } of steps) {
      if (log !== undefined) session.setLog(log);
      session.clearTrace();
      status = session.cycle(key);
      const pass = session.lastPass();
      if (pass !== null) lastPass = pass;
      if (status !== 'running' || (pass !== null && pass.stopped)) break;
    }
    return status;
  }

  function act(action) {
    busy = busy.then(async () => {
      await ensureSession();
      session.setScript(editor.value);
      lastPass = null;
      showResult(action());
    });
    return busy;
  }

  function flip() {
    const log = logBox.value;
    const value = game.valueIn(log, FIXED[0]) || 1;
    const raised = game.withValue(log, FIXED[0], value);
    setLog(raised);
    return cycles([{ log: game.withValue(log, FIXED[0], 0) }, { log: raised }]);
  }

  function space() {
    return cycles([{ log: logBox.value, key: 0x20 }, {}]);
  }

  function hold() {
    const count = Math.max(1, Math.min(1000, Number($('holdCycles').value) | 0));
    const log = game.withValue(logBox.value, FIXED[0], 2);
    setLog(log);
    return cycles(Array.from({ length: count }, () => ({ log })));
  }

  function restart() {
    session = null;
    result = null;
    lastPass = null;
    marks = [];
    busy = busy.then(async () => {
      await ensureSession();
      showResult(session.ended ? 'ended' : 'running');
    });
    return busy;
  }

  // ---- the link ---------------------------------------------------------

  function toBase64Url(text) {
    let binary = '';
    for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return decoder.decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
  }

  function linkFragment() {
    return '#script=' + toBase64Url(editor.value) + '&log=' + toBase64Url(logBox.value);
  }

  function loadFragment() {
    const fields = new URLSearchParams(location.hash.slice(1));
    if (!fields.has('script')) return false;
    try {
      editor.value = fromBase64Url(fields.get('script'));
      setLog(fields.has('log') ? fromBase64Url(fields.get('log')) : defaultLog());
    } catch (error) {
      say('This link holds no script the page can read.');
      return false;
    }
    return true;
  }

  async function share() {
    history.replaceState(null, '', linkFragment());
    try {
      await navigator.clipboard.writeText(location.href);
      $('shared').textContent = 'link copied';
    } catch (error) {
      $('shared').textContent = 'the link is in the address bar';
    }
  }

  function loadExample(name) {
    editor.value = VOSTREL_EXAMPLES[name];
    scriptChanged();
    restart();
  }

  // ---- start ------------------------------------------------------------

  for (const name of Object.keys(VOSTREL_EXAMPLES)) $('examples').appendChild(element('option', '', name));
  $('examples').addEventListener('change', (event) => event.target.value && loadExample(event.target.value));
  editor.addEventListener('input', scriptChanged);
  editor.addEventListener('scroll', syncScroll);
  logBox.addEventListener('input', renderFields);
  $('addVariable').addEventListener('click', () => addExtraRow('', 0));
  $('flip').addEventListener('click', () => act(flip));
  $('space').addEventListener('click', () => act(space));
  $('hold').addEventListener('click', () => act(hold));
  $('restart').addEventListener('click', restart);
  $('share').addEventListener('click', share);
  for (const button of $('gameTabs').querySelectorAll('button'))
    button.addEventListener('click', () => {
      for (const other of $('gameTabs').querySelectorAll('button')) other.classList.toggle('active', other === button);
      $('fields').classList.toggle('hidden', button.dataset.view !== 'fields');
      $('logtext').classList.toggle('hidden', button.dataset.view !== 'logtext');
      if (button.dataset.view === 'fields') renderFields();
    });
  window.addEventListener('hashchange', () => loadFragment() && (scriptChanged(), restart()));

  vostrel.listings().then((listings) => {
    game = listings;
    FIXED = game.names;
    if (!loadFragment()) {
      editor.value = VOSTREL_EXAMPLES[START_EXAMPLE] || '';
      setLog(defaultLog());
    }
    scriptChanged();
    return restart();
  }).then(() => {
    document.body.dataset.ready = 'yes';
  });
})();

// The playground page: the script with its colours, findings and the marks
// of the last pass; the game's side; and what the helper printed and wrote.
// Everything the helper does goes through window.vostrel. The script and
// the log are bytes: the boxes show them through makeByteText, so that
// what runs is what was typed, pasted or linked, byte for byte.
//
// Each concern is a file of its own (page-editor.js, page-server.js,
// page-findings.js, page-script.js, page-game.js, page-output.js,
// page-run.js, page-link.js, page-steps.js),
// made on the one object `page` below: it holds what they share, and each
// adds its functions to it, so that one calls another as page.name() and
// finds it whatever the order they were made in.
(function () {
  'use strict';
  const START_EXAMPLE = 'demo.vsq';

  const wasmBytes = Uint8Array.from(atob(VOSTREL_WASM), (c) => c.charCodeAt(0));
  const vostrel = makeVostrel(VostrelEngine, wasmBytes);
  window.vostrel = vostrel;
  const $ = (id) => document.getElementById(id);
  const logBox = $('log');

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  const page = {
    $, element, logBox, vostrel,
    count: (n) => n.toLocaleString('en'),
    highlighter: makeHighlighter(VOSTREL_GRAMMAR),
    byteText: makeByteText(),
    // A mark at the start of a file is part of what it holds.
    decoder: new TextDecoder('utf-8', { ignoreBOM: true }),
    // Counts the edits; the tests wait for the findings of the last.
    scriptVersion: 0,
    // Told beside the run's own message until the next action.
    notice: '',
    // The game's side (vostrel.listings()) and the names of #0 to #6, once made.
    game: null,
    FIXED: [],
  };

  let said = '';
  page.tell = function tell() {
    const text = [page.notice, said].filter(Boolean).join(' ');
    const box = $('message');
    box.textContent = text;
    box.classList.toggle('shown', text !== '');
  };

  page.say = function say(text) {
    said = text || '';
    page.tell();
  };

  // The editor is made last: it takes the server's extensions and calls
  // back into the script's and the findings' functions.
  for (const make of [makePageGame, makePageServer, makePageFindings, makePageWrites, makePageScript, makePageOutput, makePageRun, makePageSteps, makePageLink, makePageEditor])
    Object.assign(page, make(page));

  function loadExample(name) {
    page.setScript(VOSTREL_EXAMPLES[name]);
    $('examples').value = name;
    page.restart();
  }

  function showAnswering() {
    $('answersSay').textContent = $('answers').checked
      ? 'On: after each pass the game executes writescript.cfg; a line "NAME VALUE" for a console variable it lists sets it.'
      : 'Off: writescript.cfg is left unexecuted; the console variables change only as you set them.';
  }

  // ---- start ------------------------------------------------------------

  for (const name of Object.keys(VOSTREL_EXAMPLES)) $('examples').appendChild(element('option', '', name));
  $('examples').addEventListener('change', (event) => event.target.value && loadExample(event.target.value));
  $('findings').addEventListener('click', (event) => {
    const item = event.target.closest('[data-line]');
    if (item) page.goToLine(Number(item.dataset.line));
  });
  logBox.addEventListener('input', () => {
    page.showControls(logBox);
    page.renderFields();
  });
  logBox.addEventListener('paste', (event) => page.insertKeepingBytes(event, event.clipboardData));
  logBox.addEventListener('drop', (event) => page.insertKeepingBytes(event, event.dataTransfer));
  $('addVariable').addEventListener('click', () => page.addExtraRow('', 0));
  $('flip').addEventListener('click', () => page.act(page.flip));
  $('space').addEventListener('click', () => page.act(page.space));
  $('hold').addEventListener('click', () => page.act(page.hold));
  $('restart').addEventListener('click', page.restart);
  $('stop').addEventListener('click', page.stop);
  $('share').addEventListener('click', page.share);
  $('answers').addEventListener('change', showAnswering);
  for (const button of $('gameTabs').querySelectorAll('button'))
    button.addEventListener('click', () => {
      for (const other of $('gameTabs').querySelectorAll('button')) other.classList.toggle('active', other === button);
      $('fields').classList.toggle('hidden', button.dataset.view !== 'fields');
      $('logtext').classList.toggle('hidden', button.dataset.view !== 'logtext');
      if (button.dataset.view === 'fields') page.renderFields();
    });
  window.addEventListener('hashchange', async () => (await page.loadFragment()) && page.restart());
  showAnswering();

  // For tests and the curious: the script as the editor holds it, and the
  // findings it shows.
  window.vostrelPage = Object.freeze({
    script: () => page.scriptText(),
    caret: () => page.caret(),
    setScript: (text) => page.setScript(String(text)),
    findings: () => page.findings(),
    // Whether the findings shown are those of the script as it stands.
    checked: () => document.body.dataset.checked === String(page.scriptVersion),
  });

  Promise.all([vostrel.listings(), page.startServer()]).then(async ([listings]) => {
    page.game = listings;
    page.FIXED = listings.names;
    if (!(await page.loadFragment())) {
      page.setScript(VOSTREL_EXAMPLES[START_EXAMPLE] || '');
      $('examples').value = START_EXAMPLE in VOSTREL_EXAMPLES ? START_EXAMPLE : '';
      page.setLog(page.defaultLog());
    }
    return page.restart();
  }).then(() => {
    document.body.dataset.ready = 'yes';
  });
})();

// The playground page: the script with its colours, findings and the marks
// of the last pass; the game's side; and what the helper printed and wrote.
// Everything the helper does goes through window.vostrel. The script and
// the log are bytes: the boxes show them through makeByteText, so that
// what runs is what was typed, pasted or linked, byte for byte.
(function () {
  'use strict';
  const START_EXAMPLE = 'demo.vsq';
  const CONSOLE_LINES = 5000;
  const HOLD_LIMIT = 1000;
  const LISTED_FINDINGS = 200;
  // Chromium opens a link of up to 2 MB.
  const LINK_LIMIT = 2 * 1024 * 1024;
  // A run gives the page back its tab this often.
  const SLICE_MS = 50;
  // The browser's own text box needs about a second to lay out 100,000
  // lines: a script much larger would freeze the tab for many seconds.
  const SCRIPT_BOUNDS = { lines: 200000, characters: 4000000 };

  const wasmBytes = Uint8Array.from(atob(VOSTREL_WASM), (c) => c.charCodeAt(0));
  const vostrel = makeVostrel(VostrelEngine, wasmBytes);
  window.vostrel = vostrel;
  const highlighter = makeHighlighter(VOSTREL_GRAMMAR);
  const byteText = makeByteText();
  // A mark at the start of a file is part of what it holds.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

  const $ = (id) => document.getElementById(id);
  const editor = $('script');
  const logBox = $('log');

  let session = null;
  let lastPass = null;  // of the last action that ran one
  let marks = [];
  let outTab = 'console';
  let busy = Promise.resolve();
  let notice = '';  // told beside the run's own message until the next action
  let answered = [];  // what the game did with the command files of the last action

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  const count = (n) => n.toLocaleString('en');

  // ---- the game's side: the console log and the fields over it ----------
  // What the fields show of the log is what the helper's own scan finds in
  // it (game, from vostrel.listings()); the page only lays the lines out.

  let game = null;
  let FIXED = [];

  const logBytes = () => byteText.toBytes(logBox.value);

  // The console variables besides #0 to #6 that the log lists, by the first
  // word of each line the helper would read as a listing.
  function extrasIn(bytes) {
    const extras = [];
    for (const found of logBox.value.matchAll(/^\uFEFF?([^\s:]+)\s*:/gm)) {
      const name = found[1];
      if (FIXED.includes(name) || extras.some((e) => e.name === name)) continue;
      const value = game.valueIn(bytes, name);
      if (value !== null) extras.push({ name, value });
    }
    return extras;
  }

  function defaultLog() {
    return new TextEncoder().encode(FIXED.map((name) => game.line(name, 0)).join(''));
  }

  // A value the game can list: a whole number within 32 bits, or null.
  function wholeValue(input) {
    const text = input.value.trim();
    if (!/^[+-]?\d+$/.test(text)) return null;
    const value = Number(text);
    return value >= -2147483648 && value <= 2147483647 ? value : null;
  }

  function valueInput(name, value, changed) {
    const input = element('input');
    input.type = 'number';
    input.value = value === null ? '' : value;
    input.placeholder = 'not listed';
    input.addEventListener('input', () => {
      const whole = wholeValue(input);
      const refused = whole === null && input.value.trim() !== '';
      input.classList.toggle('invalid', refused);
      input.title = refused ? 'a whole number from -2147483648 to 2147483647' : '';
      if (refused) {
        notice = `${name || 'The value'}: ${input.value || 'this'} is not a whole number from -2147483648 to 2147483647, ` +
          'which is all a console variable can list; the log keeps what it had.';
        tell();
      } else if (whole !== null) {
        changed(whole);
      }
    });
    return input;
  }

  function renderFields() {
    if (game === null) return;
    const bytes = logBytes();
    $('fixed').replaceChildren();
    FIXED.forEach((name, n) => {
      const row = $('fixed').insertRow();
      row.insertCell().textContent = '#' + n;
      const label = row.insertCell();
      label.className = 'name-cell';
      label.textContent = name;
      const input = valueInput(name, game.valueIn(bytes, name), (value) => setLog(game.withValue(logBytes(), name, value), false));
      input.id = 'var' + n;
      row.insertCell().appendChild(input);
    });
    $('extra').replaceChildren();
    for (const extra of extrasIn(bytes)) addExtraRow(extra.name, extra.value);
  }

  function addExtraRow(name, value) {
    const row = $('extra').insertRow();
    row.insertCell().textContent = 'read';
    const nameInput = element('input', 'name');
    nameInput.value = name;
    nameInput.setAttribute('aria-label', 'Console variable');
    let current = name;
    let listed = value;
    const update = () => {
      let log = logBytes();
      if (current !== '' && nameInput.value.trim() !== current) log = game.without(log, current);
      current = nameInput.value.trim();
      if (current !== '') log = game.withValue(log, current, listed);
      setLog(log, false);
    };
    const valueField = valueInput(name, value, (whole) => {
      listed = whole;
      update();
    });
    nameInput.addEventListener('change', update);
    row.insertCell().appendChild(nameInput);
    row.insertCell().appendChild(valueField);
  }

  function setLog(bytes, refreshFields = true) {
    logBox.value = byteText.toText(bytes);
    if (refreshFields) renderFields();
  }

  // ---- the script: colours, findings, marks -----------------------------
  // Only the rows in view are made, so a long script costs a keystroke no
  // more than a short one.

  const view = { rows: $('rows'), numbers: $('numbers'), row: 32 };
  let lines = [''];
  let findings = [];
  let findingsAt = new Map();
  let tokenCache = new Map();

  const scriptBytes = () => byteText.toBytes(editor.value);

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

  const BYTE_MARKS = /([\u2400-\u241f\u2421]|[\udc80-\udcff])/u;

  // A token's text, with the characters that stand for bytes marked.
  function tokenElement(token) {
    const made = element('span', kindOf(token.scopes));
    if (!BYTE_MARKS.test(token.text)) {
      made.textContent = token.text;
      return made;
    }
    token.text.split(BYTE_MARKS).forEach((part, k) => {
      if (k % 2 === 0) {
        if (part !== '') made.appendChild(document.createTextNode(part));
      } else {
        const code = part.charCodeAt(0);
        const mark = element('span', 't-byte', code >= 0xdc00 ? '\ufffd' : part);
        mark.title = code >= 0xdc00 ? 'byte 0x' + (code - 0xdc00).toString(16).toUpperCase() + ', not UTF-8' : 'a control character';
        made.appendChild(mark);
      }
    });
    return made;
  }

  function tokens(line) {
    let made = tokenCache.get(line);
    if (made === undefined) {
      if (tokenCache.size > 5000) tokenCache = new Map();
      made = highlighter.tokenizeLine(line);
      tokenCache.set(line, made);
    }
    return made;
  }

  // A row's findings wrap at the editor's edge. Two lines of them fit
  // between its text and the next line's; the findings of the line that
  // holds the caret are shown whole, over the lines below, and so are the
  // rest when the caret goes to their line (the list below has them all).
  function findingElement(here, left, width) {
    const box = element('div', 'finding');
    box.style.left = left + 8 + 'px';
    box.style.width = width + 'px';
    here.forEach((finding, k) => {
      if (k > 0) box.appendChild(document.createTextNode('  \u00b7  '));
      box.appendChild(element('span', finding.severity, finding.severity + ': ' + finding.message));
    });
    return box;
  }

  function rowElement(k, left, width) {
    const mark = marks[k + 1] || '';
    const row = element('div', 'row' + (mark ? ' ' + mark : '') + (k + 1 === caretLine ? ' caret' : ''));
    row.style.top = k * view.row + 'px';
    row.dataset.line = k + 1;
    const text = element('span', 'text');
    for (const token of tokens(lines[k])) text.appendChild(tokenElement(token));
    row.appendChild(text);
    const here = findingsAt.get(k + 1);
    if (here !== undefined) row.appendChild(findingElement(here, left, width));
    return row;
  }

  function renderScript() {
    const top = editor.scrollTop;
    const left = editor.scrollLeft;
    const height = editor.clientHeight || 560;
    const width = Math.max(0, (editor.clientWidth || 400) - 16);
    const first = Math.max(0, Math.floor(top / view.row) - 4);
    const last = Math.min(lines.length, Math.ceil((top + height) / view.row) + 4);
    const rows = [];
    const numbers = [];
    for (let k = first; k < last; k += 1) {
      rows.push(rowElement(k, left, width));
      const number = element('div', marks[k + 1] || '', String(k + 1));
      number.style.top = k * view.row + 'px';
      numbers.push(number);
    }
    view.rows.replaceChildren(...rows);
    view.numbers.replaceChildren(...numbers);
    view.rows.style.width = editor.scrollWidth + 'px';
    view.rows.style.transform = `translate(${-left}px, ${-top}px)`;
    view.numbers.style.transform = `translateY(${-top}px)`;
  }

  // The line the caret is on, followed as it moves.
  let caretLine = 1;
  function lineOfCaret() {
    const text = editor.value;
    const end = editor.selectionStart;
    let line = 1;
    for (let at = text.indexOf('\n'); at !== -1 && at < end; at = text.indexOf('\n', at + 1)) line += 1;
    return line;
  }

  function followCaret() {
    if (findingsAt.size === 0) return;
    const line = lineOfCaret();
    if (line === caretLine) return;
    const shown = findingsAt.has(line) || findingsAt.has(caretLine);
    caretLine = line;
    if (shown) renderScript();
  }

  function renderFindings() {
    findingsAt = new Map();
    for (const finding of findings) {
      const here = findingsAt.get(finding.line);
      if (here === undefined) findingsAt.set(finding.line, [finding]);
      else here.push(finding);
    }
    let errors = 0;
    let warnings = 0;
    for (const finding of findings) {
      if (finding.severity === 'error') errors += 1;
      else if (finding.severity === 'warning') warnings += 1;
    }
    const counted = (n, word) => count(n) + ' ' + word + (n === 1 ? '' : 's');
    $('summary').textContent = 'vostrel-check: ' + counted(errors, 'error') + ', ' + counted(warnings, 'warning');
    const listed = findings.slice(0, LISTED_FINDINGS).map((finding) => {
      const item = element('div');
      item.dataset.line = finding.line;
      item.appendChild(element('span', 'muted', 'line ' + finding.line + ': '));
      item.appendChild(element('span', finding.severity, finding.severity + ': ' + finding.message));
      return item;
    });
    if (findings.length > LISTED_FINDINGS)
      listed.push(element('div', 'muted', `and ${count(findings.length - LISTED_FINDINGS)} more: vostrel-check lists them all`));
    $('findings').replaceChildren(...listed);
  }

  function goToLine(line) {
    let offset = 0;
    for (let k = 0; k < line - 1 && k < lines.length; k += 1) offset += lines[k].length + 1;
    editor.focus();
    editor.setSelectionRange(offset, offset);
    editor.scrollTop = Math.max(0, (line - 3) * view.row);
    renderScript();
  }

  // The checker runs once typing pauses, on the text of that moment; an
  // answer for text since changed is dropped.
  let checkTimer = null;
  let checkedVersion = 0;
  let scriptVersion = 0;
  function scheduleCheck() {
    clearTimeout(checkTimer);
    const delay = 150 + Math.min(1000, lines.length / 200);
    checkTimer = setTimeout(async () => {
      const version = scriptVersion;
      let found;
      try {
        found = await vostrel.check(scriptBytes());
      } catch (error) {
        found = [{ line: 0, severity: 'error', message: 'the checker stopped: ' + String(error && error.message) }];
      }
      if (version !== scriptVersion) return;
      checkedVersion = version;
      findings = found;
      renderFindings();
      caretLine = lineOfCaret();
      renderScript();
      document.body.dataset.checked = String(checkedVersion);
    }, delay);
  }

  // A box shows a control character by its picture, whether it came by
  // paste, drop or a program that set the box's text.
  const RAW_CONTROL = /[\u0000-\u0008\u000b-\u001f\u007f]/g;
  const pictureOf = (c) => String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0));
  const shownText = (text) => text.replace(/\r\n?/g, (end) => '\u240d' + (end.length === 2 ? '\n' : '')).replace(RAW_CONTROL, pictureOf);

  // Returns whether it changed the box's text.
  function showControls(box) {
    RAW_CONTROL.lastIndex = 0;
    if (!RAW_CONTROL.test(box.value)) return false;
    const { selectionStart, selectionEnd } = box;
    box.value = box.value.replace(RAW_CONTROL, pictureOf);
    box.setSelectionRange(selectionStart, selectionEnd);
    return true;
  }

  // Pasted or dropped text keeps its carriage returns, which the box
  // itself would turn into line feeds; a script too large for the page is
  // refused before the box takes it.
  function insertKeepingBytes(event, data) {
    const text = data && data.getData('text/plain');
    if (!text) return;
    const box = event.target;
    if (box === editor) {
      const refused = tooLarge(box.value.slice(0, box.selectionStart) + text + box.value.slice(box.selectionEnd));
      if (refused !== null) {
        event.preventDefault();
        notice = refused + ' The page keeps the script it had.';
        tell();
        return;
      }
    }
    if (!/[\r\u0000-\u0008\u000b-\u001f\u007f]/.test(text)) return;
    event.preventDefault();
    box.focus();
    const shown = shownText(text);
    if (!document.execCommand('insertText', false, shown)) {
      box.setRangeText(shown, box.selectionStart, box.selectionEnd, 'end');
      box.dispatchEvent(new Event('input'));
    }
  }

  // Why the script is too large for the page, or null. Its lines, when
  // the caller has them already.
  function tooLarge(text, split) {
    const bounds = `the playground takes scripts of up to ${count(SCRIPT_BOUNDS.lines)} lines and ` +
      `${count(SCRIPT_BOUNDS.characters)} characters (vostrel-check and the helper take any)`;
    if (text.length > SCRIPT_BOUNDS.characters) return `This script has ${count(text.length)} characters: ${bounds}.`;
    const lineCount = (split || text.split('\n')).length;
    if (lineCount > SCRIPT_BOUNDS.lines) return `This script has ${count(lineCount)} lines: ${bounds}.`;
    return null;
  }

  // The lines of the text after an edit, from those of the text before:
  // only the lines the edit touched are split again, so that a keystroke
  // in a long script does not split all of it.
  function editedLines(before, beforeLines, after) {
    const shorter = Math.min(before.length, after.length);
    // A block at a time while they agree (the strings compare it at once),
    // then character by character.
    const BLOCK = 2048;
    const endOf = (text, same, size) => text.slice(text.length - same - size, text.length - same);
    let start = 0;
    while (start + BLOCK <= shorter && before.slice(start, start + BLOCK) === after.slice(start, start + BLOCK)) start += BLOCK;
    while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start += 1;
    let same = 0;
    while (same + BLOCK <= shorter - start && endOf(before, same, BLOCK) === endOf(after, same, BLOCK)) same += BLOCK;
    while (same < shorter - start && before.charCodeAt(before.length - 1 - same) === after.charCodeAt(after.length - 1 - same))
      same += 1;
    // A line holds the offsets from its start to its line feed.
    let first = 0;
    let firstAt = 0;
    while (first < beforeLines.length - 1 && firstAt + beforeLines[first].length < start) {
      firstAt += beforeLines[first].length + 1;
      first += 1;
    }
    let last = first;
    let lastAt = firstAt;
    while (last < beforeLines.length - 1 && lastAt + beforeLines[last].length < before.length - same) {
      lastAt += beforeLines[last].length + 1;
      last += 1;
    }
    const touchedEnd = lastAt + beforeLines[last].length + after.length - before.length;
    const touched = after.slice(firstAt, touchedEnd).split('\n');
    return beforeLines.slice(0, first).concat(touched, beforeLines.slice(last + 1));
  }

  let acceptedScript = '';
  function scriptChanged() {
    const split = editor.value.length > SCRIPT_BOUNDS.characters ? null : editedLines(acceptedScript, lines, editor.value);
    const refused = tooLarge(editor.value, split);
    if (refused !== null) {
      editor.value = acceptedScript;
      notice = refused + ' The page keeps the script it had.';
      tell();
      return;
    }
    lines = showControls(editor) ? editor.value.split('\n') : split;
    acceptedScript = editor.value;
    scriptVersion += 1;
    marks = [];
    const example = $('examples').value;
    if (example !== '' && editor.value !== VOSTREL_EXAMPLES[example]) $('examples').value = '';
    renderScript();
    scheduleCheck();
  }

  // Tab indents; Esc, then Tab, leaves the editor as Tab leaves any field.
  let tabLeaves = false;
  function editorKey(event) {
    if (event.key === 'Escape') {
      tabLeaves = true;
      return;
    }
    if (event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && !tabLeaves) {
      event.preventDefault();
      if (!document.execCommand('insertText', false, '\t')) {
        editor.setRangeText('\t', editor.selectionStart, editor.selectionEnd, 'end');
        scriptChanged();
      }
    }
    tabLeaves = false;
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
      if (line >= 1 && line <= lastLine && rank[kind] > (rank[marked[line]] || 0)) marked[line] = kind;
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

  // The console as the page keeps it: its last CONSOLE_LINES lines.
  const consoleKept = { bytes: new Uint8Array(0), dropped: 0 };

  // Where the last `max` lines of the bytes begin, and how many lines come
  // before them.
  function lastLinesStart(bytes, max) {
    let seen = 0;
    let at = bytes.length;
    if (at > 0 && bytes[at - 1] === 0x0a) at -= 1;
    for (; at > 0; at -= 1) {
      if (bytes[at - 1] === 0x0a) {
        seen += 1;
        if (seen === max) break;
      }
    }
    if (at === 0) return { start: 0, dropped: 0 };
    let dropped = 0;
    for (let k = 0; k < at; k += 1) if (bytes[k] === 0x0a) dropped += 1;
    return { start: at, dropped };
  }

  function keepConsole(taken) {
    if (taken.length === 0) return;
    const joined = new Uint8Array(consoleKept.bytes.length + taken.length);
    joined.set(consoleKept.bytes, 0);
    joined.set(taken, consoleKept.bytes.length);
    const { start, dropped } = lastLinesStart(joined, CONSOLE_LINES);
    consoleKept.bytes = joined.subarray(start);
    consoleKept.dropped += dropped;
  }

  function outputTabs(result) {
    const tabs = [{ id: 'console', title: 'Console' }, { id: 'command', title: 'writescript.cfg' }];
    // Every pass runs its open lines again, and each registers the file
    // anew: one tab a file.
    if (result)
      for (const slot of result.slots)
        if (!tabs.some((tab) => tab.id === 'file:' + slot.name))
          tabs.push({ id: 'file:' + slot.name, title: 'slot ' + slot.slot + ': ' + slot.name });
    return tabs;
  }

  const CONTROL = /([\u0000-\u0008\u000b-\u001f\u007f])/;

  // The bytes as text, with each control character but tab and line feed
  // shown by its picture; the text itself keeps the character.
  function showBytes(box, bytes) {
    const text = decoder.decode(bytes);
    if (!CONTROL.test(text)) {
      box.textContent = text;
      return;
    }
    const parts = text.split(CONTROL).map((part, k) => {
      if (k % 2 === 0) return document.createTextNode(part);
      const code = part.charCodeAt(0);
      const mark = element('span', 'ctl', part);
      mark.dataset.picture = String.fromCharCode(code === 0x7f ? 0x2421 : 0x2400 + code);
      return mark;
    });
    box.replaceChildren(...parts);
  }

  let shownResult = null;
  function renderOutput() {
    const result = shownResult;
    const tabs = outputTabs(result);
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
    const out = $('out');
    let bytes = null;
    let dropped = 0;
    if (outTab === 'console') {
      bytes = consoleKept.bytes;
      dropped = consoleKept.dropped;
    } else if (result) {
      bytes = outTab === 'command' ? result.commandFile : result.files[outTab.slice(5)] || null;
      if (bytes !== null) {
        const { start, dropped: before } = lastLinesStart(bytes, CONSOLE_LINES);
        bytes = bytes.subarray(start);
        dropped = before;
      }
    }
    $('outNote').textContent = dropped === 0 ? '' :
      `Only the last ${count(CONSOLE_LINES)} lines are shown: the ${count(dropped)} before them are left out.`;
    if (bytes === null) out.textContent = outTab === 'command' ? '(no pass has made it yet)' : '';
    else showBytes(out, bytes);
    if (outTab === 'console') out.scrollTop = out.scrollHeight;
    renderVariables(result);
  }

  function renderVariables(result) {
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

  let said = '';
  function tell() {
    const text = [notice, said].filter(Boolean).join(' ');
    const box = $('message');
    box.textContent = text;
    box.classList.toggle('shown', text !== '');
  }

  function say(text) {
    said = text || '';
    tell();
  }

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
    shownResult = session.result();
    marks = lastPass !== null ? marksOf(lastPass, lines.length) : [];
    if (status === 'waiting')
      say('The helper waits for the game: the console log has no listing line for ' + session.waitingFor +
          ', so the refresh cannot finish. Give it a value under The game.');
    else if (lastPass !== null && lastPass.stopped) say(stoppedMessage(lastPass));
    else if (status === 'ended') say('The helper has ended. Start again for a fresh one.');
    else say('');
    renderScript();
    renderOutput();
    renderAnswers();
  }

  // A run that went wrong (the engine itself stopped, say out of memory)
  // leaves the page as it was, and the next action starts a fresh helper.
  function failed(error) {
    session = null;
    $('stop').hidden = true;
    say('The helper stopped with an error (' + String((error && error.message) || error) +
        '). The next action starts a fresh helper.');
  }

  // ---- the buttons ------------------------------------------------------

  async function ensureSession() {
    if (session !== null) return;
    consoleKept.bytes = new Uint8Array(0);
    consoleKept.dropped = 0;
    session = await vostrel.start({ script: scriptBytes(), log: logBytes() });
    keepConsole(session.takeConsole());
  }

  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

  // The game executes what the pass wrote, when it answers.
  function answer(log) {
    if (!$('answers').checked) return log;
    const commands = session.commandFile();
    if (commands === null) return log;
    const done = game.answer(log, commands);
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
    let log = logBytes();
    let since = performance.now();
    let done = 0;
    stopAsked = false;
    for (const { trigger, key } of steps) {
      if (stopAsked) {
        notice = `Stopped after ${count(done)} of ${count(steps.length)} cycles.`;
        break;
      }
      done += 1;
      if (trigger !== undefined) log = game.withValue(log, FIXED[0], trigger);
      session.setLog(log);
      session.clearTrace();
      status = session.cycle(key);
      keepConsole(session.takeConsole());
      const pass = session.lastPass();
      if (pass !== null) {
        lastPass = pass;
        log = answer(log);
      }
      if (status !== 'running' || (pass !== null && pass.stopped)) break;
      if (performance.now() - since > SLICE_MS) {
        setLog(log);
        $('stop').hidden = false;
        await pause();
        since = performance.now();
      }
    }
    $('stop').hidden = true;
    setLog(log);
    return status;
  }

  // Tests wait for an action to be over by this count.
  let actions = 0;
  const actionDone = () => {
    actions += 1;
    document.body.dataset.actions = String(actions);
  };

  function act(action) {
    busy = busy.then(async () => {
      notice = '';
      answered = [];
      try {
        await ensureSession();
        session.setScript(scriptBytes());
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
    const value = game.valueIn(logBytes(), FIXED[0]) || 1;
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
      notice = `Held for ${count(held)} cycles: the page runs from 1 to ${count(HOLD_LIMIT)} at a time.`;
      field.value = held;
    }
    return cycles(Array.from({ length: held }, () => ({ trigger: 2 })));
  }

  function restart() {
    session = null;
    lastPass = null;
    marks = [];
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

  // ---- the link ---------------------------------------------------------
  // #sum=S-L&script=...&log=...: the bytes in base64url, and first the
  // CRC-32 of each, so that a link cut short or mistyped is told, not run.

  const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
    return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
  }

  function toBase64Url(bytes) {
    let binary = '';
    for (let k = 0; k < bytes.length; k += 0x8000) binary += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The bytes, or null when the text is no base64url.
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  function linkFragment(script, log) {
    return '#sum=' + crc32(script) + '-' + crc32(log) + '&script=' + toBase64Url(script) + '&log=' + toBase64Url(log);
  }

  const NO_SCRIPT = 'This link holds no script the page can read: it may have been cut short or changed. ';

  // What the fragment holds: {script, log} (log null when it has none), or
  // {refused: why}, or null when there is no fragment at all.
  function readFragment(hash) {
    if (hash === '' || hash === '#') return null;
    const fields = new URLSearchParams(hash.slice(1));
    const script = fields.has('script') ? fromBase64Url(fields.get('script')) : null;
    const log = fields.has('log') ? fromBase64Url(fields.get('log')) : null;
    if (script === null || (fields.has('log') && log === null)) return { refused: NO_SCRIPT };
    if (fields.has('sum')) {
      if (fields.get('sum') !== crc32(script) + '-' + crc32(log || new Uint8Array(0))) return { refused: NO_SCRIPT };
      return { script, log };
    }
    return { script, log, note: 'This link was made by an earlier playground, which gave no way to tell a link cut short: check the script.' };
  }

  // Takes the link's script and log; a link that is not valid leaves the
  // page as it was and says so. Returns whether it took them.
  function loadFragment() {
    const read = readFragment(location.hash);
    if (read === null) return false;
    if (read.refused) {
      notice = read.refused + (shownResult === null ? 'The page shows its own start instead.' : 'The page keeps what it had.');
      tell();
      return false;
    }
    const script = byteText.toText(read.script);
    const refused = tooLarge(script);
    if (refused !== null) {
      notice = refused;
      tell();
      return false;
    }
    editor.value = script;
    setLog(read.log !== null ? read.log : defaultLog());
    $('examples').value = '';
    notice = read.note || '';
    return true;
  }

  async function share() {
    const fragment = linkFragment(scriptBytes(), logBytes());
    const link = location.href.replace(/#.*$/, '') + fragment;
    if (link.length > LINK_LIMIT) {
      $('shared').textContent = `too large for a link: it would be ${count(link.length)} characters, and a browser opens ` +
        `no more than ${count(LINK_LIMIT)}`;
      return;
    }
    history.replaceState(null, '', fragment);
    try {
      await navigator.clipboard.writeText(link);
      $('shared').textContent = 'link copied';
    } catch (error) {
      $('shared').textContent = 'the link is in the address bar';
    }
  }

  function loadExample(name) {
    editor.value = VOSTREL_EXAMPLES[name];
    $('examples').value = name;
    scriptChanged();
    restart();
  }

  function showAnswering() {
    $('answersSay').textContent = $('answers').checked
      ? 'On: after each pass the game executes writescript.cfg; a line "NAME VALUE" for a console variable it lists sets it.'
      : 'Off: writescript.cfg is left unexecuted; the console variables change only as you set them.';
  }

  // ---- start ------------------------------------------------------------

  view.row = parseFloat(getComputedStyle(editor).lineHeight) || 32;
  for (const name of Object.keys(VOSTREL_EXAMPLES)) $('examples').appendChild(element('option', '', name));
  $('examples').addEventListener('change', (event) => event.target.value && loadExample(event.target.value));
  editor.addEventListener('input', scriptChanged);
  editor.addEventListener('keydown', editorKey);
  editor.addEventListener('scroll', renderScript);
  document.addEventListener('selectionchange', () => document.activeElement === editor && followCaret());
  new ResizeObserver(() => renderScript()).observe(editor);
  $('findings').addEventListener('click', (event) => {
    const item = event.target.closest('[data-line]');
    if (item) goToLine(Number(item.dataset.line));
  });
  logBox.addEventListener('input', () => {
    showControls(logBox);
    renderFields();
  });
  for (const box of [editor, logBox]) {
    box.addEventListener('paste', (event) => insertKeepingBytes(event, event.clipboardData));
    box.addEventListener('drop', (event) => insertKeepingBytes(event, event.dataTransfer));
  }
  $('addVariable').addEventListener('click', () => addExtraRow('', 0));
  $('flip').addEventListener('click', () => act(flip));
  $('space').addEventListener('click', () => act(space));
  $('hold').addEventListener('click', () => act(hold));
  $('restart').addEventListener('click', restart);
  $('stop').addEventListener('click', () => (stopAsked = true));
  $('share').addEventListener('click', share);
  $('answers').addEventListener('change', showAnswering);
  for (const button of $('gameTabs').querySelectorAll('button'))
    button.addEventListener('click', () => {
      for (const other of $('gameTabs').querySelectorAll('button')) other.classList.toggle('active', other === button);
      $('fields').classList.toggle('hidden', button.dataset.view !== 'fields');
      $('logtext').classList.toggle('hidden', button.dataset.view !== 'logtext');
      if (button.dataset.view === 'fields') renderFields();
    });
  window.addEventListener('hashchange', () => loadFragment() && (scriptChanged(), restart()));
  showAnswering();

  vostrel.listings().then((listings) => {
    game = listings;
    FIXED = game.names;
    if (!loadFragment()) {
      editor.value = VOSTREL_EXAMPLES[START_EXAMPLE] || '';
      $('examples').value = START_EXAMPLE in VOSTREL_EXAMPLES ? START_EXAMPLE : '';
      setLog(defaultLog());
    }
    scriptChanged();
    return restart();
  }).then(() => {
    document.body.dataset.ready = 'yes';
  });
})();

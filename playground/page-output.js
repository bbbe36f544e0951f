// What the helper shows and writes: the console as the page keeps it,
// writescript.cfg, a tab for each file the script opened, and the
// variables after the pass. Each shows only its last lines, so that a long
// session costs the tab no more than a short one.
function makePageOutput(page) {
  'use strict';
  const { $, element, count, decoder } = page;
  const CONSOLE_LINES = 5000;
  let outTab = 'console';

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
  // The result the tabs show from now on, from a helper started afresh
  // or one that ran on.
  const setResult = (result) => {
    shownResult = result;
  };
  const hasResult = () => shownResult !== null;

  // A fresh helper's console starts empty.
  function clearConsole() {
    consoleKept.bytes = new Uint8Array(0);
    consoleKept.dropped = 0;
  }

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

  return { keepConsole, clearConsole, renderOutput, setResult, hasResult };
}

// The game's side of the page: the console log and the fields over it.
// What the fields show of the log is what the helper's own scan finds in
// it (page.game, from vostrel.listings()); the page only lays the lines out.
function makePageGame(page) {
  'use strict';
  const { $, element, byteText, logBox } = page;

  const logBytes = () => byteText.toBytes(logBox.value);

  // The console variables besides #0 to #6 that the log lists, by the first
  // word of each line the helper would read as a listing.
  function extrasIn(bytes) {
    const extras = [];
    for (const found of logBox.value.matchAll(/^\uFEFF?([^\s:]+)\s*:/gm)) {
      const name = found[1];
      if (page.FIXED.includes(name) || extras.some((e) => e.name === name)) continue;
      const value = page.game.valueIn(bytes, name);
      if (value !== null) extras.push({ name, value });
    }
    return extras;
  }

  function defaultLog() {
    return new TextEncoder().encode(page.FIXED.map((name) => page.game.line(name, 0)).join(''));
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
        page.notice = `${name || 'The value'}: ${input.value || 'this'} is not a whole number from -2147483648 to 2147483647, ` +
          'which is all a console variable can list; the log keeps what it had.';
        page.tell();
      } else if (whole !== null) {
        changed(whole);
      }
    });
    return input;
  }

  function renderFields() {
    if (page.game === null) return;
    const bytes = logBytes();
    $('fixed').replaceChildren();
    page.FIXED.forEach((name, n) => {
      const row = $('fixed').insertRow();
      row.insertCell().textContent = '#' + n;
      const label = row.insertCell();
      label.className = 'name-cell';
      label.textContent = name;
      const input = valueInput(name, page.game.valueIn(bytes, name), (value) => setLog(page.game.withValue(logBytes(), name, value), false));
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
      if (current !== '' && nameInput.value.trim() !== current) log = page.game.without(log, current);
      current = nameInput.value.trim();
      if (current !== '') log = page.game.withValue(log, current, listed);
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

  return { logBytes, defaultLog, renderFields, addExtraRow, setLog };
}

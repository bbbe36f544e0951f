// The script as typed, pasted or linked: kept as bytes, its control
// characters shown by their pictures, and refused when it is too large for
// the page.
function makePageScript(page) {
  'use strict';
  const { $, count, byteText } = page;
  // Past these the editor itself stays quick, but the page's runs and
  // links of the whole script would not: a script much larger would freeze
  // the tab for seconds at a time.
  const SCRIPT_BOUNDS = { lines: 200000, characters: 4000000 };

  const scriptBytes = () => byteText.toBytes(page.scriptText());

  // Text that comes in by paste or drop keeps its carriage returns (a CR
  // before a line feed too) and shows every control character by its
  // picture, as the box it lands in holds them.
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

  // The log's box is the browser's own: a paste or drop into it is shown
  // the same way.
  function insertKeepingBytes(event, data) {
    const text = data && data.getData('text/plain');
    if (!text || !/[\r\u0000-\u0008\u000b-\u001f\u007f]/.test(text)) return;
    event.preventDefault();
    const box = event.target;
    box.focus();
    const shown = shownText(text);
    if (!document.execCommand('insertText', false, shown)) {
      box.setRangeText(shown, box.selectionStart, box.selectionEnd, 'end');
      box.dispatchEvent(new Event('input'));
    }
  }

  function boundsText() {
    return `the playground takes scripts of up to ${count(SCRIPT_BOUNDS.lines)} lines and ` +
      `${count(SCRIPT_BOUNDS.characters)} characters (vostrel-check and the helper take any)`;
  }

  // Why a script of so many characters and lines is too large for the
  // page, or null.
  function tooLargeFor(characters, lines) {
    if (characters > SCRIPT_BOUNDS.characters) return `This script has ${count(characters)} characters: ${boundsText()}.`;
    if (lines > SCRIPT_BOUNDS.lines) return `This script has ${count(lines)} lines: ${boundsText()}.`;
    return null;
  }

  const tooLarge = (text) => tooLargeFor(text.length, text.split('\n').length);

  function refuse(why) {
    page.notice = why + ' The page keeps the script it had.';
    page.tell();
  }

  // After every edit (the editor drops the marks of the last pass itself).
  function scriptChanged() {
    page.scriptVersion += 1;
    const example = $('examples').value;
    if (example !== '' && !page.scriptIs(VOSTREL_EXAMPLES[example])) $('examples').value = '';
  }

  return { scriptBytes, shownText, showControls, insertKeepingBytes, tooLarge, tooLargeFor, refuse, scriptChanged };
}

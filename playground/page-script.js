// The script as typed, pasted or linked: kept as bytes, its control
// characters shown by their pictures, and refused when it is too large for
// the page.
function makePageScript(page) {
  'use strict';
  const { $, count, byteText } = page;
  // Past these the editor itself stays quick, but the page's runs and
  // links of the whole script would not: a script much larger would freeze
  // the tab for seconds at a time. The bytes are as many as the language
  // server in the page holds (it says how many once it runs), so that it
  // checks every script the page takes.
  const SCRIPT_BOUNDS = { lines: 200000, bytes: 4 << 20 };
  const holdBytes = (bytes) => {
    SCRIPT_BOUNDS.bytes = bytes;
  };

  // How many bytes the text stands for (bytetext.js): a picture or a lone
  // surrogate one, every other character its UTF-8.
  function byteLength(text) {
    let bytes = 0;
    for (let k = 0; k < text.length; k += 1) {
      const code = text.charCodeAt(k);
      if (code < 0x80) bytes += 1;
      else if (code < 0x800) bytes += 2;
      else if ((code >= 0x2400 && code < 0x2420) || code === 0x2421 || (code >= 0xdc80 && code <= 0xdcff)) bytes += 1;
      else if (code >= 0xd800 && code <= 0xdbff && isLowAt(text, k + 1)) {
        bytes += 4;
        k += 1;
      } else bytes += 3;
    }
    return bytes;
  }
  const isLowAt = (text, k) => k < text.length && text.charCodeAt(k) >= 0xdc00 && text.charCodeAt(k) <= 0xdfff;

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
      `${count(SCRIPT_BOUNDS.bytes)} bytes (vostrel-check and the helper take any)`;
  }

  // Why a script of so many bytes and lines is too large for the page, or
  // null.
  function tooLargeFor(bytes, lines) {
    if (bytes > SCRIPT_BOUNDS.bytes) return `This script has ${count(bytes)} bytes: ${boundsText()}.`;
    if (lines > SCRIPT_BOUNDS.lines) return `This script has ${count(lines)} lines: ${boundsText()}.`;
    return null;
  }

  const tooLarge = (text) => tooLargeFor(byteLength(text), text.split('\n').length);

  function refuse(why) {
    page.notice = why + ' The page keeps the script it had.';
    page.tell();
  }

  // After every edit (the editor drops the marks of the last pass itself).
  function scriptChanged() {
    page.scriptVersion += 1;
    page.stepsGone();
    const example = $('examples').value;
    if (example !== '' && !page.scriptIs(VOSTREL_EXAMPLES[example])) $('examples').value = '';
  }

  return { scriptBytes, shownText, showControls, insertKeepingBytes, byteLength, holdBytes, tooLarge, tooLargeFor, refuse, scriptChanged };
}

// The script as typed, pasted or linked: kept as bytes, its control
// characters shown by their pictures, and refused when it is too large for
// the page; an edit splits again only the lines it touched.
function makePageScript(page) {
  'use strict';
  const { $, count, byteText, editor } = page;
  // The browser's own text box needs about a second to lay out 100,000
  // lines: a script much larger would freeze the tab for many seconds.
  const SCRIPT_BOUNDS = { lines: 200000, characters: 4000000 };

  const scriptBytes = () => byteText.toBytes(editor.value);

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
        page.notice = refused + ' The page keeps the script it had.';
        page.tell();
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
    const split = editor.value.length > SCRIPT_BOUNDS.characters ? null : editedLines(acceptedScript, page.lines, editor.value);
    const refused = tooLarge(editor.value, split);
    if (refused !== null) {
      editor.value = acceptedScript;
      page.notice = refused + ' The page keeps the script it had.';
      page.tell();
      return;
    }
    page.lines = showControls(editor) ? editor.value.split('\n') : split;
    acceptedScript = editor.value;
    page.scriptVersion += 1;
    page.marks = [];
    const example = $('examples').value;
    if (example !== '' && editor.value !== VOSTREL_EXAMPLES[example]) $('examples').value = '';
    page.renderScript();
    page.scheduleCheck();
  }

  return { scriptBytes, showControls, insertKeepingBytes, tooLarge, scriptChanged };
}

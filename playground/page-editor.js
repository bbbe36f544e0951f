// The script's rows: its colours, the findings under their lines and the
// marks of the last pass, over the browser's own text box. Only the rows in
// view are made, so a long script costs a keystroke no more than a short
// one.
function makePageEditor(page) {
  'use strict';
  const { $, element, editor, highlighter } = page;

  // A row is as tall as a line of the text box, whatever the style makes it.
  const view = { rows: $('rows'), numbers: $('numbers'), row: parseFloat(getComputedStyle(editor).lineHeight) || 32 };
  let tokenCache = new Map();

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
    const mark = page.marks[k + 1] || '';
    const row = element('div', 'row' + (mark ? ' ' + mark : '') + (k + 1 === page.caretLine ? ' caret' : ''));
    row.style.top = k * view.row + 'px';
    row.dataset.line = k + 1;
    const text = element('span', 'text');
    for (const token of tokens(page.lines[k])) text.appendChild(tokenElement(token));
    row.appendChild(text);
    const here = page.findingsAt.get(k + 1);
    if (here !== undefined) row.appendChild(findingElement(here, left, width));
    return row;
  }

  function renderScript() {
    const top = editor.scrollTop;
    const left = editor.scrollLeft;
    const height = editor.clientHeight || 560;
    const width = Math.max(0, (editor.clientWidth || 400) - 16);
    const first = Math.max(0, Math.floor(top / view.row) - 4);
    const last = Math.min(page.lines.length, Math.ceil((top + height) / view.row) + 4);
    const rows = [];
    const numbers = [];
    for (let k = first; k < last; k += 1) {
      rows.push(rowElement(k, left, width));
      const number = element('div', page.marks[k + 1] || '', String(k + 1));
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

  function lineOfCaret() {
    const text = editor.value;
    const end = editor.selectionStart;
    let line = 1;
    for (let at = text.indexOf('\n'); at !== -1 && at < end; at = text.indexOf('\n', at + 1)) line += 1;
    return line;
  }

  function followCaret() {
    if (page.findingsAt.size === 0) return;
    const line = lineOfCaret();
    if (line === page.caretLine) return;
    const shown = page.findingsAt.has(line) || page.findingsAt.has(page.caretLine);
    page.caretLine = line;
    if (shown) renderScript();
  }

  function goToLine(line) {
    let offset = 0;
    for (let k = 0; k < line - 1 && k < page.lines.length; k += 1) offset += page.lines[k].length + 1;
    editor.focus();
    editor.setSelectionRange(offset, offset);
    editor.scrollTop = Math.max(0, (line - 3) * view.row);
    renderScript();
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
        page.scriptChanged();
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

  return { renderScript, lineOfCaret, followCaret, goToLine, editorKey, marksOf };
}

// The script's editor: CodeMirror, in a shadow root of its own (there its
// styles go to an adopted style sheet, which the page's policy leaves
// alone), coloured by the VS Code grammar, with the marks of the last pass,
// the findings under their lines, and the language server's hover,
// completion, go to, references and rename (page-server.js).
function makePageEditor(page) {
  'use strict';
  const K = VostrelEditorKit;
  const { $, highlighter } = page;

  // ---- the language: the grammar's scopes as CodeMirror's tags --------

  function kindOf(scopes) {
    for (let k = scopes.length - 1; k > 0; k -= 1) {
      const scope = scopes[k];
      if (scope.startsWith('comment')) return 'comment';
      if (scope.startsWith('invalid.illegal.statement')) return 'unknown';
      if (scope.startsWith('invalid')) return 'mistake';
      if (scope.startsWith('keyword.operator')) return null;
      if (scope.startsWith('keyword')) return 'statement';
      if (scope.startsWith('variable') || scope.startsWith('support.variable')) return 'variable';
      if (scope.startsWith('entity.name.label') || scope.startsWith('punctuation.definition.label')) return 'label';
      if (scope.startsWith('constant.numeric')) return 'number';
    }
    return null;
  }

  const tags = K.tags;
  const TOKEN_TAGS = {
    statement: tags.keyword, variable: tags.variableName, label: tags.labelName, comment: tags.lineComment,
    unknown: tags.invalid, number: tags.number, mistake: tags.special(tags.invalid),
  };
  const TAG_CLASSES = K.tagHighlighter(Object.entries(TOKEN_TAGS).map(([kind, tag]) => ({ tag, class: 't-' + kind })));

  // A line's tokens, {length, kind} each; lines repeat, so they are kept.
  let tokenCache = new Map();
  function tokensOf(line) {
    let made = tokenCache.get(line);
    if (made === undefined) {
      if (tokenCache.size > 5000) tokenCache = new Map();
      made = highlighter.tokenizeLine(line).map((token) => ({ length: token.text.length, kind: kindOf(token.scopes) }));
      tokenCache.set(line, made);
    }
    return made;
  }

  // Every line reads on its own, so a line's tokens are its whole state.
  const vsq = K.StreamLanguage.define({
    name: 'vsq',
    startState: () => ({ tokens: [], at: 0 }),
    copyState: (state) => ({ tokens: state.tokens, at: state.at }),
    token(stream, state) {
      if (stream.sol()) {
        state.tokens = tokensOf(stream.string);
        state.at = 0;
      }
      const token = state.tokens[state.at];
      state.at += 1;
      if (token === undefined) {
        stream.skipToEnd();
        return null;
      }
      stream.pos += token.length;
      return token.kind;
    },
    tokenTable: TOKEN_TAGS,
    languageData: { commentTokens: { line: ';' } },
  });

  // ---- bytes: what a control character or a lone byte looks like -------

  const CONTROL_NAMES = ['NUL', 'SOH', 'STX', 'ETX', 'EOT', 'ENQ', 'ACK', 'BEL', 'BS', 'HT', 'LF', 'VT', 'FF', 'CR', 'SO', 'SI',
    'DLE', 'DC1', 'DC2', 'DC3', 'DC4', 'NAK', 'SYN', 'ETB', 'CAN', 'EM', 'SUB', 'ESC', 'FS', 'GS', 'RS', 'US'];
  const hex = (byte) => '0x' + byte.toString(16).toUpperCase().padStart(2, '0');

  // Drawn by the page in letters every font has, not by a font's Control
  // Pictures, which many fonts lack.
  function byteMark(code, description, placeholder) {
    const made = document.createElement('span');
    if (code >= 0xdc80 && code <= 0xdcff) {
      made.className = 'cm-byte';
      made.textContent = '\ufffd';
      made.title = 'byte ' + hex(code - 0xdc00) + ', not UTF-8';
    } else if ((code >= 0x2400 && code < 0x2420) || code === 0x2421) {
      const byte = code === 0x2421 ? 0x7f : code - 0x2400;
      made.className = 'cm-control';
      made.textContent = byte === 0x7f ? 'DEL' : CONTROL_NAMES[byte];
      made.title = (byte === 0x0d ? 'a carriage return' : 'a control character') + ', byte ' + hex(byte);
    } else {
      made.className = 'cm-specialChar';
      made.textContent = placeholder;
      made.title = description;
    }
    made.setAttribute('aria-label', made.title);
    return made;
  }

  // ---- the marks of the last pass: line backgrounds and a gutter -------

  class PassMarker extends K.GutterMarker {
    constructor(kind) {
      super();
      this.kind = kind;
      this.elementClass = 'cm-mark-' + kind;
    }
    eq(other) {
      return other.kind === this.kind;
    }
  }
  const MARKS = {};
  for (const kind of ['ran', 'skipped', 'jumped'])
    MARKS[kind] = { line: K.Decoration.line({ class: 'cm-' + kind }), gutter: new PassMarker(kind) };

  const setMarks = K.StateEffect.define();
  const noMarks = { lines: K.Decoration.none, gutter: K.RangeSet.empty };

  function marksIn(doc, marks) {
    const lines = new K.RangeSetBuilder();
    const gutter = new K.RangeSetBuilder();
    for (let line = 1; line <= doc.lines && line < marks.length; line += 1) {
      const mark = marks[line];
      if (!mark) continue;
      const from = doc.line(line).from;
      lines.add(from, from, MARKS[mark].line);
      gutter.add(from, from, MARKS[mark].gutter);
    }
    return { lines: lines.finish(), gutter: gutter.finish() };
  }

  // An edit makes them the marks of another script: they go.
  const marksField = K.StateField.define({
    create: () => noMarks,
    update(value, tr) {
      for (const effect of tr.effects) if (effect.is(setMarks)) return marksIn(tr.state.doc, effect.value);
      return tr.docChanged ? noMarks : value;
    },
    provide: (field) => K.EditorView.decorations.from(field, (value) => value.lines),
  });

  const marksGutter = K.gutter({
    class: 'cm-marks',
    markers: (view) => view.state.field(marksField).gutter,
  });

  // The statement of the last pass being stepped through.
  const setCurrent = K.StateEffect.define();
  const currentLine = K.Decoration.line({ class: 'cm-current', attributes: { 'aria-current': 'step' } });
  const currentField = K.StateField.define({
    create: () => K.Decoration.none,
    update(value, tr) {
      for (const effect of tr.effects)
        if (effect.is(setCurrent)) return effect.value === null ? K.Decoration.none : K.Decoration.set([currentLine.range(effect.value)]);
      return tr.docChanged ? K.Decoration.none : value;
    },
    provide: (field) => K.EditorView.decorations.from(field),
  });

  // ---- the findings under their lines ----------------------------------

  class FindingsWidget extends K.WidgetType {
    constructor(findings) {
      super();
      this.findings = findings;
      this.key = findings.map((f) => f.severity + ':' + f.message).join('\n');
    }
    eq(other) {
      return other.key === this.key;
    }
    toDOM() {
      const box = document.createElement('div');
      box.className = 'cm-findings';
      for (const finding of this.findings) {
        const item = document.createElement('div');
        item.className = 'cm-finding ' + finding.severity;
        item.textContent = finding.severity + ': ' + finding.message;
        box.appendChild(item);
      }
      return box;
    }
    ignoreEvent() {
      return false;
    }
  }

  const setFindings = K.StateEffect.define();

  // findings: [{from, severity, message}], in the order of the text.
  function findingsIn(doc, findings) {
    const byLine = new Map();
    for (const finding of findings) {
      const end = doc.lineAt(Math.min(finding.from, doc.length)).to;
      const here = byLine.get(end);
      if (here === undefined) byLine.set(end, [finding]);
      else here.push(finding);
    }
    const builder = new K.RangeSetBuilder();
    for (const end of [...byLine.keys()].sort((a, b) => a - b))
      builder.add(end, end, K.Decoration.widget({ widget: new FindingsWidget(byLine.get(end)), block: true, side: 1 }));
    return builder.finish();
  }

  const findingsField = K.StateField.define({
    create: () => K.Decoration.none,
    update(value, tr) {
      for (const effect of tr.effects) if (effect.is(setFindings)) return findingsIn(tr.state.doc, effect.value);
      return tr.docChanged ? value.map(tr.changes) : value;
    },
    provide: (field) => K.EditorView.decorations.from(field),
  });

  // ---- keys --------------------------------------------------------------

  // Tab indents; Esc, then Tab, leaves the editor as Tab leaves any field.
  let tabLeaves = false;
  const pageKeys = [
    {
      key: 'Tab',
      run: (view) => {
        if (tabLeaves) return (tabLeaves = false);
        view.dispatch(view.state.replaceSelection('\t'), { scrollIntoView: true, userEvent: 'input' });
        return true;
      },
    },
    { key: 'F12', run: K.jumpToDefinition, preventDefault: true },
    { key: 'Shift-F12', run: K.findReferences, preventDefault: true },
    { key: 'F2', run: K.renameSymbol, preventDefault: true },
    { key: 'Shift-Alt-f', run: K.formatDocument, preventDefault: true },
    { key: 'Escape', run: K.closeReferencePanel },
  ];
  const escapeThenTab = K.EditorView.domEventHandlers({
    keydown(event) {
      if (event.key === 'Escape') tabLeaves = true;
      else if (event.key !== 'Tab' && !['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) tabLeaves = false;
      return false;
    },
  });

  // ---- the script's bounds, and what comes in by paste or drop ---------

  // Text that comes in any way (typed, pasted, dropped, set by a program)
  // shows its control characters by their pictures, each in the place of
  // its character, so that the edit keeps its length and its selection.
  const RAW = /[\r\u0000-\u0008\u000b-\u001f\u007f]/;
  function withPictures(tr) {
    let raw = false;
    tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
      raw = raw || RAW.test(inserted.toString());
    });
    if (!raw) return tr;
    const changes = [];
    tr.changes.iterChanges((from, to, fromB, toB, inserted) => changes.push({ from, to, insert: page.shownText(inserted.toString()) }));
    return { changes, selection: tr.selection, effects: tr.effects, scrollIntoView: tr.scrollIntoView, userEvent: tr.annotation(K.Transaction.userEvent) };
  }

  // The bytes the text stands for, kept as it changes: an edit costs the
  // bytes it takes out and puts in, not those of the whole script, and is
  // counted once, for the bound and for the count kept.
  const counted = new WeakMap();
  function bytesAfter(tr) {
    if (counted.has(tr)) return counted.get(tr);
    let bytes = tr.startState.field(bytesField);
    tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
      bytes += page.byteLength(inserted.toString()) - page.byteLength(tr.startState.sliceDoc(fromA, toA));
    });
    counted.set(tr, bytes);
    return bytes;
  }
  const bytesField = K.StateField.define({
    create: (state) => page.byteLength(state.doc.toString()),
    update: (bytes, tr) => (tr.docChanged ? bytesAfter(tr) : bytes),
  });

  // A text too large is refused whole, and said so once the edit is over.
  const withinBounds = K.EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged) return tr;
    const why = page.tooLargeFor(bytesAfter(tr), tr.newDoc.lines);
    if (why !== null) {
      queueMicrotask(() => page.refuse(why));
      return [];
    }
    return withPictures(tr);
  });

  const changes = K.EditorView.updateListener.of((update) => {
    if (update.docChanged) page.scriptChanged();
  });

  // ---- the editor ----------------------------------------------------------

  const theme = K.EditorView.theme({
    '&': { height: '560px', border: '1px solid var(--line)', borderRadius: '4px', background: 'var(--panel)', fontSize: 'var(--code)' },
    '&.cm-focused': { outline: '2px solid #2f5d8a55' },
    '.cm-scroller': { fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', lineHeight: '1.5' },
    '.cm-content': { tabSize: '8' },
    '.cm-gutters': { background: '#f4f2ed', color: 'var(--muted)', borderRight: '1px solid var(--line)' },
    '.cm-marks': { width: '14px' },
    '.cm-marks .cm-gutterElement': { padding: '0 2px', fontWeight: 'bold' },
    '.cm-mark-ran::before': { content: '"\\25B8"', color: '#2e7d32' },
    '.cm-mark-skipped::before': { content: '"\\2013"', color: '#888' },
    '.cm-mark-jumped::before': { content: '"\\21B7"', color: '#b06d00' },
    '.cm-ran': { background: 'var(--ran)' },
    '.cm-skipped': { background: 'var(--skipped)', color: '#1d1f248c' },
    '.cm-jumped': { background: 'var(--jumped)' },
    '.cm-current': { boxShadow: 'inset 4px 0 #2f5d8a, inset 0 0 0 1px #2f5d8a88' },
    '.cm-activeLine.cm-ran, .cm-activeLine.cm-skipped, .cm-activeLine.cm-jumped': { boxShadow: 'inset 3px 0 #2f5d8a55' },
    // As wide as the text, not wider: a long finding wraps rather than widen it.
    '.cm-findings': { width: '0', minWidth: '100%', boxSizing: 'border-box', font: '11px/1.35 system-ui, sans-serif', padding: '0 6px 3px 6px', whiteSpace: 'normal', overflowWrap: 'anywhere' },
    '.cm-finding.error': { color: 'var(--unknown)' },
    '.cm-finding.warning': { color: 'var(--warning)' },
    '.cm-finding.note': { color: 'var(--muted)' },
    '.cm-control': { font: '600 9px/1 system-ui, sans-serif', border: '1px solid #8e8aa0', borderRadius: '2px', padding: '0 1px', margin: '0 1px', color: '#6f6a88', verticalAlign: '1px' },
    '.cm-byte': { color: '#b0a9c0' },
    '.t-statement': { color: 'var(--statement)', fontWeight: '600' },
    '.t-variable': { color: 'var(--variable)' },
    '.t-label': { color: 'var(--label)' },
    '.t-comment': { color: 'var(--comment)', fontStyle: 'italic' },
    '.t-unknown': { color: 'var(--unknown)', textDecoration: 'wavy underline' },
    '.t-number': { color: 'var(--number)' },
    '.t-mistake': { color: 'var(--unknown)' },
    '.cm-tooltip': { maxWidth: 'min(560px, 90vw)', overflowWrap: 'anywhere' },
  });

  const host = $('editor');
  const root = host.attachShadow({ mode: 'open' });

  function extensions() {
    return [
      K.lineNumbers(),
      marksGutter,
      K.highlightSpecialChars({ render: byteMark, addSpecialChars: /[\u2400-\u241f\u2421]|[\udc80-\udcff]/ }),
      K.history(),
      K.drawSelection(),
      K.highlightActiveLine(),
      K.highlightActiveLineGutter(),
      K.highlightSelectionMatches(),
      K.EditorState.lineSeparator.of('\n'),
      K.EditorState.tabSize.of(8),
      bytesField,
      withinBounds,
      vsq,
      K.syntaxHighlighting(TAG_CLASSES),
      marksField,
      currentField,
      findingsField,
      escapeThenTab,
      K.Prec.high(K.keymap.of(pageKeys)),
      K.keymap.of([...K.completionKeymap, ...K.searchKeymap, ...K.historyKeymap, ...K.lintKeymap, ...K.defaultKeymap]),
      K.EditorView.contentAttributes.of({ 'aria-label': 'Script', 'aria-describedby': 'editorHelp', spellcheck: 'false', autocapitalize: 'off', autocorrect: 'off' }),
      page.serverExtensions(),
      changes,
      theme,
    ];
  }

  const view = new K.EditorView({ state: K.EditorState.create({ doc: '', extensions: extensions() }), parent: root, root });

  // ---- what the rest of the page asks of it -------------------------------

  const scriptText = () => view.state.doc.toString();
  const scriptIs = (text) => view.state.doc.length === text.length && scriptText() === text;

  // Takes a whole new text (an example, a link); returns whether it did.
  function setScript(text) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, selection: { anchor: 0 }, scrollIntoView: true });
    return scriptIs(text);
  }

  function showMarks(marks) {
    view.dispatch({ effects: setMarks.of(marks) });
  }

  // Marks the line and brings it into view; null takes the mark away.
  function showCurrent(line) {
    if (line === null) {
      view.dispatch({ effects: setCurrent.of(null) });
      return;
    }
    const at = view.state.doc.line(Math.max(1, Math.min(line, view.state.doc.lines))).from;
    view.dispatch({ effects: [setCurrent.of(at), K.EditorView.scrollIntoView(at, { y: 'nearest' })] });
  }

  function showFindings(findings) {
    view.dispatch({ effects: setFindings.of(findings) });
  }

  function goToLine(line) {
    const at = view.state.doc.line(Math.max(1, Math.min(line, view.state.doc.lines))).from;
    view.dispatch({ selection: { anchor: at }, effects: K.EditorView.scrollIntoView(at, { y: 'center' }) });
    view.focus();
  }

  const lineCount = () => view.state.doc.lines;

  // Where the caret is: its line, from 1, and its column in the line, from 0.
  function caret() {
    const head = view.state.selection.main.head;
    const line = view.state.doc.lineAt(head);
    return { line: line.number, column: head - line.from };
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

  return { view, scriptText, scriptIs, setScript, showMarks, showCurrent, showFindings, goToLine, lineCount, caret, marksOf };
}

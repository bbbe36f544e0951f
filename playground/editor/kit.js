// The parts of CodeMirror 6 and its language server client that the page's
// editor is made of, bundled by esbuild into one script that sets
// VostrelEditorKit: the page's own scripts take them from there.
export { EditorState, EditorSelection, StateField, StateEffect, RangeSet, RangeSetBuilder, Prec, Transaction, Compartment } from '@codemirror/state';
export {
  EditorView, Decoration, ViewPlugin, WidgetType, GutterMarker, keymap, lineNumbers, gutter, drawSelection,
  highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, rectangularSelection, dropCursor,
} from '@codemirror/view';
export { history, historyKeymap, defaultKeymap, indentWithTab } from '@codemirror/commands';
export { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
export { StreamLanguage, syntaxHighlighting, bracketMatching } from '@codemirror/language';
export { autocompletion, completionKeymap, closeBrackets } from '@codemirror/autocomplete';
export { setDiagnostics, lintKeymap } from '@codemirror/lint';
export { tagHighlighter, tags } from '@lezer/highlight';
export {
  LSPClient, LSPPlugin, serverCompletion, hoverTooltips, renameSymbol, jumpToDefinition, findReferences,
  closeReferencePanel, formatDocument, signatureHelp,
} from '@codemirror/lsp-client';

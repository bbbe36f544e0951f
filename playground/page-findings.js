// vostrel-check's findings, as its language server publishes them: under
// their lines and marked in them, counted in the legend, and listed below
// the editor (a click takes the caret to the line). The server tells of a
// bounded number; a note after them says how many more there are.
function makePageFindings(page) {
  'use strict';
  const K = VostrelEditorKit;
  const { $, element, count } = page;
  const LISTED_FINDINGS = 200;

  let shown = [];

  function tally(findings) {
    const counts = { error: 0, warning: 0 };
    for (const finding of findings) {
      if (finding.leftOut) {
        counts.error += finding.leftOut.errors;
        counts.warning += finding.leftOut.warnings;
      } else if (finding.severity in counts) {
        counts[finding.severity] += 1;
      }
    }
    return counts;
  }

  function renderSummary(findings) {
    const counts = tally(findings);
    const counted = (n, word) => count(n) + ' ' + word + (n === 1 ? '' : 's');
    $('summary').textContent = 'vostrel-check: ' + counted(counts.error, 'error') + ', ' + counted(counts.warning, 'warning');
  }

  function renderList(findings) {
    const listed = findings.slice(0, LISTED_FINDINGS).map((finding) => {
      const item = element('div');
      item.dataset.line = finding.line;
      item.appendChild(element('span', 'muted', 'line ' + finding.line + ': '));
      item.appendChild(element('span', finding.severity, finding.severity + ': ' + finding.message));
      return item;
    });
    if (findings.length > LISTED_FINDINGS)
      listed.push(element('div', 'muted', `and ${count(findings.length - LISTED_FINDINGS)} more under their lines`));
    $('findings').replaceChildren(...listed);
  }

  // findings: [{from, to, severity, message, leftOut}] in the editor's
  // text as it stands; synced when the server had all of that text.
  function findingsArrived(view, findings, synced) {
    const doc = view.state.doc;
    shown = findings.map((finding) => Object.assign({ line: doc.lineAt(Math.min(finding.from, doc.length)).number }, finding));
    page.showFindings(shown);
    const marked = shown.filter((finding) => !finding.leftOut);
    view.dispatch(K.setDiagnostics(view.state, marked.map(({ from, to, severity, message }) =>
      ({ from, to, severity: severity === 'note' ? 'info' : severity, message, source: 'vostrel-check' }))));
    renderSummary(shown);
    renderList(shown);
    if (synced) document.body.dataset.checked = String(page.scriptVersion);
  }

  // The findings shown, for the tests: [{line, severity, message}].
  const findings = () => shown.map(({ line, severity, message }) => ({ line, severity, message }));

  return { findingsArrived, findings };
}

// vostrel-check's findings for the script: counted in the legend, listed
// below the editor (a click takes the caret to the line), and kept by line
// for the rows to show.
function makePageFindings(page) {
  'use strict';
  const { $, element, count, vostrel } = page;
  const LISTED_FINDINGS = 200;

  let findings = [];

  function renderFindings() {
    page.findingsAt = new Map();
    for (const finding of findings) {
      const here = page.findingsAt.get(finding.line);
      if (here === undefined) page.findingsAt.set(finding.line, [finding]);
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

  // The checker runs once typing pauses, on the text of that moment; an
  // answer for text since changed is dropped.
  let checkTimer = null;
  let checkedVersion = 0;

  function scheduleCheck() {
    clearTimeout(checkTimer);
    const delay = 150 + Math.min(1000, page.lines.length / 200);
    checkTimer = setTimeout(async () => {
      const version = page.scriptVersion;
      let found;
      try {
        found = await vostrel.check(page.scriptBytes());
      } catch (error) {
        found = [{ line: 0, severity: 'error', message: 'the checker stopped: ' + String(error && error.message) }];
      }
      if (version !== page.scriptVersion) return;
      checkedVersion = version;
      findings = found;
      renderFindings();
      page.caretLine = page.lineOfCaret();
      page.renderScript();
      document.body.dataset.checked = String(checkedVersion);
    }, delay);
  }

  return { renderFindings, scheduleCheck };
}

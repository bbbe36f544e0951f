// What the script can write, as vostrel-check prints it after its
// findings: each file it opens, and the first words of each console
// command it puts into writescript.cfg. A player reads it before running a
// stranger's script, from a link as much as typed. It follows the checker:
// once the findings are of the script of the moment, so are these lines.
function makePageWrites(page) {
  'use strict';
  const { $, element, vostrel } = page;
  // A control character in a name or a command shows as its picture, as
  // the editor shows it.
  const CONTROL = /[\u0000-\u0008\u000b-\u001f\u007f]/g;
  const picture = (ch) => String.fromCharCode(ch === '\u007f' ? 0x2421 : 0x2400 + ch.charCodeAt(0));

  async function showWrites() {
    const version = page.scriptVersion;
    let lines;
    try {
      lines = await vostrel.writes(page.scriptBytes());
    } catch (error) {
      lines = ['what this script can write is not known: ' + String(error && error.message)];
    }
    if (version !== page.scriptVersion) return;
    $('writes').replaceChildren(...lines.map((line, k) =>
      element('div', k === 0 ? 'muted' : '', line.replace(CONTROL, picture))));
    document.body.dataset.writes = String(version);
  }

  new MutationObserver(showWrites).observe(document.body, { attributes: true, attributeFilter: ['data-checked'] });
  return {};
}

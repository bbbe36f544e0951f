// The page and the native helper on the same random scripts, logs and keys:
// byte for byte the same report lines, command file and slot files. And the
// findings the page's editor shows, from the language server in the page,
// against vostrel-check's on the same bytes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { launch, openPlayground, runNative, available, helper, logOf, repository, waitFor } = require('./helpers');
const { cases, oddScripts } = require('./generate');

const COUNT = Number(process.env.VOSTREL_DIFFERENTIAL_CASES || 200);
const SERIES = Number(process.env.VOSTREL_DIFFERENTIAL_SERIES || 24);
const missing = available();
if (!fs.existsSync(helper)) missing.push(helper);

// Names the page's memory file system would read otherwise than the
// system: a path that ends in a directory or steps through one that is not
// there, and names that differ only in bytes that are no UTF-8.
const NAMES = [
  'open #1 w:missing/', 'open #2 w:out.txt', 'open #3 w:out.txt/', 'open #4 w:nodir/../x.txt', 'open #5 w:.',
  'open #6 w:out.txt/../y.txt', 'open #8 w:out.txt/.', 'open #9 w:x/..',
].join('\n') + '\n2 done\n';
const BYTE_NAMES = Buffer.concat([
  Buffer.from('open #1 w:\xe9.txt\nopen #2 w:\xff.txt\nopen #3 w:\xc3o.txt\n', 'latin1'),
  Buffer.from('open #4 w:\u{10ff41}.txt\nopen #5 w:A.txt\nopen #6 w:\u{10ff41}.txt\n1 one\n2 two\n3 three\n4 four\n5 five\n6 six\n'),
]);
const NAMED = [NAMES, BYTE_NAMES].map((script) => ({ script: Buffer.from(script), log: Buffer.from(logOf([])), keys: ' q' }));

const hex = (bytes) => (bytes === null || bytes === undefined ? null : Buffer.from(bytes).toString('latin1'));

test(`file names, and ${COUNT} random scripts and logs: the page answers as the native helper (series ${SERIES})`,
  { skip: missing.length > 0 && 'needs ' + missing.join(', '), timeout: 240000 }, async () => {
    const all = [...NAMED, ...cases(COUNT, SERIES)];
    const browser = await launch();
    try {
      const { tab } = await openPlayground(browser.context);
      const fromPage = await tab.evaluate(async (inputs) => {
        const base64 = (bytes) => {
          let binary = '';
          for (const byte of bytes) binary += String.fromCharCode(byte);
          return btoa(binary);
        };
        const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        const answers = [];
        for (const input of inputs) {
          const run = await window.vostrel.run({ script: bytes(input.script), log: bytes(input.log), keys: input.keys });
          const files = Object.create(null);
          for (const [name, bytes] of Object.entries(run.files)) files[name] = base64(bytes);
          answers.push({
            console: base64(run.console),
            commandFile: run.commandFile === null ? null : base64(run.commandFile),
            files,
            exitStatus: run.exitStatus,
            ended: run.ended,
          });
        }
        return answers;
      }, all.map(({ script, log, keys }) => ({ script: script.toString('base64'), log: log.toString('base64'), keys })));
      let differences = 0;
      all.forEach((input, k) => {
        const native = runNative(input);
        const page = fromPage[k];
        const decode = (text) => (text === null ? null : Buffer.from(text, 'base64').toString('latin1'));
        const nativeFiles = Object.assign({}, native.files);
        const nativeCommands = nativeFiles['writescript.cfg'] === undefined ? null : hex(nativeFiles['writescript.cfg']);
        delete nativeFiles['writescript.cfg'];
        delete nativeFiles['readscript.vsq'];
        const pageFiles = {};
        for (const [name, bytes] of Object.entries(page.files)) pageFiles[name] = decode(bytes);
        const nativeSlots = {};
        for (const [name, bytes] of Object.entries(nativeFiles)) nativeSlots[name] = hex(bytes);
        try {
          assert.strictEqual(native.signal, null, 'the native helper was stopped: ' + native.signal);
          assert.strictEqual(decode(page.console), hex(native.console), 'report lines');
          assert.strictEqual(decode(page.commandFile), nativeCommands, 'command file');
          assert.deepStrictEqual(pageFiles, nativeSlots, 'slot files');
          assert.strictEqual(page.exitStatus, native.exitStatus, 'exit status');
        } catch (error) {
          differences += 1;
          if (differences <= 3)
            console.log(`case ${k}: ${error.message}\n--- script\n${JSON.stringify(input.script.toString('latin1'))}\n` +
              `--- log\n${JSON.stringify(input.log.toString('latin1'))}\n--- keys ${JSON.stringify(input.keys)}`);
        }
      });
      assert.strictEqual(differences, 0, `${differences} of ${COUNT} cases differ`);
    } finally {
      await browser.close();
    }
  });

const checker = process.env.VOSTREL_CHECK || path.join(repository, 'build', 'tools', 'check', 'vostrel-check');
const CHECKED = Number(process.env.VOSTREL_DIFFERENTIAL_CHECKED || 80);

// vostrel-check's findings in the script, each "LINE severity: MESSAGE"
// in the script's own bytes (latin1 keeps each byte a character). One of
// the whole file (a script saved as UTF-16) is on the first line in an
// editor.
function nativeFindings(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-check-'));
  try {
    fs.writeFileSync(path.join(dir, 's.vsq'), script);
    const run = spawnSync(checker, ['s.vsq'], { cwd: dir, timeout: 10000 });
    assert.strictEqual(run.signal, null, 'vostrel-check was stopped');
    return run.stdout.toString('latin1').split('\n').filter((line) => line.startsWith('s.vsq:'))
      .map((line) => line.replace(/^s\.vsq:(?:(\d+):)? /, (_, number) => (number || '1') + ' '));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The report shows a finding's control bytes as a console may, in caret
// notation (a C1 control as the ESC sequence it stands for): the page's
// findings, in their bytes, are read the same way.
const asReported = (latin1) => latin1.replace(/\xc2[\x80-\x9f]|[\x00-\x08\x0a-\x1f\x7f]/g, (c) =>
  (c.length === 2 ? '^[' + String.fromCharCode(c.charCodeAt(1) - 0x40) : '^' + (c === '\x7f' ? '?' : String.fromCharCode(c.charCodeAt(0) + 0x40))));

test(`the editor's findings are vostrel-check's, on ${CHECKED} random scripts with odd bytes (series ${SERIES})`,
  { skip: (missing.length > 0 || !fs.existsSync(checker)) && 'needs ' + [...missing, checker].join(', '), timeout: 240000 }, async () => {
    const scripts = oddScripts(CHECKED, SERIES);
    const browser = await launch();
    try {
      const { tab, errors } = await openPlayground(browser.context);
      let differences = 0;
      for (const [k, script] of scripts.entries()) {
        // Shown in the editor as the page shows bytes, checked by the
        // server in the page; each message read back into its bytes.
        await tab.evaluate((text) => {
          const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
          window.vostrelPage.setScript(makeByteText().toText(bytes));
        }, script.toString('base64'));
        await waitFor(tab, () => window.vostrelPage.checked());
        const page = await tab.evaluate(() => {
          const bytes = makeByteText();
          const latin1 = (text) => String.fromCharCode(...bytes.toBytes(text));
          return window.vostrelPage.findings().map((f) => `${f.line} ${f.severity}: ${latin1(f.message)}`);
        });
        try {
          assert.deepStrictEqual(page.map(asReported), nativeFindings(script));
        } catch (error) {
          differences += 1;
          if (differences <= 3) console.log(`script ${k}: ${error.message}\n--- script\n${JSON.stringify(script.toString('latin1'))}`);
        }
      }
      assert.deepStrictEqual(errors, []);
      assert.strictEqual(differences, 0, `${differences} of ${CHECKED} scripts differ`);
    } finally {
      await browser.close();
    }
  });

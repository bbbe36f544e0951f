// The page and the native helper on the same random scripts, logs and keys:
// byte for byte the same report lines, command file and slot files.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const { launch, openPlayground, runNative, available, helper } = require('./helpers');
const { cases } = require('./generate');

const COUNT = Number(process.env.VOSTREL_DIFFERENTIAL_CASES || 200);
const SERIES = Number(process.env.VOSTREL_DIFFERENTIAL_SERIES || 24);
const missing = available();
if (!fs.existsSync(helper)) missing.push(helper);

const hex = (bytes) => (bytes === null || bytes === undefined ? null : Buffer.from(bytes).toString('latin1'));

test(`${COUNT} random scripts and logs: the page answers as the native helper (series ${SERIES})`,
  { skip: missing.length > 0 && 'needs ' + missing.join(', '), timeout: 240000 }, async () => {
    const all = cases(COUNT, SERIES);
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

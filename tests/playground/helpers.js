// Opens the playground in the system's headless Chromium (never a
// downloaded one) and runs the native helper, for the playground's tests.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const repository = path.join(__dirname, '..', '..');
const page = process.env.VOSTREL_PLAYGROUND || path.join(repository, 'build', 'playground', 'playground.html');
const helper = process.env.VOSTREL_HELPER || path.join(repository, 'build', 'vostrel-helper');
const browserPath = process.env.VOSTREL_CHROMIUM || '/usr/bin/chromium';
const pageUrl = pathToFileURL(page).href;

// Playwright adds --no-sandbox itself (as it must when run as root).
const FLAGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// The page's own policy is enforced: it forbids eval, which Playwright's
// waitForFunction needs, so tests wait with waitFor below instead.
async function launch({ bypassCSP = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    args: FLAGS,
    viewport: { width: 1400, height: 1000 },
    bypassCSP,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Every breach of the page's policy the browser reports, in any tab: the
// tests that open the page check that there is none.
const violations = [];

// A tab on the playground, ready when the page says so; any request that
// would leave the page fails the test that made it.
async function openPlayground(context, fragment = '') {
  const tab = await context.newPage();
  const requests = [];
  const errors = [];
  tab.on('request', (request) => {
    if (!request.url().startsWith('file:') && !request.url().startsWith('data:')) requests.push(request.url());
  });
  tab.on('pageerror', (error) => errors.push(String(error)));
  tab.on('console', (entry) => /Content Security Policy/.test(entry.text()) && violations.push(entry.text()));
  await tab.goto(pageUrl + fragment);
  await tab.waitForSelector('body[data-ready="yes"]', { state: 'attached', timeout: 20000 });
  return { tab, requests, errors };
}

// The native helper on the same script, log and keys, in a directory of
// its own; keys from a file, as the page hands them in.
function runNative({ script, log, keys }, timeout = 10000) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-native-'));
  const work = path.join(dir, 'work');
  fs.mkdirSync(work);
  fs.mkdirSync(path.join(dir, 'drive_c'));
  fs.writeFileSync(path.join(dir, 'drive_c', 'helper.log'), log);
  fs.writeFileSync(path.join(work, 'readscript.vsq'), script);
  fs.writeFileSync(path.join(dir, 'keys'), keys);
  const input = fs.openSync(path.join(dir, 'keys'), 'r');
  try {
    const started = process.hrtime.bigint();
    const run = spawnSync(helper, [], {
      cwd: work,
      env: { PATH: process.env.PATH, HOME: dir, WINEPREFIX: dir },
      stdio: [input, 'pipe', 'pipe'],
      timeout,
      maxBuffer: 64 * 1024 * 1024,
    });
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const files = {};
    // Names as bytes: a script may name a file in bytes that are no UTF-8.
    for (const name of fs.readdirSync(work, { encoding: 'buffer' })) {
      const full = Buffer.concat([Buffer.from(work + path.sep), name]);
      if (fs.statSync(full).isFile()) files[name.toString()] = fs.readFileSync(full);
    }
    return { console: run.stdout, exitStatus: run.status, signal: run.signal, files, seconds };
  } finally {
    fs.closeSync(input);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Waits until the function, run in the page with the argument, returns a
// true value, and returns it; asks every 25 ms.
async function waitFor(tab, predicate, arg, timeout = 20000) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await tab.evaluate(predicate, arg);
    if (value) return value;
    if (Date.now() > until) throw new Error('waitFor: timed out on ' + predicate.toString().slice(0, 200));
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The script as the editor holds it, and set as a program sets it.
const scriptOf = (tab) => tab.evaluate(() => window.vostrelPage.script());
function setScript(tab, text) {
  return tab.evaluate((text) => window.vostrelPage.setScript(text), text);
}

// Sets the script and waits for the findings the server publishes for it.
async function setScriptChecked(tab, text) {
  await setScript(tab, text);
  await waitFor(tab, () => window.vostrelPage.checked());
}

function available() {
  const missing = [];
  if (!fs.existsSync(page)) missing.push(page + ' (tools/playground.sh builds it)');
  if (!fs.existsSync(browserPath)) missing.push(browserPath);
  return missing;
}

// The seven console variables every refresh reads, #0 to #6, as the
// end-to-end cases' usual log lists them.
const FIXED = fs.readFileSync(path.join(__dirname, '..', 'e2e', 'usual.log'), 'latin1')
  .split('\n').filter((line) => line !== '').map((line) => line.split(' ')[0]);

function listing(name, value) {
  return name.padEnd(15) + ' :        ' + value + '\n';
}

// A link to the playground holding the bytes, as the page makes one.
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c ^= byte;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ((c ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
}

function fragmentOf(script, log) {
  const [s, l] = [Buffer.from(script), Buffer.from(log)];
  return `#sum=${crc32(s)}-${crc32(l)}&script=${s.toString('base64url')}&log=${l.toString('base64url')}`;
}

// The same, deflated, as the page makes links now.
function packedFragmentOf(script, log) {
  const [s, l] = [Buffer.from(script), Buffer.from(log)];
  const packed = (bytes) => require('node:zlib').deflateSync(bytes).toString('base64url');
  return `#z=1&sum=${crc32(s)}-${crc32(l)}&script=${packed(s)}&log=${packed(l)}`;
}

// The script and log a fragment holds, compressed (z=1, as the page makes
// links) or not.
function bytesOfFragment(fragment) {
  const fields = new URLSearchParams(fragment.slice(1));
  const bytes = (name) => {
    const held = Buffer.from(fields.get(name), 'base64url');
    return fields.get('z') === '1' ? require('node:zlib').inflateSync(held) : held;
  };
  return { script: bytes('script'), log: bytes('log') };
}

function logOf(values, extra = {}) {
  return FIXED.map((name, n) => listing(name, values[n] || 0)).join('') +
    Object.entries(extra).map(([name, value]) => listing(name, value)).join('');
}

// One browser for a file's tests, and the options that skip them where the
// page cannot run. After the last test, no test may have made the browser
// report a breach of the page's policy.
function browserSuite(test) {
  const missing = available();
  const options = { skip: missing.length > 0 && 'needs ' + missing.join(', '), timeout: 90000 };
  const suite = { options, browser: null };
  test.before(async () => {
    if (!options.skip) suite.browser = await launch();
  });
  test.after(async () => {
    if (suite.browser) await suite.browser.close();
    require('node:assert').deepStrictEqual(violations, []);
  });
  return suite;
}

// What the page says in its message line.
const message = (tab) => tab.locator('#message').textContent();

// Copy link, and the fragment it makes once the page has compressed it.
async function share(tab) {
  await tab.evaluate(() => (document.querySelector('#shared').textContent = ''));
  await tab.locator('#share').click();
  await waitFor(tab, () => document.querySelector('#shared').textContent !== '');
  return tab.evaluate(() => location.hash);
}

// Clicks and waits until the action the click starts is over.
async function press(tab, selector) {
  const before = await tab.evaluate(() => Number(document.body.dataset.actions || 0));
  await tab.locator(selector).click();
  await waitFor(tab, (n) => Number(document.body.dataset.actions || 0) > n, before);
}

module.exports = {
  repository, page, pageUrl, helper, launch, openPlayground, runNative, available, listing, logOf, FIXED, fragmentOf, packedFragmentOf, bytesOfFragment,
  violations, waitFor, scriptOf, setScript, setScriptChecked, browserSuite, press, message, share,
};

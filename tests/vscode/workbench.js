// VS Code's own workbench, as code-server serves it on the loopback, with
// the extension installed from its .vsix and the checker as its server,
// opened in the system's headless Chromium.
'use strict';
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const repository = path.join(__dirname, '..', '..');
const entry = path.join(__dirname, 'node_modules', 'code-server', 'out', 'node', 'entry.js');
const ready = path.join(__dirname, 'node_modules', '.vostrel-ready');

// Why the test cannot run here, or null.
function missing() {
  if (!process.env.VOSTREL_CHECK)
    return 'VOSTREL_CHECK names no checker';
  if (parseInt(process.versions.node, 10) < 20)
    return `code-server and the .vsix packer need Node 20 or later, not ${process.version}`;
  if (!fs.existsSync(ready))
    return 'code-server is not installed in tests/vscode (tools/vscode.sh deps installs it)';
  if (!fs.existsSync(process.env.VOSTREL_CHROMIUM || '/usr/bin/chromium'))
    return 'Chromium is not installed';
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The .vsix as the release packs it.
function packExtension(into) {
  const packed = spawnSync(path.join(repository, 'tools', 'editors.sh'), ['vsix', into], { encoding: 'utf8', timeout: 120000 });
  const vsix = fs.readdirSync(into).find((name) => name.endsWith('.vsix'));
  if (!vsix)
    throw new Error('no .vsix packed: ' + packed.stdout + packed.stderr);
  return path.join(into, vsix);
}

function codeServer(args, env, options = {}) {
  return spawn(process.execPath, [entry, ...args], { env, stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

// A home of its own for code-server, with the extension installed and the
// settings a player would give it; the scripts in a folder beside it.
async function start(scripts) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-vscode-'));
  const data = path.join(home, 'data');
  const extensions = path.join(home, 'extensions');
  const folder = path.join(home, 'Spiele ü');
  fs.mkdirSync(path.join(data, 'User'), { recursive: true });
  fs.mkdirSync(folder);
  for (const [name, text] of Object.entries(scripts))
    fs.writeFileSync(path.join(folder, name), text);
  fs.writeFileSync(path.join(data, 'User', 'settings.json'), JSON.stringify({
    'vostrel.checkerPath': process.env.VOSTREL_CHECK,
    'workbench.startupEditor': 'none',
    'workbench.tips.enabled': false,
    'workbench.welcomePage.walkthroughs.openOnInstall': false,
    'security.workspace.trust.enabled': false,
    'telemetry.telemetryLevel': 'off',
    'update.mode': 'none',
    'extensions.autoCheckUpdates': false,
    'extensions.autoUpdate': false,
    'editor.inlayHints.enabled': 'on',
    'editor.hover.delay': 100,
    'files.autoSave': 'off',
    'window.commandCenter': false,
  }, null, 2));
  const env = {
    PATH: process.env.PATH, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'share'), XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  const common = ['--user-data-dir', data, '--extensions-dir', extensions, '--disable-telemetry',
    '--disable-update-check', '--disable-workspace-trust', '--disable-getting-started-override'];
  const vsix = packExtension(path.join(home, 'vsix'));
  const installing = spawnSync(process.execPath, [entry, ...common, '--install-extension', vsix],
    { env, encoding: 'utf8', timeout: 120000 });
  if (installing.status !== 0)
    throw new Error('--install-extension failed: ' + installing.stdout + installing.stderr);
  const port = await freePort();
  const server = codeServer([...common, '--auth', 'none', '--bind-addr', `127.0.0.1:${port}`, folder], env);
  server.log = '';
  server.stdout.on('data', (chunk) => (server.log += chunk));
  server.stderr.on('data', (chunk) => (server.log += chunk));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('code-server did not start: ' + server.log)), 60000);
    const look = () => {
      if (/HTTP server listening on/.test(server.log)) {
        clearTimeout(timer);
        resolve();
      }
    };
    server.stdout.on('data', look);
    server.on('exit', (code) => reject(new Error(`code-server ended with ${code}: ${server.log}`)));
  });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vostrel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VOSTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1400, height: 900 },
  });
  // Nothing but the loopback: a request anywhere else is the workbench
  // reaching out, which the test refuses.
  const outside = [];
  await context.route((url) => !['127.0.0.1', 'localhost'].includes(url.hostname) && url.protocol !== 'data:' &&
    url.protocol !== 'blob:', (route) => {
    outside.push(route.request().url());
    route.abort();
  });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/?folder=${encodeURIComponent(folder)}`);
  await page.waitForSelector('.monaco-workbench', { timeout: 60000 });
  return {
    page, folder, server, outside,
    async close() {
      await context.close().catch(() => {});
      server.kill();
      await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.on('exit', resolve)));
      fs.rmSync(profile, { recursive: true, force: true });
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

module.exports = { missing, start };

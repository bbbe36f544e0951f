// Makes the README's picture of the playground in headless Chromium:
//   node tests/playground/screenshot.js docs/playground.png
// (tools/playground.sh and npm ci in tests/playground first).
'use strict';
const { launch, openPlayground, setScriptChecked, waitFor } = require('./helpers');

const SCRIPT = `; mirror the x axis into y, count the flips, log each one
open #1 a:flips.txt
set #3 #3+1
if #1 > 0
  set #2 #1
else
  set #2 0
endif
goto report
Set #4 1
:report
1 flip #3: x is #1, y is #2
send done
`;

(async () => {
  const browser = await launch();
  try {
    const { tab } = await openPlayground(browser.context);
    await tab.setViewportSize({ width: 1280, height: 720 });
    await setScriptChecked(tab, SCRIPT);
    await tab.locator('#var1').fill('-5');
    await tab.locator('#flip').click();
    await waitFor(tab, () => document.querySelector('#out').textContent.includes('done'));
    // The hover of #3, as an author would see it.
    await tab.locator('.cm-line').nth(2).locator('.t-variable').first().hover();
    await tab.locator('.cm-tooltip-hover').waitFor();
    await tab.screenshot({ path: process.argv[2] || 'playground.png' });
  } finally {
    await browser.close();
  }
})();

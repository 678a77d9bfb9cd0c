// SPDX-License-Identifier: MIT
// The README's picture of the page: the monthly sample through 2, n, taken
// in headless Chromium at a laptop's width.
//
//     PAGE=build-tests/wasm/web node tests/web/screenshot.mjs web/screenshot.png
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { browserPath } from './browser.mjs';

const browser = await chromium.launch({ executablePath: browserPath() });
const tab = await browser.newPage({ viewport: { width: 1000, height: 1400 } });
await tab.goto(pathToFileURL(path.resolve(process.env.PAGE, 'index.html')).href);
await tab.click('button[data-sample="quarterly"]');
for (const line of ['2', 'n']) {
  await tab.waitForFunction(() => !document.getElementById('answer').disabled);
  await tab.fill('#answer', line);
  await tab.press('#answer', 'Enter');
}
await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
await tab.screenshot({ path: process.argv[2], fullPage: true });
await browser.close();

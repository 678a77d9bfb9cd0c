// SPDX-License-Identifier: MIT
// The README's pictures of the page, taken in headless Chromium: the
// monthly sample through 3, y, 2030, n with its charts at a laptop's size,
// and the quarterly sample at a phone's width at the forecast prompt.
//
//     PAGE=build-tests/wasm/web node tests/web/screenshot.mjs web/screenshot.png web/screenshot-phone.png
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { browserPath } from './browser.mjs';

const browser = await chromium.launch({ executablePath: browserPath() });

async function take(viewport, sample, lines, file) {
  const tab = await browser.newPage({ viewport });
  await tab.goto(pathToFileURL(path.resolve(process.env.PAGE, 'index.html')).href);
  await tab.click(`button[data-sample="${sample}"]`);
  let n = 0;
  for (const line of lines) {
    await tab.waitForFunction((k) => window.waits >= k, ++n);
    if (line === null) break;
    await tab.fill('#answer', line);
    await tab.press('#answer', 'Enter');
  }
  if (lines[lines.length - 1] !== null) {
    await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
  }
  await tab.screenshot({ path: file });
  await tab.close();
}

await take({ width: 1280, height: 800 }, 'monthly', ['3', 'y', '2030', 'n'], process.argv[2]);
await take({ width: 380, height: 800 }, 'quarterly', ['1', null], process.argv[3]);
await browser.close();

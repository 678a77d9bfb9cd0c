// SPDX-License-Identifier: MIT
// The README's pictures of the page, taken in headless Chromium: the
// monthly sample through 3, y, 2030, n with its charts at a laptop's size,
// and the quarterly sample at a phone's width at the forecast prompt.
//
//     PAGE=build-tests/wasm/web node tests/web/screenshot.mjs web/screenshot.png web/screenshot-phone.png
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch } from './engines.mjs';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'timeseries-shot-'));
const chromium = await launch('chromium', path.resolve(process.env.PAGE), scratch);

async function take(viewport, sample, lines, file) {
  const tab = await chromium.open(viewport);
  await tab.click(`button[data-sample="${sample}"]`);
  let n = 0;
  for (const line of lines) {
    await tab.waitFor((k) => window.waits >= k, ++n);
    if (line === null) break;
    await tab.type('#answer', line);
    await tab.press('#answer', 'Enter');
  }
  if (lines[lines.length - 1] !== null) {
    await tab.waitFor(() => /^ended:/.test(document.getElementById('status').textContent));
  }
  await tab.screenshot(file);
  await tab.close();
}

try {
  await take({ width: 1280, height: 800 }, 'monthly', ['3', 'y', '2030', 'n'], process.argv[2]);
  await take({ width: 380, height: 800 }, 'quarterly', ['1', null], process.argv[3]);
} finally {
  await chromium.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}

// SPDX-License-Identifier: MIT
// The web page in headless Chromium (the system's: browser.mjs), opened
// from disk with every request off the disk refused:
//
//     node --test tests/web/page.test.mjs      (PAGE and PROGRAM in the environment)
//
// PAGE is the built page's folder, PROGRAM this machine's timeseries. The
// monthly sample is run through the dialogue 3, y, 2030, n, and the
// transcript that "Save transcript" gives must be what PROGRAM writes for
// the same data and answers, and "Run again" must give it once more; a bad
// Data.txt must show its message as standard error and end with status 1.
// Any console error, page error or request off the disk fails. The time
// from an answer to the next prompt is printed, a figure for the README.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { browserPath } from './browser.mjs';

const page = path.resolve(process.env.PAGE);
const program = path.resolve(process.env.PROGRAM);
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');

// What this machine's program writes for a data file and answers.
function linux(data, answers) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'timeseries-page-'));
  fs.writeFileSync(path.join(dir, 'Data.txt'), data);
  const out = execFileSync(program, { cwd: dir, input: answers });
  fs.rmSync(dir, { recursive: true });
  return out.toString('latin1');
}

async function open(browser) {
  const context = await browser.newContext({ acceptDownloads: true });
  const problems = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:')) return route.continue();
    problems.push('request off the disk: ' + url);
    return route.abort();
  });
  const tab = await context.newPage();
  tab.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  tab.on('pageerror', (e) => problems.push('page error: ' + e.message));
  await tab.goto(pathToFileURL(path.join(page, 'index.html')).href);
  return { context, tab, problems };
}

// Types an answer once the program waits for one.
async function type(tab, line) {
  await tab.waitForFunction(() => !document.getElementById('answer').disabled);
  await tab.fill('#answer', line);
  await tab.press('#answer', 'Enter');
}

test('the page runs the monthly sample as the terminal does', async () => {
  const browser = await chromium.launch({
    executablePath: browserPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const { tab, problems } = await open(browser);
    await tab.click('button[data-sample="monthly"]');
    for (const line of ['3', 'y', '2030']) {
      await type(tab, line);
      assert.equal(await tab.evaluate(() => document.activeElement.id), 'answer');
    }
    await type(tab, 'n');
    await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
    assert.equal(await tab.textContent('#status'), 'ended: status 0');
    const download = tab.waitForEvent('download');
    await tab.click('#save');
    const saved = fs.readFileSync(await (await download).path()).toString('latin1');
    const data = fs.readFileSync(path.join(root, 'examples', 'monthly', 'Data.txt'));
    assert.equal(saved, linux(data, '3\ny\n2030\nn\n'));
    // Run again: a fresh run on the same data writes the same transcript.
    await tab.click('#again');
    for (const line of ['3', 'y', '2030', 'n']) await type(tab, line);
    await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
    const again = tab.waitForEvent('download');
    await tab.click('#save');
    assert.equal(fs.readFileSync(await (await again).path()).toString('latin1'), saved);

    const times = await tab.evaluate(() => window.answerTimes);
    assert.equal(times.length, 6);  // the last answer of a run ends it
    console.log('answer to next prompt: ' + times.map((t) => t.toFixed(1)).join(', ') + ' ms');

    await tab.fill('#text', '12 many 2 2020\n');
    await tab.click('#run');
    await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
    assert.equal(await tab.textContent('#status'), 'ended: status 1');
    assert.equal(await tab.textContent('#transcript .stderr'),
      'timeseries: Data.txt:1: the header\'s count is not an integer: "many"\n');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

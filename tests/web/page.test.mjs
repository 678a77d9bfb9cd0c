// SPDX-License-Identifier: MIT
// The web page in headless Chromium (the system's: browser.mjs), opened
// from disk with every request off the disk refused:
//
//     node --test tests/web/page.test.mjs      (PAGE and PROGRAM in the environment)
//
// PAGE is the built page's folder, PROGRAM this machine's timeseries, whose
// bytes the page's must equal: the monthly sample through 3, y, 2030, n
// saved as the terminal writes it, at a laptop's and a phone's width with
// the prompt and the answer line in view at every prompt; files picked
// with their own bytes (UTF-16, a byte 0xE9, a UTF-8 é); four lines pasted
// at once; a 20 MB file (BIG_FILE_MB=50 for a larger one); the charts of
// choices 1, 2 and 3 and of saved transcripts; memory over 100 runs; axe-core
// in four states and the focus ring's contrast. Any console error, page
// error or request off the disk fails. The figures for the README are
// printed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { browserPath } from './browser.mjs';
import { runNative } from './native.mjs';
import { rendererMemory } from './memory.mjs';

const page = path.resolve(process.env.PAGE);
const program = path.resolve(process.env.PROGRAM);
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '..', '..');
const monthly = fs.readFileSync(path.join(root, 'examples', 'monthly', 'Data.txt'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'timeseries-page-'));
const figures = [];
const report = (line) => {
  figures.push(line);
  console.log(line);
};

const native = (data, answers) => runNative(program, scratch, data, answers);

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: browserPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log('figures:\n  ' + figures.join('\n  '));
});

// The page in a tab of its own, with object URLs counted.
async function open(viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const problems = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith('file:')) return route.continue();
    problems.push('request off the disk: ' + url);
    return route.abort();
  });
  await context.addInitScript(() => {
    window.objectUrls = 0;
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (o) => { window.objectUrls++; return create(o); };
    URL.revokeObjectURL = (u) => { window.objectUrls--; return revoke(u); };
  });
  const tab = await context.newPage();
  tab.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  tab.on('pageerror', (e) => problems.push('page error: ' + e.message));
  await tab.goto(pathToFileURL(path.join(page, 'index.html')).href);
  return { context, tab, problems };
}

const waits = (tab) => tab.evaluate(() => window.waits);
const running = (tab) => tab.evaluate(() => document.getElementById('status').textContent === 'running');

// Waits until the program has waited n times for an answer, or has ended.
async function prompt(tab, n) {
  await tab.waitForFunction((k) => window.waits >= k || /^ended:/.test(document.getElementById('status').textContent), n);
}

async function ended(tab) {
  await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
  return tab.textContent('#status');
}

// Answers one line at a time, each once the program waits for it.
async function answers(tab, lines, check) {
  let n = 0;
  for (const line of lines) {
    await prompt(tab, ++n);
    if (check) await check(n);
    await tab.fill('#answer', line);
    await tab.press('#answer', 'Enter');
  }
  return ended(tab);
}

async function saved(tab) {
  const download = tab.waitForEvent('download');
  await tab.click('#save');
  return fs.readFileSync(await (await download).path());
}

// Where the answer line and the end of the prompt lie, and whether the
// transcript or the page would have to scroll sideways.
function layout(tab) {
  return tab.evaluate(() => {
    const transcript = document.getElementById('transcript');
    const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
    let last = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (/\S/.test(node.data)) last = node;
    }
    const end = last.data.search(/\s*$/);
    const range = document.createRange();
    range.setStart(last, end - 1);
    range.setEnd(last, end);
    const box = (r) => ({ top: r.top, bottom: r.bottom, left: r.left, right: r.right });
    return {
      prompt: box(range.getBoundingClientRect()),
      answer: box(document.getElementById('answer').getBoundingClientRect()),
      pane: box(transcript.getBoundingClientRect()),
      width: window.innerWidth,
      height: window.innerHeight,
      paneCut: transcript.scrollWidth > transcript.clientWidth,
      pageCut: document.documentElement.scrollWidth > window.innerWidth,
      focused: document.activeElement.id,
    };
  });
}

function assertInView(l, where) {
  const inside = (r, o) => r.top >= o.top && r.bottom <= o.bottom && r.left >= o.left && r.right <= o.right;
  const view = { top: 0, bottom: l.height, left: 0, right: l.width };
  assert.ok(inside(l.answer, view), where + ': the answer line ' + JSON.stringify(l.answer) + ' is in view');
  assert.ok(inside(l.prompt, view) && inside(l.prompt, l.pane),
    where + ': the prompt\'s last line ' + JSON.stringify(l.prompt) + ' is in view');
  assert.ok(!l.paneCut && !l.pageCut, where + ': no line is cut');
  assert.equal(l.focused, 'answer', where);
}

const dialogue = ['3', 'y', '2030', 'n'];

test('the monthly sample through 3, y, 2030, n at three sizes: the prompt and the answer in view, saved as the terminal writes it', async () => {
  const expected = native(monthly, dialogue.join('\n') + '\n').stdout;
  for (const [width, height] of [[1280, 800], [1366, 768], [380, 800]]) {
    const { tab, problems, context } = await open({ width, height });
    await tab.click('button[data-sample="monthly"]');
    const status = await answers(tab, dialogue, async (n) => assertInView(await layout(tab), width + 'x' + height + ', prompt ' + n));
    assert.equal(status, 'ended: status 0');
    assert.ok(expected.equals(await saved(tab)), width + 'x' + height + ': the saved transcript');
    if (width === 1280) {
      report('first prompt after choosing the monthly sample: ' + (await tab.evaluate(() => window.firstPrompt)).toFixed(0) + ' ms');
      await tab.click('#again');
      await answers(tab, dialogue);
      assert.ok(expected.equals(await saved(tab)), 'Run again');
      const times = await tab.evaluate(() => window.answerTimes);
      assert.equal(times.length, 6);  // the last answer of a run ends it
      report('answer to next prompt: ' + times.map((t) => t.toFixed(1)).join(', ') + ' ms');
    }
    await tab.waitForFunction(() => window.objectUrls === 0);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('the picker hands the program the file\'s own bytes, and its messages come back as bytes', async () => {
  const { tab, problems, context } = await open();
  const files = [
    ['UTF-16LE', Buffer.from('\ufeff4 2 1 2019\n1\n2\n', 'utf16le')],
    ['the byte 0xE9', Buffer.from('1 1 2 2000\n5\xe9\n', 'latin1')],
    ['a UTF-8 é', Buffer.from('1 1 2 2000\n5é\n', 'utf8')],
    ['a title in UTF-8', Buffer.from('Ventes é\n4 2 1 2019\n1\n2\n', 'utf8')],
  ];
  for (const [name, bytes] of files) {
    await tab.setInputFiles('#file', { name: 'Data.txt', mimeType: 'text/plain', buffer: bytes });
    await prompt(tab, 1);
    if (await running(tab)) await tab.click('#end');
    const status = await ended(tab);
    const terminal = native(bytes, '');
    assert.equal(status, 'ended: status ' + terminal.status, name);
    const err = Buffer.from(await tab.evaluate(() => window.stderrBytes()));
    const out = Buffer.from(await tab.evaluate(() => window.stdoutBytes()));
    assert.ok(terminal.stderr.length > 0, name + ': the terminal has a message');
    assert.equal(err.toString('latin1'), terminal.stderr.toString('latin1'), name + ': standard error');
    assert.ok(out.equals(terminal.stdout), name + ': standard output');
  }
  // The same file chosen again runs again.
  const again = path.join(scratch, 'again.txt');
  fs.writeFileSync(again, monthly);
  for (let i = 0; i < 2; i++) {
    await tab.setInputFiles('#file', again);
    await tab.waitForFunction(() => window.waits === 1 && document.getElementById('data-note').textContent.startsWith('Data: again'));
    await tab.click('#end');
    await ended(tab);
    await tab.evaluate(() => { document.getElementById('data-note').textContent = ''; });
  }
  // New data in the middle of a run: the run it replaces writes no more.
  await tab.click('button[data-sample="monthly"]');
  await prompt(tab, 1);
  await tab.click('button[data-sample="quarterly"]');
  await answers(tab, ['2', 'n']);
  const quarterly = fs.readFileSync(path.join(root, 'examples', 'quarterly', 'Data.txt'));
  const replacing = native(quarterly, '2\nn\n').stdout;
  assert.ok(replacing.equals(await saved(tab)), 'the replacing run alone');
  const shown = await tab.evaluate(() => Array.from(document.getElementById('transcript').childNodes)
    .filter((n) => !(n.classList && n.classList.contains('typed'))).map((n) => n.textContent).join(''));
  assert.equal(shown, replacing.toString('utf8'), 'the replacing run alone is shown');
  assert.equal(await tab.evaluate(() => window.runsAlive), 0, 'the replaced run has ended');
  // Text typed in the box goes in as UTF-8, and a sample does not replace it.
  await tab.fill('#text', '12 many 2 2020 é\n');
  await tab.click('button[data-sample="yearly"]');
  await prompt(tab, 1);
  assert.equal(await tab.inputValue('#text'), '12 many 2 2020 é\n');
  await tab.click('#end');
  await ended(tab);
  await tab.click('#run');
  assert.equal(await ended(tab), 'ended: status 1');
  const terminal = native(Buffer.from('12 many 2 2020 é\n', 'utf8'), '');
  assert.equal(await tab.textContent('#transcript .stderr'), terminal.stderr.toString('utf8'));
  assert.deepEqual(problems, []);
  await context.close();
});

test('a big file is named, not shown, and reaches its first prompt without a long task', async () => {
  const { tab, problems, context } = await open();
  await tab.evaluate(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
  // The observer sees a long task when there is one.
  await tab.evaluate(() => setTimeout(() => { const t = performance.now(); while (performance.now() - t < 150); }, 0));
  await tab.waitForFunction(() => window.longest >= 100);
  // A small file is shown in the box.
  await tab.setInputFiles('#file', { name: 'Data.txt', mimeType: 'text/plain', buffer: monthly });
  await prompt(tab, 1);
  assert.equal(await tab.inputValue('#text'), monthly.toString('utf8'));
  const sizes = [20, Number(process.env.BIG_FILE_MB || 0)].filter((mb) => mb > 0);
  for (const mb of sizes) {
    // The monthly sample, then lines the program never reads.
    const file = path.join(scratch, 'big-' + mb + '.txt');
    const filler = Buffer.from('100.0\n'.repeat(1 << 16));
    const fd = fs.openSync(file, 'w');
    fs.writeSync(fd, monthly);
    for (let size = monthly.length; size < mb * 1048576; size += filler.length) fs.writeSync(fd, filler);
    fs.closeSync(fd);
    await tab.evaluate(() => { window.longest = 0; });
    await tab.setInputFiles('#file', file);
    await tab.waitForFunction(() => window.firstPrompt !== null && window.waits >= 1 &&
      document.getElementById('data-note').textContent.startsWith('Data: big'));
    const first = await tab.evaluate(() => window.firstPrompt);
    const longest = await tab.evaluate(() => window.longest);
    assert.equal(await tab.inputValue('#text'), '', mb + ' MB: not shown in the box');
    assert.match(await tab.textContent('#data-note'), /MB, too large to show/);
    const status = await answers(tab, ['1', 'n', 'n']);
    assert.equal(status, 'ended: status 0');
    assert.ok(native(fs.readFileSync(file), '1\nn\nn\n').stdout.equals(await saved(tab)), mb + ' MB: the transcript');
    report(mb + ' MB file: first prompt ' + first.toFixed(0) + ' ms after choosing it, ' +
      (longest ? 'longest task ' + longest.toFixed(0) + ' ms' : 'no task of 50 ms or more'));
    assert.ok(longest < 1000, mb + ' MB: the page stays responsive');
    fs.rmSync(file);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('four lines pasted at once are four answers, as in a terminal', async () => {
  const { tab, problems, context } = await open();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await tab.click('button[data-sample="monthly"]');
  await prompt(tab, 1);
  await tab.evaluate(() => navigator.clipboard.writeText('abc\ny\n2\nn\n'));
  await tab.focus('#answer');
  await tab.keyboard.press('Control+V');
  assert.equal(await ended(tab), 'ended: status 0');
  assert.ok(native(monthly, 'abc\ny\n2\nn\n').stdout.equals(await saved(tab)));
  // A last line without its line end stays in the answer line.
  await tab.click('#again');
  await prompt(tab, 1);
  await tab.evaluate(() => navigator.clipboard.writeText('2\r\nn'));
  await tab.keyboard.press('Control+V');
  await prompt(tab, 2);
  assert.equal(await tab.inputValue('#answer'), 'n');
  await tab.press('#answer', 'Enter');
  await ended(tab);
  assert.ok(native(monthly, '2\nn\n').stdout.equals(await saved(tab)));
  assert.deepEqual(problems, []);
  await context.close();
});

// The numbers under a heading of a transcript, up to the first line that
// is not a number, read here apart from the page's reader.
function listed(text, heading) {
  const lines = text.split('\n');
  const found = [];
  lines.forEach((l, i) => {
    if (l !== heading) return;
    const values = [];
    for (let j = i + 1; j < lines.length && /^-?(\d[\d.e+-]*|nan|inf) *$/.test(lines[j]); j++) values.push(Number(lines[j]));
    found.push(values);
  });
  return found;
}

const charts = (tab) => tab.evaluate(() => window.charts.map((c) => ({ name: c.name, caption: c.caption,
  data: c.plot.data.map((s) => Array.from(s)) })));
const points = (series) => series.filter((v) => v !== null && v !== undefined).length;

test('the charts of choices 1, 2 and 3 hold the program\'s own figures', async () => {
  const { tab, problems, context } = await open();
  await tab.click('button[data-sample="monthly"]');
  const runs = [
    [['1', 'y', '2030', 'n'], ['Trend']],
    [['2', 'n'], ['Moving averages', 'Seasonal indices']],
    [['3', 'n', 'n'], ['Trend', 'Moving averages', 'Seasonal indices', 'Residuals']],
  ];
  for (const [lines, names] of runs) {
    if (lines !== runs[0][0]) await tab.click('#again');
    await answers(tab, lines);
    const out = native(monthly, lines.join('\n') + '\n').stdout.toString('latin1');
    const drawn = await charts(tab);
    assert.deepEqual(drawn.map((c) => c.name), names, lines.join(' '));
    const observed = listed(out, 'The observations are')[0];
    const counts = [];
    for (const c of drawn) {
      counts.push(c.name + ' ' + c.data.slice(1).map(points).join('/'));
      if (c.name === 'Trend') {
        const trend = listed(out, 'The forecasted values are :-')[0];
        const rows = c.data[0].map((x, i) => i).filter((i) => c.data[1][i] !== null);
        assert.deepEqual(rows.map((i) => c.data[1][i]), observed);
        assert.deepEqual(rows.map((i) => c.data[2][i]), trend);
        assert.equal(c.data[0][0], 2021);
        if (lines.includes('2030')) {
          const at = c.data[3].findIndex((v) => v !== null);
          const value = Number(/The forecasted value is (\S+)/.exec(out)[1]);
          assert.equal(c.data[3][at], value);
          assert.ok(Math.abs(c.data[0][at] - 2030) < 1e-3, 'the forecast at 2030: ' + c.data[0][at]);
        }
      } else if (c.name === 'Moving averages') {
        const averages = listed(out, '12 Month Moving Averages are as follows: ')[0];
        assert.deepEqual(c.data[1], observed);
        assert.deepEqual(c.data[2], averages.map((v, i) => (i < 6 || i >= 42 ? null : v)));
      } else if (c.name === 'Seasonal indices') {
        assert.deepEqual(c.data[0], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
        assert.deepEqual(c.data[1], listed(out, 'The computed seasonal indices are:')[0]);
      } else {
        assert.deepEqual(c.data[1], listed(out, 'The error present in the given data is as follows:')[0]);
      }
    }
    report('charts after ' + lines.join(' ') + ': ' + counts.join(', '));
  }
  // Each chart saves as a PNG, and gives back its object URL.
  const download = tab.waitForEvent('download');
  await tab.click('.chart button');
  const png = fs.readFileSync(await (await download).path());
  assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
  await tab.waitForFunction(() => window.objectUrls === 0);
  // A run that fails draws nothing.
  await tab.fill('#text', '12 many 2 2020\n');
  await tab.click('#run');
  await ended(tab);
  assert.deepEqual(await charts(tab), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a saved transcript is drawn with its Data.txt and alone; every transcript of tests/cases draws', async () => {
  const { tab, problems, context } = await open();
  const out = native(monthly, dialogue.join('\n') + '\n').stdout;
  const transcriptFile = path.join(scratch, 'out.txt');
  const dataFile = path.join(scratch, 'Data.txt');
  fs.writeFileSync(transcriptFile, out);
  fs.writeFileSync(dataFile, monthly);
  await tab.setInputFiles('#saved', [transcriptFile, dataFile]);
  await tab.waitForFunction(() => window.charts.length === 4);
  let drawn = await charts(tab);
  assert.equal(drawn[0].data[0][0], 2021);
  const at = drawn[0].data[3].findIndex((v) => v !== null);
  assert.ok(Math.abs(drawn[0].data[0][at] - 2030) < 1e-3);
  assert.match(await tab.textContent('#status'), /drawn with the data of Data.txt; nothing was run/);
  // Dropped anywhere on the page, it is drawn, and the page stays.
  await tab.evaluate(() => { window.charts = []; });
  const dropped = await tab.evaluateHandle((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'out.txt', { type: 'text/plain' }));
    return transfer;
  }, out.toString('latin1'));
  await tab.dispatchEvent('header h1', 'drop', { dataTransfer: dropped });
  await tab.waitForFunction(() => window.charts.length === 4);
  assert.ok(tab.url().endsWith('index.html'));
  // Alone: against the observation's number, the forecast placed by the
  // trace line's coded time and the period of the moving averages.
  await tab.setInputFiles('#saved', transcriptFile);
  await tab.waitForFunction(() => /against the observation/.test(document.getElementById('status').textContent));
  drawn = await charts(tab);
  assert.equal(drawn.length, 4);
  assert.deepEqual(drawn[1].data[0], Array.from({ length: 48 }, (_, i) => i + 1));
  // 2030 is the 109th month from January 2021.
  const alone = drawn[0].data[3].findIndex((v) => v !== null);
  assert.ok(Math.abs(drawn[0].data[0][alone] - 109) < 0.05, 'the forecast at ' + drawn[0].data[0][alone]);
  // A trend alone has no period: its forecast is a value, not a point.
  fs.writeFileSync(transcriptFile, native(monthly, '1\ny\n2030\nn\n').stdout);
  await tab.setInputFiles('#saved', transcriptFile);
  await tab.waitForFunction(() => window.charts.length === 1 && /not on the axis/.test(window.charts[0].caption));
  drawn = await charts(tab);
  assert.equal(drawn[0].data.length, 3);

  const cases = path.join(root, 'tests', 'cases');
  let total = 0;
  for (const name of fs.readdirSync(cases).filter((f) => f.endsWith('.case'))) {
    const text = fs.readFileSync(path.join(cases, name), 'latin1');
    const part = (title) => {
      const m = new RegExp('^=== ' + title.replace('.', '\\.') + '\\n([\\s\\S]*?)(?=^=== |(?![\\s\\S]))', 'm').exec(text);
      return m ? m[1] : null;
    };
    const stdout = part('stdout');
    if (stdout === null) continue;
    for (const data of [part('Data.txt'), null]) {
      const count = await tab.evaluate(([s, d]) => {
        window.showSavedTranscript(Uint8Array.from(s, (c) => c.charCodeAt(0)), d);
        return window.charts.length;
      }, [stdout, data]);
      total += count;
    }
  }
  report('charts drawn from the saved transcripts of tests/cases: ' + total);
  assert.deepEqual(problems, []);
  await context.close();
});

test('memory stays flat over 100 runs', { skip: process.platform !== 'linux' && 'reads /proc' }, async () => {
  // A browser of its own, so that only this page's renderer is counted.
  const own = await chromium.launch({ executablePath: browserPath(), args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'] });
  try {
    const tab = await own.newPage();
    const problems = [];
    tab.on('pageerror', (e) => problems.push('page error: ' + e.message));
    await tab.goto(pathToFileURL(path.join(page, 'index.html')).href);
    await tab.click('button[data-sample="monthly"]');
    const cycle = async () => {
      await answers(tab, ['3', 'n', 'n']);
      await tab.click('#again');
    };
    // Ten runs first, for the code the first runs compile.
    for (let i = 0; i < 10; i++) await cycle();
    const start = await rendererMemory(own, tab);
    for (let i = 0; i < 100; i++) await cycle();
    const end = await rendererMemory(own, tab);
    report('renderer memory: ' + start.toFixed(1) + ' MB after 10 runs, ' + end.toFixed(1) +
      ' MB after 100 more, a growth of ' + (end - start).toFixed(1) + ' MB');
    assert.ok(end - start < 10, 'memory growth ' + (end - start).toFixed(1) + ' MB');
    assert.deepEqual(problems, []);
  } finally {
    await own.close();
  }
});

// The contrast ratio of two CSS colours rgb(r, g, b).
function contrast(a, b) {
  const luminance = (c) => {
    const [r, g, b2] = c.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('axe-core finds no violation before data, mid-dialogue, ended and with charts; the focus ring has 3:1', async () => {
  const { tab, problems, context } = await open();
  const axe = async (state) => {
    await tab.addScriptTag({ path: path.join(here, 'node_modules', 'axe-core', 'axe.min.js') });
    const found = await tab.evaluate(async () => (await window.axe.run(document, { preload: false })).violations
      .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', ')));
    assert.deepEqual(found, [], state);
  };
  assert.match(await tab.textContent('#transcript'), /First choose the data/);
  await axe('before data');
  await tab.click('button[data-sample="monthly"]');
  await prompt(tab, 1);
  await axe('mid-dialogue');
  const paper = await tab.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const ring = await tab.evaluate(() => getComputedStyle(document.getElementById('answer')).outlineColor);
  await tab.keyboard.press('Tab');
  const buttonRing = await tab.evaluate(() => getComputedStyle(document.activeElement).outlineColor);
  for (const [what, colour] of [['answer line', ring], ['button', buttonRing]]) {
    const ratio = contrast(colour, paper);
    report('focus ring of the ' + what + ': ' + colour + ' on ' + paper + ', ' + ratio.toFixed(2) + ':1');
    assert.ok(ratio >= 3, what);
  }
  await tab.click('#end');
  await ended(tab);
  await axe('ended');
  await tab.click('#again');
  await answers(tab, ['3', 'n', 'n']);
  assert.equal((await charts(tab)).length, 4);
  await axe('charts shown');
  assert.deepEqual(problems, []);
  await context.close();
});

test('page weight', () => {
  let raw = 0;
  let gzipped = 0;
  for (const name of fs.readdirSync(page)) {
    const bytes = fs.readFileSync(path.join(page, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  report('page weight: ' + (raw / 1024).toFixed(0) + ' KB, ' + (gzipped / 1024).toFixed(0) + ' KB gzipped');
  assert.ok(raw > 0);
});

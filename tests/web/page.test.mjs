// SPDX-License-Identifier: MIT
// The web page in Chromium, Firefox ESR and WebKitGTK (engines.mjs), opened
// from disk, where any `error` or `unhandledrejection` on the window, any
// breach of the page's policy and any resource not read from the disk
// fails the test:
//
//     node --test tests/web/page.test.mjs      (PAGE and PROGRAM in the environment;
//                                               ENGINES=chromium,firefox,webkit by default)
//
// PAGE is the built page's folder, PROGRAM this machine's timeseries, whose
// bytes the page's must equal: the monthly sample through 3, y, 2030, n
// saved as the terminal writes it, at a laptop's and a phone's width with
// the prompt and the answer line in view at every prompt, and again after
// a resize, a rotation and a zoom of 200 % and 400 %; files picked with
// their own bytes (UTF-16, a byte 0xE9, a UTF-8 é); four lines pasted at
// once, and a thousand at their last prompt within 100 ms (the time from
// Enter to the next prompt, measured in the page); a 20 MB file (BIG_FILE_MB=50 for a larger one); the charts of
// choices 1, 2 and 3 and of saved transcripts, each with its numbers as a
// table; the newest prompt alone announced; the page's policy against
// inline script, eval and the network; axe-core in six states and the
// focus ring's contrast; the dark scheme (axe, and the charts' own
// contrast) and forced colours (Chromium and Firefox; WebKitGTK has none),
// each asked of an engine of its own; printed to PDF, in Chromium and Firefox
// (WebKitWebDriver does not print). The print layout, the renderer's
// memory over 100 runs and the long-task observer are Chromium's alone
// (the DevTools protocol). WebKit runs under LANG=C.UTF-8, whose language "C"
// is no language tag. The figures for the README are printed.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { engineNames, launch } from './engines.mjs';
import { runNative } from './native.mjs';
import { pageCounters, rendererMemory } from './memory.mjs';

const page = path.resolve(process.env.PAGE);
const program = path.resolve(process.env.PROGRAM);
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '..', '..');
const monthly = fs.readFileSync(path.join(root, 'examples', 'monthly', 'Data.txt'));
const quarterly = fs.readFileSync(path.join(root, 'examples', 'quarterly', 'Data.txt'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'timeseries-page-'));
const figures = [];
const report = (line) => {
  figures.push(line);
  console.log(line);
};

const native = (data, answers) => runNative(program, scratch, data, answers);

// A file of the bytes under the name, in a folder of its own.
function file(name, bytes) {
  const dir = fs.mkdtempSync(path.join(scratch, 'file-'));
  fs.writeFileSync(path.join(dir, name), bytes);
  return path.join(dir, name);
}

after(() => {
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log('figures:\n  ' + figures.join('\n  '));
});

const statusOf = (tab) => tab.textContent('#status');
const running = async (tab) => (await statusOf(tab)) === 'running';

// Waits until the program has waited n times for an answer, or has ended.
function prompt(tab, n) {
  return tab.waitFor((k) => window.waits >= k || /^ended:/.test(document.getElementById('status').textContent), n);
}

// Data chosen in a tab that has run before: the count of waits and the
// status of the last run are forgotten first, since the new run starts only
// once the data's first bytes are read, after the choice has returned.
function forgetLastRun(tab) {
  return tab.evaluate(() => { window.waits = 0; document.getElementById('status').textContent = ''; });
}

async function sample(tab, name) {
  await forgetLastRun(tab);
  await tab.click('button[data-sample="' + name + '"]');
}

async function ended(tab) {
  await tab.waitFor(() => /^ended:/.test(document.getElementById('status').textContent));
  return statusOf(tab);
}

// Answers one line at a time, each once the program waits for it.
async function answers(tab, lines, check) {
  let n = 0;
  for (const line of lines) {
    await prompt(tab, ++n);
    if (check) await check(n);
    await tab.type('#answer', line);
    await tab.press('#answer', 'Enter');
  }
  return ended(tab);
}

async function saved(tab) {
  await tab.click('#save');
  return (await tab.download()).bytes;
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
      width: document.documentElement.clientWidth,
      height: document.documentElement.clientHeight,
      paneCut: transcript.scrollWidth > transcript.clientWidth,
      pageCut: document.documentElement.scrollWidth > document.documentElement.clientWidth,
      focused: document.activeElement.id,
    };
  });
}

function inView(l) {
  const inside = (r, o) => r.top >= o.top - 0.5 && r.bottom <= o.bottom + 0.5 && r.left >= o.left - 0.5 && r.right <= o.right + 0.5;
  const view = { top: 0, bottom: l.height, left: 0, right: l.width };
  return { answer: inside(l.answer, view), prompt: inside(l.prompt, view) && inside(l.prompt, l.pane),
    whole: !l.paneCut && !l.pageCut, focused: l.focused === 'answer' };
}

function assertInView(l, where) {
  const seen = inView(l);
  assert.ok(seen.answer, where + ': the answer line ' + JSON.stringify(l.answer) + ' is in view of ' + l.width + 'x' + l.height);
  assert.ok(seen.prompt, where + ': the prompt\'s last line ' + JSON.stringify(l.prompt) + ' is in view in ' + JSON.stringify(l.pane));
  assert.ok(seen.whole, where + ': no line is cut');
  assert.ok(seen.focused, where + ': the answer line has the focus, not ' + l.focused);
}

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

// Every number a text holds, as written.
const numbersIn = (text) => text.match(/-?\d+(\.\d+)?(e[-+]\d+)?/g) || [];

// A series with no value at a row (undefined: its line is drawn through)
// reads as null here, as a gap does.
const charts = (tab) => tab.evaluate(() => window.charts.map((c) => ({ name: c.name, caption: c.caption,
  data: c.plot.data.map((s) => Array.from(s, (v) => (v === undefined ? null : v))) })));
const points = (series) => series.filter((v) => v !== null && v !== undefined).length;

// The channels of a CSS colour rgb(r, g, b) or rgba(r, g, b, a).
const channels = (c) => {
  const [r, g, b, a = 1] = c.match(/\d+(\.\d+)?/g).map(Number);
  return { r, g, b, a };
};

// The relative luminance of an opaque CSS colour.
function luminance(c) {
  const { r, g, b } = channels(c);
  const [lr, lg, lb] = [r, g, b].map((v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
}

// The contrast ratio of a CSS colour a, laid over b if it is translucent,
// against the opaque b.
function contrast(a, b) {
  const over = channels(a);
  const under = channels(b);
  const laid = ['r', 'g', 'b'].map((k) => over[k] * over.a + under[k] * (1 - over.a));
  const [x, y] = [luminance('rgb(' + laid.join(', ') + ')'), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

// What each chart is drawn in, read from its uPlot instance: the colour it
// lies on (the first opaque background from its plot up), its axes' label
// and grid colours, each series' colour (its line's, or its points' when it
// has no line) and dash, and each legend swatch's border.
const chartColours = (tab) => tab.evaluate(() => window.charts.map((c) => {
  const u = c.plot;
  let paper = 'rgb(255, 255, 255)';
  for (let e = u.root; e; e = e.parentElement) {
    const bg = getComputedStyle(e).backgroundColor;
    if (!/^transparent$|^rgba\(.*, 0\)$/.test(bg)) {
      paper = bg;
      break;
    }
  }
  return {
    name: c.name,
    paper,
    axes: u.axes.map((a, i) => ({ text: a.stroke(u, i), grid: a.grid.stroke(u, i) })),
    series: u.series.slice(1).map((s, j) => ({ label: s.label, colour: s.width > 0 ? s.stroke(u, j + 1) : s.points.fill(u, j + 1),
      dash: s.dash ? Array.from(s.dash) : null })),
    swatches: Object.fromEntries(Array.from(u.root.querySelectorAll('.u-legend .u-series')).map((row) => {
      const style = getComputedStyle(row.querySelector('.u-marker'));
      return [row.querySelector('.u-label').textContent, { colour: style.borderTopColor, style: style.borderTopStyle }];
    })),
  };
}));

// Each chart's text at 4.5:1 and each series at 3:1 against what the chart
// lies on; returns the lowest ratios.
function assertChartContrast(drawn, where) {
  let text = Infinity;
  let lines = Infinity;
  for (const c of drawn) {
    for (const a of c.axes) {
      const ratio = contrast(a.text, c.paper);
      text = Math.min(text, ratio);
      assert.ok(ratio >= 4.5, where + ', ' + c.name + ': labels ' + a.text + ' on ' + c.paper + ', ' + ratio.toFixed(2) + ':1');
    }
    for (const s of c.series) {
      const ratio = contrast(s.colour, c.paper);
      lines = Math.min(lines, ratio);
      assert.ok(ratio >= 3, where + ', ' + c.name + ': ' + s.label + ' ' + s.colour + ' on ' + c.paper + ', ' + ratio.toFixed(2) + ':1');
    }
  }
  return { text, lines };
}

// axe-core's violations in the page as it stands.
const axeViolations = (tab) => tab.evaluate(async () => {
  await window.testLoadAxe();
  return (await window.axe.run(document, { preload: false })).violations
    .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
});

// Shows every chart's numbers.
const showNumbers = (tab) => tab.evaluate(() => document.querySelectorAll('#chart-list figure button').forEach((b) => {
  if (/Show numbers/.test(b.textContent)) b.click();
}));

const dialogue = ['3', 'y', '2030', 'n'];

for (const engineName of engineNames) {
  describe(engineName, () => {
    let engine;
    let started;
    before(async () => {
      started = Date.now();
      engine = await launch(engineName, page, scratch);
    });
    after(async () => {
      await engine.close();
      report(engineName + ': ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
    });
    const chromium = engineName === 'chromium';
    const only = (name) => (engineName === name ? false : 'a check of ' + name + '\'s alone');

    // The tab's problems are none, then it closes.
    async function close(tab) {
      assert.deepEqual(await tab.problems(), [], engineName + ': nothing went wrong in the page');
      await tab.close();
    }

    test('the monthly sample through 3, y, 2030, n at three sizes: the prompt and the answer in view, saved as the terminal writes it', async () => {
      const expected = native(monthly, dialogue.join('\n') + '\n').stdout;
      for (const [width, height] of [[1280, 800], [1366, 768], [380, 800]]) {
        const tab = await engine.open({ width, height });
        await tab.click('button[data-sample="monthly"]');
        const status = await answers(tab, dialogue, async (n) => assertInView(await layout(tab), width + 'x' + height + ', prompt ' + n));
        assert.equal(status, 'ended: status 0');
        assert.ok(expected.equals(await saved(tab)), width + 'x' + height + ': the saved transcript');
        if (width === 1280) {
          report(engineName + ': first prompt after choosing the monthly sample: ' + (await tab.evaluate(() => window.firstPrompt)).toFixed(0) + ' ms');
          await tab.click('#again');
          await answers(tab, dialogue);
          assert.ok(expected.equals(await saved(tab)), 'Run again');
          const times = await tab.evaluate(() => window.answerTimes);
          assert.equal(times.length, 6);  // the last answer of a run ends it
          report(engineName + ': answer to next prompt: ' + times.map((t) => t.toFixed(1)).join(', ') + ' ms');
        }
        await tab.waitFor(() => window.objectUrls === 0);
        await close(tab);
      }
    });

    test('after a resize, a rotation and a zoom the prompt and the answer line come back into view', async () => {
      // A zoom is the layout it gives: at 200 % a 1280x800 window is a
      // 640x400 viewport of CSS pixels two device pixels wide (in WebKit,
      // whose zoom WebDriver does not reach, without the device pixels).
      // WebKit's window is no narrower than 447 px: there the page is in a
      // frame of each size, which is what the page itself sees.
      const tab = await engine.open({ width: 1280, height: 800 }, { framed: true });
      await tab.click('button[data-sample="monthly"]');
      const steps = [
        [1, 'at 1280x800', null],
        [1, 'resized to 380x800', [380, 800]],
        [2, '380x800 rotated to 800x380', [800, 380]],
        [3, 'at 1280x800 zoomed to 200 %', [1280, 800, 2]],
        [3, 'zoomed to 400 %', [1280, 800, 4]],
        [4, 'at 380x800', [380, 800]],
        [4, 'zoomed back to 100 % at 1280x800', [1280, 800, 1]],
      ];
      let answered = 0;
      for (const [n, where, size] of steps) {
        while (answered < n - 1) {
          await tab.type('#answer', dialogue[answered++]);
          await tab.press('#answer', 'Enter');
        }
        await prompt(tab, n);
        if (size) await tab.resize(...size);
        // The page answers the resize within a few frames.
        const until = Date.now() + 2000;
        let seen;
        do {
          seen = await layout(tab);
          const v = inView(seen);
          if (v.answer && v.prompt && v.whole && v.focused) break;
        } while (Date.now() < until);
        assertInView(seen, where + ', prompt ' + n);
      }
      await tab.type('#answer', dialogue[answered]);
      await tab.press('#answer', 'Enter');
      assert.equal(await ended(tab), 'ended: status 0');
      await close(tab);
    });

    test('the picker hands the program the file\'s own bytes, and its messages come back as bytes', async () => {
      const tab = await engine.open();
      const files = [
        ['UTF-16LE', Buffer.from('\ufeff4 2 1 2019\n1\n2\n', 'utf16le')],
        ['the byte 0xE9', Buffer.from('1 1 2 2000\n5\xe9\n', 'latin1')],
        ['a UTF-8 é', Buffer.from('1 1 2 2000\n5é\n', 'utf8')],
        ['a title in UTF-8', Buffer.from('Ventes é\n4 2 1 2019\n1\n2\n', 'utf8')],
      ];
      for (const [name, bytes] of files) {
        await forgetLastRun(tab);
        await tab.setFiles('#file', [file('Data.txt', bytes)]);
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
      const again = file('again.txt', monthly);
      for (let i = 0; i < 2; i++) {
        await tab.setFiles('#file', [again]);
        await tab.waitFor(() => window.waits === 1 && document.getElementById('data-note').textContent.startsWith('Data: again'));
        await tab.click('#end');
        await ended(tab);
        await tab.evaluate(() => { document.getElementById('data-note').textContent = ''; });
      }
      // New data in the middle of a run: the run it replaces writes no more.
      await sample(tab, 'monthly');
      await prompt(tab, 1);
      await sample(tab, 'quarterly');
      await answers(tab, ['2', 'n']);
      const replacing = native(quarterly, '2\nn\n').stdout;
      assert.ok(replacing.equals(await saved(tab)), 'the replacing run alone');
      // The transcript's text less what was typed, however it is laid out.
      const shown = await tab.evaluate(() => {
        const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
        let text = '';
        for (let n = walker.nextNode(); n; n = walker.nextNode()) if (!n.parentElement.closest('.typed')) text += n.data;
        return text;
      });
      assert.equal(shown, replacing.toString('utf8'), 'the replacing run alone is shown');
      assert.equal(await tab.evaluate(() => window.runsAlive), 0, 'the replaced run has ended');
      // Text typed in the box goes in as UTF-8, and a sample does not replace it.
      await tab.fill('#text', '12 many 2 2020 é\n');
      await sample(tab, 'yearly');
      await prompt(tab, 1);
      assert.equal(await tab.inputValue('#text'), '12 many 2 2020 é\n');
      await tab.click('#end');
      await ended(tab);
      await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
      await tab.click('#run');
      assert.equal(await ended(tab), 'ended: status 1');
      const terminal = native(Buffer.from('12 many 2 2020 é\n', 'utf8'), '');
      assert.equal(await tab.textContent('#transcript .stderr'), terminal.stderr.toString('utf8'));
      await close(tab);
    });

    test('a big file is named, not shown, and reaches its first prompt (without a long task, in Chromium)', async () => {
      const tab = await engine.open();
      // Long tasks are observed in Chromium alone.
      if (chromium) {
        await tab.evaluate(() => {
          window.longest = 0;
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
          }).observe({ type: 'longtask', buffered: false });
        });
        // The observer sees a long task when there is one.
        await tab.evaluate(() => setTimeout(() => { const t = performance.now(); while (performance.now() - t < 150); }, 0));
        await tab.waitFor(() => window.longest >= 100);
      }
      // A small file is shown in the box.
      await tab.setFiles('#file', [file('Data.txt', monthly)]);
      await prompt(tab, 1);
      assert.equal(await tab.inputValue('#text'), monthly.toString('utf8'));
      const sizes = [20, Number(process.env.BIG_FILE_MB || 0)].filter((mb) => mb > 0);
      for (const mb of sizes) {
        // The monthly sample, then lines the program never reads.
        const big = path.join(scratch, engineName + '-big-' + mb + '.txt');
        const filler = Buffer.from('100.0\n'.repeat(1 << 16));
        const fd = fs.openSync(big, 'w');
        fs.writeSync(fd, monthly);
        for (let size = monthly.length; size < mb * 1048576; size += filler.length) fs.writeSync(fd, filler);
        fs.closeSync(fd);
        await tab.evaluate(() => { window.longest = 0; });
        await tab.setFiles('#file', [big]);
        await tab.waitFor((name) => window.firstPrompt !== null && window.waits >= 1 &&
          document.getElementById('data-note').textContent.startsWith('Data: ' + name), path.basename(big), 60000);
        const first = await tab.evaluate(() => window.firstPrompt);
        const longest = await tab.evaluate(() => window.longest);
        assert.equal(await tab.inputValue('#text'), '', mb + ' MB: not shown in the box');
        assert.match(await tab.textContent('#data-note'), /MB, too large to show/);
        const status = await answers(tab, ['1', 'n', 'n']);
        assert.equal(status, 'ended: status 0');
        assert.ok(native(fs.readFileSync(big), '1\nn\nn\n').stdout.equals(await saved(tab)), mb + ' MB: the transcript');
        report(engineName + ': ' + mb + ' MB file: first prompt ' + first.toFixed(0) + ' ms after choosing it' + (chromium
          ? ', ' + (longest ? 'longest task ' + longest.toFixed(0) + ' ms' : 'no task of 50 ms or more') : ''));
        if (chromium) assert.ok(longest < 1000, mb + ' MB: the page stays responsive');
        fs.rmSync(big);
      }
      await close(tab);
    });

    test('four lines pasted at once are four answers, as in a terminal', async () => {
      const tab = await engine.open();
      await tab.click('button[data-sample="monthly"]');
      await prompt(tab, 1);
      await tab.paste('#answer', 'abc\ny\n2\nn\n');
      assert.equal(await ended(tab), 'ended: status 0');
      assert.ok(native(monthly, 'abc\ny\n2\nn\n').stdout.equals(await saved(tab)));
      // A last line without its line end stays in the answer line.
      await tab.click('#again');
      await prompt(tab, 1);
      await tab.paste('#answer', '2\r\nn');
      await prompt(tab, 2);
      assert.equal(await tab.inputValue('#answer'), 'n');
      await tab.press('#answer', 'Enter');
      await ended(tab);
      assert.ok(native(monthly, '2\nn\n').stdout.equals(await saved(tab)));
      await close(tab);
    });

    test('a thousand lines pasted reach their last prompt within 100 ms; the time from Enter to the next prompt, measured in the page', async () => {
      const tab = await engine.open();
      await tab.click('button[data-sample="monthly"]');
      await prompt(tab, 1);
      // Times taken in the page: from the Enter key, or the paste, to the
      // next prompt in the transcript (the program waits once its prompt is
      // shown), and to the end of the page's work at it (laid out and
      // followed), a microtask after.
      await tab.evaluate(() => {
        const t = (window.testTimes = { enter: null, paste: null, answers: [], shown: null, done: null });
        window.addEventListener('keydown', (e) => {
          if (e.key === 'Enter' && e.target.id === 'answer') t.enter = performance.now();
        }, true);
        window.addEventListener('paste', () => {
          t.paste = performance.now();
        }, true);
        window.timeseriesHooks.push({
          waited: () => {
            const now = performance.now();
            if (t.enter !== null) t.answers.push(now - t.enter);
            const pastedAt = t.paste;
            if (pastedAt !== null) {
              t.shown = now - pastedAt;
              queueMicrotask(() => {
                t.done = performance.now() - pastedAt;
              });
            }
            t.enter = t.paste = null;
          },
        });
      });
      // A wrong choice and "y" give a prompt each.
      const typed = [];
      for (let i = 0; i < 10; i++) typed.push('x', 'y');
      for (let n = 0; n < typed.length; n++) {
        await tab.type('#answer', typed[n]);
        await tab.press('#answer', 'Enter');
        await prompt(tab, n + 2);
      }
      const pasted = [];
      for (let i = 0; i < 500; i++) pasted.push('x', 'y');
      await tab.paste('#answer', pasted.join('\n') + '\n');
      await tab.waitFor(() => window.testTimes.done !== null, null, 60000);
      const times = await tab.evaluate(() => window.testTimes);
      const sorted = times.answers.slice().sort((a, b) => a - b);
      const median = (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
      report(engineName + ': Enter to the next prompt: median ' + median.toFixed(1) + ' ms of ' + sorted.length +
        ' answers (' + sorted[0].toFixed(1) + ' to ' + sorted[sorted.length - 1].toFixed(1) + ' ms); 1,000 lines pasted: ' +
        'the last prompt in ' + times.shown.toFixed(0) + ' ms, laid out in ' + times.done.toFixed(0) + ' ms');
      assert.equal(sorted.length, typed.length, 'each answer timed');
      // The prompt is in the transcript, and laid out in view, within
      // 100 ms (the whole transcript of ninety thousand characters laid
      // out would take 60 ms in WebKit).
      assert.ok(times.shown < 100, '1,000 pasted lines reach their last prompt in ' + times.shown.toFixed(0) + ' ms');
      assert.ok(times.done < 100, 'and the page has laid it out in ' + times.done.toFixed(0) + ' ms');
      assert.equal(await tab.inputValue('#answer'), '');
      // The last prompt in view, the whole of the program's text shown in
      // order, the answers among it.
      assertInView(await layout(tab), 'after the paste');
      const all = typed.concat(pasted).map((l) => l + '\n').join('');
      const expected = native(monthly, all).stdout;
      const [program, answered] = await tab.evaluate(() => {
        const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
        const text = ['', ''];
        for (let n = walker.nextNode(); n; n = walker.nextNode()) text[n.parentElement.closest('.typed') ? 1 : 0] += n.data;
        return text;
      });
      assert.equal(program, expected.toString('utf8'), 'the program\'s text as shown');
      assert.equal(answered, all, 'the answers as shown');
      await tab.click('#end');
      await ended(tab);
      assert.ok(expected.equals(await saved(tab)), 'the bytes of the dialogue');
      await close(tab);
    });

    test('the charts of choices 1, 2 and 3 hold the program\'s own figures, each with a name and its numbers as a table', async () => {
      const tab = await engine.open();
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
            assert.deepEqual(c.data[1], listed(out, 'The computed seasonal indices are:')[0]);
          } else {
            assert.deepEqual(c.data[1], listed(out, 'The error present in the given data is as follows:')[0]);
          }
        }
        // Each figure is named, and its numbers are a table: shown by its
        // button, with the chart's every drawn value in it.
        const tables = await tab.evaluate(async () => {
          const found = [];
          for (const fig of document.querySelectorAll('#chart-list figure')) {
            const button = Array.from(fig.querySelectorAll('button')).find((b) => /Show numbers/.test(b.textContent));
            const table = fig.querySelector('table.numbers');
            const hiddenBefore = !table || table.hidden;
            if (button) button.click();
            await new Promise((r) => requestAnimationFrame(r));
            found.push({
              label: fig.getAttribute('aria-label') || (fig.getAttribute('aria-labelledby') &&
                document.getElementById(fig.getAttribute('aria-labelledby')).textContent) || '',
              button: Boolean(button),
              expanded: button ? button.getAttribute('aria-expanded') : null,
              hiddenBefore,
              shown: table ? !table.hidden && table.getBoundingClientRect().height > 0 : false,
              caption: table && table.caption ? table.caption.textContent : '',
              cells: table ? Array.from(table.querySelectorAll('tbody td')).map((td) => td.textContent) : [],
            });
            if (button) button.click();
          }
          return found;
        });
        assert.equal(tables.length, drawn.length);
        tables.forEach((t, i) => {
          assert.ok(t.label.startsWith(drawn[i].name), drawn[i].name + ': the figure is named, not ' + JSON.stringify(t.label));
          assert.ok(t.button && t.hiddenBefore && t.shown && t.expanded === 'true', drawn[i].name + ': "Show numbers" shows its table');
          assert.ok(t.caption.length > 0, drawn[i].name + ': the table has a caption');
          const values = drawn[i].data.slice(1).flat().filter((v) => v !== null && Number.isFinite(v));
          const cells = new Set(t.cells.map(Number));
          for (const v of values) assert.ok(cells.has(v) || cells.has(Number(v.toPrecision(6))), drawn[i].name + ': ' + v + ' is in its table');
        });
        report(engineName + ': charts after ' + lines.join(' ') + ': ' + counts.join(', '));
      }
      // Each chart saves as a PNG, and gives back its object URL.
      await tab.click('.chart button');
      const png = (await tab.download()).bytes;
      assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
      await tab.waitFor(() => window.objectUrls === 0);
      // A run that fails draws nothing.
      await tab.fill('#text', '12 many 2 2020\n');
      await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
      await tab.click('#run');
      await ended(tab);
      assert.deepEqual(await charts(tab), []);
      await close(tab);
    });

    test('the charting library\'s language is a valid tag whatever the browser reports (WebKit under LANG=C.UTF-8 says "C")', async () => {
      const tab = await engine.open();
      // What the browser reports, under what the page may have put in its place.
      const language = await tab.evaluate(() => Object.getOwnPropertyDescriptor(Navigator.prototype, 'language').get.call(navigator));
      report(engineName + ': navigator.language is ' + JSON.stringify(language));
      if (engineName === 'webkit' && !process.env.WEBKIT_LANG) assert.equal(language, 'C', 'WebKit is run under LANG=C.UTF-8');
      await tab.click('button[data-sample="quarterly"]');
      assert.equal(await answers(tab, ['3', 'y', '2030', 'n']), 'ended: status 0');
      assert.equal((await charts(tab)).length, 4);
      await close(tab);
    });

    test('a saved transcript is drawn with its Data.txt and alone; every transcript of tests/cases draws', async () => {
      const tab = await engine.open();
      const out = native(monthly, dialogue.join('\n') + '\n').stdout;
      const dir = fs.mkdtempSync(path.join(scratch, 'saved-'));
      const transcriptFile = path.join(dir, 'out.txt');
      const dataFile = path.join(dir, 'Data.txt');
      fs.writeFileSync(transcriptFile, out);
      fs.writeFileSync(dataFile, monthly);
      await tab.setFiles('#saved', [transcriptFile, dataFile]);
      await tab.waitFor(() => window.charts.length === 4);
      let drawn = await charts(tab);
      assert.equal(drawn[0].data[0][0], 2021);
      const at = drawn[0].data[3].findIndex((v) => v !== null);
      assert.ok(Math.abs(drawn[0].data[0][at] - 2030) < 1e-3);
      assert.match(await statusOf(tab), /drawn with the data of Data.txt; nothing was run/);
      // Dropped anywhere on the page, it is drawn, and the page stays.
      await tab.evaluate(() => { window.charts = []; });
      await tab.evaluate((text) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], 'out.txt', { type: 'text/plain' }));
        document.querySelector('header h1').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, out.toString('latin1'));
      await tab.waitFor(() => window.charts.length === 4);
      assert.ok((await tab.evaluate(() => location.href)).endsWith('index.html'));
      // Alone: against the observation's number, and the forecast not
      // placed: its six digits and the trace line's do not fix the time
      // typed without the data's own times.
      await tab.setFiles('#saved', [transcriptFile]);
      await tab.waitFor(() => /against the observation/.test(document.getElementById('status').textContent));
      drawn = await charts(tab);
      assert.equal(drawn.length, 4);
      assert.deepEqual(drawn[1].data[0], Array.from({ length: 48 }, (_, i) => i + 1));
      assert.equal(drawn[0].data.length, 3);
      assert.match(drawn[0].caption, /the transcript alone does not hold the time typed/);
      // A trend alone has no period: its forecast is a value, not a point.
      fs.writeFileSync(transcriptFile, native(monthly, '1\ny\n2030\nn\n').stdout);
      await tab.setFiles('#saved', [transcriptFile]);
      await tab.waitFor(() => window.charts.length === 1 && /not on the axis/.test(window.charts[0].caption));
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
          total += await tab.evaluate(async ([s, d]) => {
            await window.showSavedTranscript(Uint8Array.from(s, (c) => c.charCodeAt(0)), d);
            return window.charts.length;
          }, [stdout, data]);
        }
      }
      report(engineName + ': charts drawn from the saved transcripts of tests/cases: ' + total);
      await close(tab);
    });

    test('only the newest prompt is announced, not the transcript', async () => {
      const tab = await engine.open();
      const live = () => tab.evaluate(() => Array.from(document.querySelectorAll('[aria-live], [role="status"], [role="log"], [role="alert"]'))
        .filter((e) => e.getAttribute('aria-live') !== 'off').map((e) => ({ id: e.id, text: e.textContent })));
      await tab.click('button[data-sample="monthly"]');
      const expected = ['3-to get time series analysis of the given data', 'else any key for no',
        'Enter the time for which you want the forecast', 'Press \'y\' for Yes or \'n\' for No'];
      await answers(tab, dialogue, async (n) => {
        const regions = await live();
        assert.ok(!regions.some((r) => r.id === 'transcript'), 'the transcript is no live region');
        const prompts = regions.filter((r) => r.id === 'prompt-live');
        assert.equal(prompts.length, 1, 'one region for the prompt');
        const said = prompts[0].text;
        assert.ok(said.includes(expected[n - 1]), 'prompt ' + n + ' is announced: ' + JSON.stringify(said));
        assert.ok(numbersIn(said).length <= 4, 'prompt ' + n + ': no figures of the analysis are announced: ' + JSON.stringify(said));
      });
      await close(tab);
    });

    test('the page\'s policy: its own scripts and its WebAssembly, no inline script, no eval, no connection', async () => {
      const tab = await engine.open();
      const policy = await tab.evaluate(() => {
        const m = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
        return m ? m.content : '';
      });
      assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'/);
      assert.match(policy, /connect-src 'none'/);
      assert.match(policy, /default-src 'none'/);
      // The program runs (its WebAssembly compiled) under it.
      await tab.click('button[data-sample="yearly"]');
      await prompt(tab, 1);
      const outside = file('outside.js', 'window.outsideRan = true;\n');
      const tried = await tab.evaluate(async (outsideUrl) => {
        const result = {};
        const inline = document.createElement('script');
        inline.textContent = 'window.inlineRan = true;';
        document.head.appendChild(inline);
        const handler = document.createElement('div');
        handler.setAttribute('onclick', 'window.handlerRan = true;');
        document.body.appendChild(handler);
        handler.click();
        handler.remove();
        // From a task of the page's own: a driver's evaluation may itself
        // be let past the policy.
        await new Promise((resolve) => setTimeout(() => {
          try { result.eval = window.eval('1 + 1'); } catch (e) { result.eval = e.name; }
          try { result.fn = new Function('return 2')(); } catch (e) { result.fn = e.name; }
          resolve();
        }, 0));
        for (const [what, url] of [['connect', 'http://127.0.0.1:9/'], ['file', location.href]]) {
          try { await fetch(url); result[what] = 'fetched'; } catch (e) { result[what] = e.name; }
        }
        result.image = await new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve('loaded');
          img.onerror = () => resolve('refused');
          img.src = 'http://127.0.0.1:9/x.png';
        });
        result.outside = await new Promise((resolve) => {
          const s = document.createElement('script');
          s.src = outsideUrl;
          s.onload = () => resolve(window.outsideRan ? 'ran' : 'loaded');
          s.onerror = () => resolve('refused');
          document.head.appendChild(s);
        });
        await new Promise((r) => setTimeout(r, 100));
        result.inline = Boolean(window.inlineRan);
        result.handler = Boolean(window.handlerRan);
        result.violations = window.testProblems.splice(0).filter((p) => p.startsWith('policy: ')).map((p) => p.split(' ')[1]);
        return result;
      }, 'file://' + outside);
      report(engineName + ': the policy against ' + JSON.stringify(tried));
      assert.equal(tried.inline, false, 'an inline script does not run');
      assert.equal(tried.handler, false, 'an inline handler does not run');
      assert.equal(tried.eval, 'EvalError', 'eval is refused');
      assert.equal(tried.fn, 'EvalError', 'the Function constructor is refused');
      assert.equal(tried.connect, 'TypeError', 'no connection');
      // Firefox lets a page from disk read another file with fetch (a read
      // of the disk, not a connection); Chromium and WebKit refuse it.
      if (engineName !== 'firefox') assert.equal(tried.file, 'TypeError', 'no fetch of a file');
      assert.equal(tried.image, 'refused', 'no image off the disk');
      for (const directive of ['script-src-elem', 'connect-src']) assert.ok(tried.violations.includes(directive), directive + ' is reported');
      // From disk, 'self' is every file: a script from another folder
      // runs (it is only there if someone put it on the disk); the policy
      // keeps out what no file holds, inline script, eval and the network.
      report(engineName + ': a script from another folder of the disk ' + tried.outside);
      await tab.clearProblems();
      await close(tab);
    });

    // WebKitWebDriver has no command to print; Firefox over WebDriver BiDi
    // prints, but only the DevTools protocol shows the print layout.
    test('printed, the whole transcript and every chart are on paper', { skip: engineName === 'webkit' && 'WebKitWebDriver does not print' }, async () => {
      const tab = await engine.open();
      await tab.click('button[data-sample="monthly"]');
      assert.equal(await answers(tab, dialogue), 'ended: status 0');
      const out = native(monthly, dialogue.join('\n') + '\n').stdout.toString('utf8');
      // In the print layout nothing scrolls or overflows: the transcript
      // and each chart are as large as they are.
      if (chromium) await tab.page.emulateMediaType('print');
      const cut = !chromium ? [] : await tab.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const found = [];
        for (const e of document.querySelectorAll('#transcript, #chart-list figure, #chart-list canvas, #charts')) {
          const r = e.getBoundingClientRect();
          if (e.scrollHeight > e.clientHeight + 1 || e.scrollWidth > e.clientWidth + 1) found.push((e.id || e.tagName) + ' scrolls');
          if (r.right > width + 0.5 || r.left < -0.5) found.push((e.id || e.tagName) + ' outside the page');
        }
        return found;
      });
      if (chromium) {
        await tab.page.emulateMediaType(null);
        assert.deepEqual(cut, [], 'nothing clipped in print');
      }
      const pdf = path.join(scratch, engineName + '-printed.pdf');
      await tab.pdf(pdf);
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      assert.equal(text.status, 0, 'pdftotext: ' + text.stderr);
      const expected = numbersIn(out);
      const printed = numbersIn(text.stdout);
      // The transcript's numbers in order among the printed ones.
      let i = 0;
      for (const n of printed) if (i < expected.length && n === expected[i]) i++;
      const pages = /Pages:\s+(\d+)/.exec(spawnSync('pdfinfo', [pdf], { encoding: 'utf8' }).stdout)[1];
      // The charts are drawn again for print: Chromium records a canvas
      // drawn as the page is printed as vector graphics (the axes' titles,
      // which only the canvas holds, are text on paper), Firefox prints it
      // as a picture. pdfimages -list: a header of two lines, then a line
      // a picture whose 13th and 14th columns are its pixels an inch
      // across and down (a mask of a picture is listed after it).
      const listed = spawnSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).stdout.trim().split('\n').slice(2)
        .map((l) => l.trim().split(/\s+/)).filter((c) => c[2] === 'image');
      const ppi = listed.map((c) => Math.min(Number(c[12]), Number(c[13])));
      const titles = (text.stdout.match(/time \(years\)/g) || []).length;
      report(engineName + ': printed: ' + i + ' of the transcript\'s ' + expected.length + ' numbers, ' + listed.length +
        ' pictures' + (ppi.length ? ' at ' + ppi.join(', ') + ' pixels an inch' : '') + ', ' + titles +
        ' axis titles as text, on ' + pages + ' A4 pages');
      assert.equal(i, expected.length, 'every number of the transcript is printed, in order');
      // Three of the four charts are against time.
      assert.ok(listed.length >= 4 || titles >= 3, 'the four charts are printed, as pictures or as vector graphics');
      assert.ok(ppi.every((v) => v >= 200), 'the charts\' pictures have 200 pixels an inch or more: ' + ppi.join(', '));
      await close(tab);
    });

    test('memory stays flat over 100 runs', { skip: only('chromium') || (process.platform !== 'linux' && 'reads /proc') }, async () => {
      // A browser of its own, so that only this page's renderer is counted.
      const own = await launch('chromium', page, scratch);
      try {
        const tab = await own.open();
        await tab.click('button[data-sample="monthly"]');
        const cycle = async () => {
          await answers(tab, ['3', 'n', 'n']);
          await tab.click('#again');
        };
        // Ten runs first, for the code the first runs compile.
        for (let i = 0; i < 10; i++) await cycle();
        const start = await rendererMemory(own, tab);
        const before = await pageCounters(tab);
        for (let i = 0; i < 100; i++) await cycle();
        const end = await rendererMemory(own, tab);
        const after = await pageCounters(tab);
        report(engineName + ': renderer memory: ' + start.toFixed(1) + ' MB after 10 runs, ' + end.toFixed(1) +
          ' MB after 100 more, a growth of ' + (end - start).toFixed(1) + ' MB; JavaScript heap ' +
          before.heap.toFixed(2) + ' to ' + after.heap.toFixed(2) + ' MB, nodes ' + before.nodes + ' to ' +
          after.nodes + ', listeners ' + before.listeners + ' to ' + after.listeners);
        // Nothing of a run is kept by the page: its heap, documents and
        // listeners stay as they were (a module instance kept a run grows the
        // heap by 1.4 MB over the hundred, and the renderer by 17 MB);
        // Chromium's nodes grow by the answer line's undo history alone, three
        // typed answers a run, which it caps.
        assert.ok(after.heap - before.heap < 0.75, 'JavaScript heap growth ' + (after.heap - before.heap).toFixed(2) + ' MB');
        assert.equal(after.documents, before.documents, 'documents');
        assert.equal(after.listeners, before.listeners, 'listeners');
        assert.ok(after.nodes - before.nodes <= 4 * 100, 'nodes grew by ' + (after.nodes - before.nodes));
        // The renderer's memory as a whole: a bound on what the engine keeps
        // for the page's drawing and runs (its canvases' and allocator's
        // pages, about 12 MB over the hundred, less a run as runs go on:
        // about 150, 100 and 85 KB a run in three fifties).
        assert.ok(end - start < 20, 'memory growth ' + (end - start).toFixed(1) + ' MB');
        assert.deepEqual(await tab.problems(), []);
      } finally {
        await own.close();
      }
    });

    test('axe-core finds no violation before data, mid-dialogue, ended, with charts and their numbers shown, at 400 %; the focus ring has 3:1', async () => {
      const tab = await engine.open({ width: 1280, height: 800 }, { framed: true });
      const axe = async (state) => {
        const found = await tab.evaluate(async () => {
          await window.testLoadAxe();
          return (await window.axe.run(document, { preload: false })).violations
            .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
        });
        assert.deepEqual(found, [], state);
      };
      assert.match(await tab.textContent('#transcript'), /First choose the data/);
      await axe('before data');
      await tab.click('button[data-sample="monthly"]');
      await prompt(tab, 1);
      await axe('mid-dialogue');
      const paper = await tab.evaluate(() => getComputedStyle(document.body).backgroundColor);
      const ring = await tab.evaluate(() => getComputedStyle(document.getElementById('answer')).outlineColor);
      await tab.press('#answer', 'Tab');
      const buttonRing = await tab.evaluate(() => getComputedStyle(document.activeElement).outlineColor);
      for (const [what, colour] of [['answer line', ring], ['button', buttonRing]]) {
        const ratio = contrast(colour, paper);
        report(engineName + ': focus ring of the ' + what + ': ' + colour + ' on ' + paper + ', ' + ratio.toFixed(2) + ':1');
        assert.ok(ratio >= 3, what);
      }
      await tab.click('#end');
      await ended(tab);
      await axe('ended');
      await tab.click('#again');
      await answers(tab, ['3', 'n', 'n']);
      assert.equal((await charts(tab)).length, 4);
      await axe('charts shown');
      await tab.evaluate(() => document.querySelectorAll('#chart-list figure button').forEach((b) => {
        if (/Show numbers/.test(b.textContent)) b.click();
      }));
      await axe('numbers shown');
      await tab.resize(1280, 800, 4);
      await axe('zoomed to 400 %');
      await close(tab);
    });

    test('the dark scheme where the system asks for it: axe finds no violation; the charts\' text has 4.5:1 and their lines 3:1, as in the light, and on paper', async () => {
      // The light, in the engine of the other tests.
      const plain = await engine.open();
      await plain.click('button[data-sample="monthly"]');
      assert.equal(await answers(plain, ['3', 'n', 'n']), 'ended: status 0');
      const light = assertChartContrast(await chartColours(plain), 'light');
      // The scheme changed under the open page (Chromium's emulation alone
      // does that): the charts are drawn again, in its colours.
      if (chromium) {
        await plain.evaluate(() => { window.charts[0].plot.testOld = true; });
        await (await plain.page.createCDPSession()).send('Emulation.setEmulatedMedia',
          { features: [{ name: 'prefers-color-scheme', value: 'dark' }] });
        await plain.waitFor(() => window.charts.length === 4 && !window.charts[0].plot.testOld);
        const switched = await chartColours(plain);
        assertChartContrast(switched, 'switched to dark');
        assert.ok(luminance(switched[0].axes[1].text) > luminance(switched[0].paper), 'switched: light labels on dark');
      }
      await close(plain);
      // An engine of its own that asks for the dark scheme (Chromium's
      // emulation, Firefox's preference, MiniBrowser's --dark-mode).
      const own = await launch(engineName, page, scratch, { dark: true });
      try {
        const tab = await own.open();
        assert.ok(await tab.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches), 'the engine asks for the dark scheme');
        const ink = await tab.evaluate(() => getComputedStyle(document.body).color);
        const paper = await tab.evaluate(() => getComputedStyle(document.body).backgroundColor);
        assert.ok(luminance(paper) < luminance(ink), 'light text on a dark page: ' + ink + ' on ' + paper);
        assert.deepEqual(await axeViolations(tab), [], 'dark, before data');
        await tab.click('button[data-sample="monthly"]');
        assert.equal(await answers(tab, ['3', 'n', 'n']), 'ended: status 0');
        const drawn = await chartColours(tab);
        assert.equal(drawn.length, 4);
        for (const c of drawn) assert.equal(c.paper, paper, c.name + ' lies on the dark page');
        const dark = assertChartContrast(drawn, 'dark');
        await showNumbers(tab);
        assert.deepEqual(await axeViolations(tab), [], 'dark, the charts and their numbers shown');
        // Printed from the dark screen, the charts are drawn in the light
        // colours of paper, and in the dark again after (WebKitWebDriver
        // does not print); so are the finer copies drawn for print: their
        // opaque pixels dark ink (the labels, titles and observations),
        // none the dark scheme's light ink.
        if (engineName !== 'webkit') {
          await tab.evaluate(() => {
            window.addEventListener('beforeprint', () => {
              window.testPrinted = window.charts.map((c) => c.plot.axes.map((a, i) => a.stroke(c.plot, i))).flat();
              window.testCopies = Array.from(document.querySelectorAll('#chart-list .plot-print canvas'), (canvas) => {
                const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
                const ink = { dark: 0, light: 0 };
                for (let i = 0; i < pixels.length; i += 4) {
                  if (pixels[i + 3] < 200) continue;
                  const sum = pixels[i] + pixels[i + 1] + pixels[i + 2];
                  if (sum < 150) ink.dark++;
                  else if (sum > 600) ink.light++;
                }
                return ink;
              });
            });
          });
          await tab.pdf(path.join(scratch, engineName + '-dark.pdf'));
          const printed = await tab.evaluate(() => window.testPrinted);
          assert.equal(printed.length, 8, 'the charts\' axes as printed');
          for (const colour of printed) assert.ok(contrast(colour, 'rgb(255, 255, 255)') >= 4.5, 'printed labels ' + colour + ' on white');
          const copies = await tab.evaluate(() => window.testCopies);
          assert.equal(copies.length, 4, 'a copy for print of each chart');
          copies.forEach((ink, i) => {
            assert.ok(ink.dark > 300 && ink.light === 0, drawn[i].name + '\'s copy for print in paper\'s colours: ' +
              ink.dark + ' pixels of dark ink, ' + ink.light + ' of light');
          });
          await tab.waitFor(() => window.charts.length === 4);
          assert.deepEqual((await chartColours(tab)).map((c) => c.axes[0].text), drawn.map((c) => c.axes[0].text), 'dark again after printing');
        }
        // The program's message on standard error, after answers typed.
        await tab.fill('#text', '12 many 2 2020\n');
        await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
        await tab.click('#run');
        assert.equal(await ended(tab), 'ended: status 1');
        assert.deepEqual(await axeViolations(tab), [], 'dark, a message on standard error');
        report(engineName + ': the charts\' lowest contrast: text ' + light.text.toFixed(2) + ':1 and lines ' +
          light.lines.toFixed(2) + ':1 in the light, ' + dark.text.toFixed(2) + ':1 and ' + dark.lines.toFixed(2) + ':1 in the dark');
        await close(tab);
      } finally {
        await own.close();
      }
    });

    test('forced colours: the charts\' labels, titles, grid and legend swatches in the system\'s colours, the fitted lines dashed', {
      skip: engineName === 'webkit' && 'WebKitGTK has no forced colours: (forced-colors: none) always matches there',
    }, async () => {
      // The system's colours as the page resolves them.
      const system = (tab) => tab.evaluate(() => {
        const probe = document.createElement('span');
        probe.style.forcedColorAdjust = 'none';
        document.body.appendChild(probe);
        const found = {};
        for (const name of ['Canvas', 'CanvasText', 'GrayText', 'Highlight', 'LinkText']) {
          probe.style.color = name;
          found[name] = getComputedStyle(probe).color;
        }
        probe.remove();
        return found;
      });
      // The pixels of each chart's canvas in the text's colour outside its
      // plotting area: its tick labels and axis titles, as drawn.
      const labelPixels = (tab, colour) => tab.evaluate((want) => {
        const [r, g, b] = want.match(/\d+/g).map(Number);
        return window.charts.map((c) => {
          const u = c.plot;
          const canvas = u.ctx.canvas;
          const pixels = u.ctx.getImageData(0, 0, canvas.width, canvas.height).data;
          const { left, top, width, height } = u.bbox;
          let count = 0;
          for (let y = 0; y < canvas.height; y++) {
            for (let x = 0; x < canvas.width; x++) {
              if (x >= left && x < left + width && y >= top && y < top + height) continue;
              const i = (y * canvas.width + x) * 4;
              if (pixels[i + 3] > 200 && Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) + Math.abs(pixels[i + 2] - b) < 60) count++;
            }
          }
          return count;
        });
      }, colour);
      const check = async (tab, where) => {
        const colours = await system(tab);
        const drawn = await chartColours(tab);
        assert.equal(drawn.length, 4, where);
        const systems = new Set(Object.values(colours));
        for (const c of drawn) {
          const at = where + ', ' + c.name;
          assert.equal(c.paper, colours.Canvas, at + ': on the system\'s Canvas');
          for (const a of c.axes) {
            assert.equal(a.text, colours.CanvasText, at + ': labels and titles in CanvasText');
            assert.equal(a.grid, colours.GrayText, at + ': the grid in GrayText');
          }
          for (const s of c.series) {
            const swatch = c.swatches[s.label];
            assert.ok(systems.has(s.colour), at + ': ' + s.label + ' in a system colour, not ' + s.colour);
            assert.ok(swatch, at + ': ' + s.label + ' has a swatch');
            assert.equal(swatch.colour, s.colour, at + ': the swatch of ' + s.label + ' in its colour');
            assert.equal(swatch.style, s.dash ? 'dashed' : 'solid', at + ': the swatch of ' + s.label + ' dashed as it is');
          }
          const byLabel = Object.fromEntries(c.series.map((s) => [s.label, s]));
          if (byLabel.observations) assert.equal(byLabel.observations.dash, null, at + ': the observations solid');
          for (const fitted of ['trend values', 'centred moving average']) {
            if (byLabel[fitted]) assert.ok(byLabel[fitted].dash, at + ': the ' + fitted + ' dashed');
          }
        }
        const pixels = await labelPixels(tab, colours.CanvasText);
        pixels.forEach((n, i) => assert.ok(n > 300, where + ', ' + drawn[i].name + ': ' + n + ' pixels of labels and titles'));
        report(engineName + ': forced colours, ' + where + ': Canvas ' + colours.Canvas + ', CanvasText ' + colours.CanvasText +
          '; pixels of labels and titles ' + pixels.join(', '));
      };
      if (chromium) {
        // Emulated under the open page, the charts already drawn: a light
        // theme, then a dark one.
        const tab = await engine.open();
        await tab.click('button[data-sample="monthly"]');
        assert.equal(await answers(tab, ['3', 'n', 'n']), 'ended: status 0');
        const cdp = await tab.page.createCDPSession();
        for (const dark of [false, true]) {
          await tab.evaluate(() => { window.charts[0].plot.testOld = true; });
          await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' },
            { name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }] });
          await tab.waitFor(() => window.charts.length === 4 && !window.charts[0].plot.testOld);
          await check(tab, dark ? 'a dark theme' : 'a light theme');
        }
        await close(tab);
        return;
      }
      // Firefox started with its own colours always in place of the page's.
      const own = await launch(engineName, page, scratch, { forcedColours: true });
      try {
        const tab = await own.open();
        assert.ok(await tab.evaluate(() => matchMedia('(forced-colors: active)').matches), 'forced colours are on');
        await tab.click('button[data-sample="monthly"]');
        assert.equal(await answers(tab, ['3', 'n', 'n']), 'ended: status 0');
        await check(tab, 'the browser\'s colours');
        await close(tab);
      } finally {
        await own.close();
      }
    });
  });
}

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

// SPDX-License-Identifier: MIT
// The page's data and drawings in Chromium, Firefox ESR and WebKitGTK
// (engines.mjs, where any error on the window, breach of the page's policy
// or resource off the disk is a problem), opened from disk:
//
//     node --test tests/web/pagedata.test.mjs   (PAGE and PROGRAM in the environment;
//                                                ENGINES=chromium,firefox,webkit by default)
//
// Every case's Data.txt and answers give this machine's program's bytes
// (the module's link options are kept only while they do); a chart that
// throws leaves the dialogue as it is; the forecast's dot at the typed
// time, or none with the reason from a transcript that cannot give it; a
// transcript drawn on its own axis only, refused when it is not one, read
// from UTF-16 (without its mark too), cut or joined; files dropped
// together, paired or named with why they were left out; tick labels
// whole and distinct, seasons by their place in the year, CSV beside PNG;
// folders and files that cannot
// be read; a 1 GB file's first prompt, and the renderer's memory (read
// through Chromium's own protocol, so Chromium only; the first prompt in
// every engine). The browser is driven
// only by opening the page, setting files on an input, typing in the answer
// line and evaluating in the page.
import { test as engineTest, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { engineNames, launch } from './engines.mjs';
import { runNative } from './native.mjs';
import { rendererMemory } from './memory.mjs';

const page = path.resolve(process.env.PAGE);
const program = path.resolve(process.env.PROGRAM);
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '..', '..');
const sample = (name) => fs.readFileSync(path.join(root, 'examples', name, 'Data.txt'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'timeseries-pagedata-'));

const native = (data, answers) => runNative(program, scratch, data, answers);

// Each test below is run in each engine (at the end of this file), in
// the engine of the moment; { engines: [...] } keeps one to those engines.
const tests = [];
const test = (name, options, fn) => tests.push(fn ? [name, options, fn] : [name, {}, options]);
let engine;
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The page in a tab of its own (init run in it before its scripts); what
// went wrong in it is tab.problems().
async function open(init) {
  const tab = await engine.open({ width: 1280, height: 800 }, { init });
  return { context: tab, tab };
}

const status = (tab) => tab.textContent('#status');
async function ended(tab) {
  await tab.waitForFunction(() => /^ended:/.test(document.getElementById('status').textContent));
  return status(tab);
}

// A file set on one of the page's inputs, from its bytes.
const file = (name, bytes) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(bytes) });

// Runs data through the answers, typed one a line at each prompt, and
// returns what the run wrote.
async function run(tab, data, lines) {
  await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
  await tab.setInputFiles('#file', file('Data.txt', data));
  await tab.waitForFunction(() => /^(running|ended:)/.test(document.getElementById('status').textContent));
  for (const line of lines) {
    if (!(await tab.isEnabled('#answer'))) break;
    await tab.fill('#answer', line);
    await tab.press('#answer', 'Enter');
  }
  if (await tab.isEnabled('#end')) await tab.click('#end');
  const code = Number(/status (\d+)/.exec(await ended(tab))[1]);
  return {
    stdout: Buffer.from(await tab.evaluate(() => window.stdoutBytes())),
    stderr: Buffer.from(await tab.evaluate(() => window.stderrBytes())),
    status: code,
  };
}

const same = (got, want, what) => {
  assert.equal(got.status, want.status, what + ': status');
  assert.equal(got.stderr.toString('latin1'), want.stderr.toString('latin1'), what + ': standard error');
  assert.ok(got.stdout.equals(want.stdout), what + ': standard output');
};

// A case's sections by name.
function sections(name) {
  const parts = {};
  let at = null;
  for (const line of fs.readFileSync(path.join(root, 'tests', 'cases', name), 'latin1').split('\n')) {
    const m = /^=== (.*)$/.exec(line);
    if (m) parts[(at = m[1])] = [];
    else if (at !== null) parts[at].push(line);
  }
  for (const key of Object.keys(parts)) parts[key] = parts[key].join('\n');
  return parts;
}
const cases = fs.readdirSync(path.join(root, 'tests', 'cases')).filter((f) => f.endsWith('.case')).sort();

test('every case\'s Data.txt and answers give the program\'s own bytes in the page', async () => {
  const { tab, context } = await open();
  let count = 0;
  for (const name of cases) {
    const c = sections(name);
    if (c['Data.txt'] === undefined || c.run !== undefined) continue;
    // The answer line takes a line at a time, without its line end.
    const lines = (c.input || '').split('\n').map((l) => l.replace(/\r$/, ''));
    if (lines[lines.length - 1] === '') lines.pop();
    const data = Buffer.from(c['Data.txt'], 'latin1');
    same(await run(tab, data, lines), native(data, lines.map((l) => l + '\n').join('')), name);
    count++;
  }
  assert.ok(count > 60, count + ' cases');
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

// A series with no value at a row (undefined, drawn through) reads as null
// here, as a gap does: the drawn lines are read in unbroken() below.
const charts = (tab) => tab.evaluate(() => window.charts.map((c) => ({ name: c.name, caption: c.caption,
  labels: c.labels, data: c.plot.data.map((s) => Array.from(s, (v) => (v === undefined ? null : v))) })));
// The forecast's dot: [x, value], or null when there is none.
const dot = (trend) => {
  if (trend.data.length < 4) return null;
  const at = trend.data[3].findIndex((v) => v !== null);
  return at < 0 ? null : [trend.data[0][at], trend.data[3][at]];
};
const forecastOf = (out) => Number(/The forecasted value is (\S+)/.exec(out.toString('latin1'))[1]);

// Quarterly from 1971.25, where the line and the parabola have the same
// least error: the report shows the line, the parabola gives the forecast
// (the last model tied gives it). Found by a search of small series.
const tied = Buffer.from('4 12 3 1971.25\n1\n8\n9\n9\n5\n4\n8\n1\n4\n8\n5\n3\n');

test('the forecast\'s dot at the typed time in a live run, for the tie and the parabola', async () => {
  const { tab, context } = await open();
  const quarterly = sample('quarterly');
  for (const [what, data, lines, time] of [
    ['the line and the parabola tied', tied, ['3', 'y', '2100', 'n'], 2100],
    ['the tie, answers on one line', tied, ['3 y 2100 n'], 2100],
    ['a parabola', quarterly, ['1', 'y', '2025.5', 'n'], 2025.5],
    ['a parabola, a time with an exponent', quarterly, ['1', 'y', '  2.0305e3', 'n'], 2030.5],
  ]) {
    const out = await run(tab, data, lines);
    same(out, native(data, lines.map((l) => l + '\n').join('')), what);
    const trend = (await charts(tab)).find((c) => c.name === 'Trend');
    assert.deepEqual(dot(trend), [Math.fround(time), forecastOf(out.stdout)], what);
    assert.match(trend.caption, new RegExp('The forecast for ' + time + ' is '), what);
  }
  // The tie is one: the reported line does not give the forecast's value.
  const text = native(tied, '1\ny\n2100\nn\n').stdout.toString('latin1');
  const [, a, b, mean] = /Y=(\S+)\+(\S+)\*\(t-(\S+)\)\*12/.exec(text).map(Number);
  assert.ok(Math.abs(a + b * (2100 - mean) * 12 - forecastOf(Buffer.from(text))) > 100);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

// The forecast printed after each time typed, by this machine's program.
const forecastsAt = (data, choice, times) => times.map((t) => forecastOf(native(data, choice + '\ny\n' + t + '\nn\n').stdout));
// A float as the shortest decimal that reads back as it, and the floats
// next to it.
const floatText = (v) => {
  for (let p = 1; p < 10; p++) if (Math.fround(Number(v.toPrecision(p))) === v) return String(Number(v.toPrecision(p)));
  return String(v);
};
const nextFloat = (v, d) => {
  const bits = new Uint32Array(new Float32Array([v]).buffer);
  bits[0] += (v > 0) === (d > 0) ? 1 : -1;
  return new Float32Array(bits.buffer)[0];
};
// The stretches of times that the page found to give a transcript's
// forecast, typed in a terminal: each end gives its six digits, and the
// float beyond it does not.
function checkStretches(bytes, stretches, value, where) {
  for (const [lo, hi] of stretches) {
    const ends = [lo, hi, nextFloat(lo, -1), nextFloat(hi, 1)].map(floatText);
    const got = forecastsAt(bytes, 3, ends);
    assert.deepEqual(got.slice(0, 2), [value, value], where + ': ' + ends.join(', '));
    assert.ok(got[2] !== value && got[3] !== value, where + ': beyond ' + ends.join(', ') + ': ' + got.join(', '));
  }
}

// A nearly flat line that wins, monthly: its forecast's six digits are the
// same for times far apart. Found by a search of small series.
const flat = Buffer.from('12 6 1 2000\n5000\n5000.2\n4999.6\n5000.5\n4999.5\n5000.2\n');

test('a saved transcript: a dot only where its digits fix the time typed, by the program\'s own forecast; alone, none and why', async () => {
  const { tab, context } = await open();
  const data = (name) => Buffer.from(sections(name)['Data.txt'], 'latin1');
  // Choice 3, so that the period is known for the observation numbers.
  for (const [what, bytes, time, fixed] of [
    ['a nearly flat line', flat, 2000.3, false],
    ['the line and the parabola tied, the parabola\'s forecast far off', tied, 2100, false],
    ['a line through every observation', Buffer.from('1 3 3 2000\n10\n20\n30\n'), 2020, true],
    ['the curve, with its trace line', data('trace-line-curve-reported.case'), 2024, true],
    ['a line that does not fit every observation', data('monthly-line-wins.case'), 2026.25, true],
  ]) {
    const out = native(bytes, '3\ny\n' + time + '\nn\nn\n').stdout;
    const period = Number(bytes.toString('latin1').split(/\s+/)[0]);
    for (const withData of [false, true]) {
      const files = [file('out.txt', out)];
      if (withData) files.push(file('Data.txt', bytes));
      await tab.evaluate(() => { window.charts = []; });
      await tab.setInputFiles('#saved', files);
      await tab.waitForFunction(() => window.charts.some((c) => c.name === 'Trend'));
      const trend = (await charts(tab)).find((c) => c.name === 'Trend');
      const stretches = await tab.evaluate(() => {
        const t = window.charts.find((c) => c.name === 'Trend').forecastTimes;
        return t ? t.stretches : null;
      });
      const where = what + (withData ? ', with its Data.txt' : ', alone');
      if (!withData) {
        assert.equal(dot(trend), null, where);
        assert.match(trend.caption, /the transcript alone does not hold the time typed.*not on the axis/, where);
        assert.match(trend.caption, /SADs are not shown: they need the exact observations/, where);
        continue;
      }
      checkStretches(bytes, stretches, forecastOf(out), where);
      const ends = [stretches[0][0], stretches[stretches.length - 1][1]];
      if (fixed) {
        const [x, value] = dot(trend);
        assert.ok(Math.abs(x - time) <= 0.1 / period, where + ': at ' + x + ', not within a tenth of an interval of ' + time);
        assert.ok(ends[1] - ends[0] <= 0.1 / period, where + ': ' + ends.join(' to '));
        assert.equal(value, forecastOf(out), where);
        continue;
      }
      // No dot: the times that give the value lie further apart.
      assert.equal(dot(trend), null, where);
      assert.match(trend.caption, /the transcript does not hold the time typed: .*not on the axis/, where);
      assert.ok(ends[1] - ends[0] > 0.1 / period, where + ': ' + ends.join(' to '));
      assert.ok(ends[0] <= time && time <= ends[1], where + ': ' + time + ' in ' + ends.join(' to '));
    }
  }
  // A forecast no program prints, of 200,000 digits: no time gives it.
  const line = data('monthly-line-wins.case');
  const made = native(line, '1\ny\n2026.25\nn\n').stdout.toString('latin1')
    .replace(/The forecasted value is \S+/, 'The forecasted value is 0.' + '0'.repeat(200000) + '1');
  await tab.evaluate(() => { window.charts = []; });
  await tab.setInputFiles('#saved', [file('out.txt', Buffer.from(made, 'latin1')), file('Data.txt', line)]);
  await tab.waitForFunction(() => window.charts.some((c) => c.name === 'Trend'));
  const madeTrend = (await charts(tab)).find((c) => c.name === 'Trend');
  assert.equal(dot(madeTrend), null);
  assert.match(madeTrend.caption, /no time typed gives this value with this Data.txt/);
  // The flat line's forecasts for two times more than a month apart print
  // alike.
  assert.equal(new Set(forecastsAt(flat, 1, [2000.3, 2000.4])).size, 1);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

// The three SADs of the trend as the native program computes them, from
// its own code (tests/trendsads), as floats.
const sadsTool = process.env.SADS || path.join(path.dirname(program), 'tests', 'trendsads');
function nativeSads(data) {
  const out = runNative(sadsTool, scratch, data, '').stdout.toString('latin1');
  const bits = /^sads (\d+) (\d+) (\d+)$/m.exec(out).slice(1).map(Number);
  return bits.map((b) => new Float32Array(new Uint32Array([b]).buffer)[0]);
}

// The SAD table beside the trend chart: [model, SAD, chosen] a row.
const sadTable = (tab) => tab.evaluate(() => {
  const t = document.querySelector('#chart-list figure table.sads');
  return t ? Array.from(t.tBodies[0].rows, (r) => Array.from(r.cells, (c) => c.textContent)) : null;
});

test('the SAD table is the program\'s float SADs, the chosen one marked; the caption names a tie or a NaN only where there is one', async () => {
  const { tab, context } = await open();
  const yearly = (values) => Buffer.from('1 ' + values.length + ' ' + values.length + ' 2000\n' + values.join('\n') + '\n');
  for (const [what, bytes, reported, reason] of [
    ['the line and the parabola tied', tied, 0, /The straight line and the parabola have the same least SAD.*the last, the parabola, gives the forecast/],
    ['a flat series: all three tied', yearly([5, 5, 5, 5]), 0, /The straight line, the parabola and the exponential curve have the same least SAD.*the last, the exponential curve, gives the forecast/],
    ['the parabola', sample('quarterly'), 1, null],
    ['a nearly flat line, its parabola\'s SAD differing in the seventh digit', yearly([50, 50.2, 49.6, 50.5, 49.5, 50.2]), 0, null],
    ['the exponential curve', yearly([3.3, 4.2, 6.6, 9.2, 15.2, 21.7, 35.3, 54.1, 82.3]), 2, null],
    ['two observations: the parabola\'s SAD NaN', yearly([10, 20]), 0, /The parabola has a SAD that is not a number, never chosen/],
    ['one observation: the line\'s SAD NaN', yearly([7]), -1, /The straight line's SAD is not a number, so no SAD is the least and no model is chosen/],
  ]) {
    const want = nativeSads(bytes);
    const least = want.reduce((m, s) => (m > s ? s : m));  // as the program takes it: a NaN never replaces
    const tiedAtLeast = want.filter((s) => s === least).length;
    assert.equal(want.findIndex((s) => s === least), reported, what + ': the native choice');
    const out = native(bytes, '1\nn\nn\n').stdout;
    for (const how of ['live', 'saved']) {
      await tab.evaluate(() => { window.charts = []; });
      if (how === 'live') await run(tab, bytes, ['1', 'n', 'n']);
      else await tab.setInputFiles('#saved', [file('out.txt', out), file('Data.txt', bytes)]);
      await tab.waitForFunction(() => window.charts.some((c) => c.name === 'Trend'));
      const where = what + ', ' + how;
      const rows = await sadTable(tab);
      assert.ok(rows, where + ': a SAD table');
      assert.deepEqual(rows.map((r) => r[0]), ['straight line', 'parabola', 'exponential curve'], where);
      rows.forEach((r, m) => {
        const got = r[1] === 'not a number' ? NaN : Math.fround(Number(r[1]));
        assert.ok(Object.is(got, want[m]), where + ': the ' + r[0] + '\'s SAD ' + r[1] + ' is ' + want[m]);
        assert.equal(/reported/.test(r[2]), m === reported, where + ': ' + r[0] + ' marked ' + JSON.stringify(r[2]));
      });
      const caption = (await charts(tab)).find((c) => c.name === 'Trend').caption;
      if (reason) assert.match(caption, reason, where);
      assert.equal(/same least SAD/.test(caption), tiedAtLeast > 1, where + ': a tie named only where there is one: ' + caption);
      assert.equal(/not a number/.test(caption), want.some(Number.isNaN), where + ': ' + caption);
    }
  }
  // A Data.txt as long as the transcript's series but not its data (its
  // fit reports another model): no SADs, and no forecast placed by it.
  const growth = yearly([3, 4, 6, 9, 14, 21, 31, 47, 70, 105, 158, 237]);
  await tab.setInputFiles('#saved', [file('out.txt', native(tied, '1\ny\n2100\nn\n').stdout), file('Data.txt', growth)]);
  await tab.waitForFunction(() => /with the data of Data.txt/.test(document.getElementById('status').textContent));
  const other = (await charts(tab)).find((c) => c.name === 'Trend');
  assert.equal(await sadTable(tab), null);
  assert.equal(dot(other), null);
  assert.match(other.caption, /the Data.txt chosen with the transcript reports the exponential curve, the transcript the straight line, so it is not its data/);
  assert.match(other.caption, /without its own data the transcript does not hold the time typed/);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('every case of tests/cases with a trend, its transcript drawn with its Data.txt: the SADs the native floats, a tie named only where there is one', async () => {
  const { tab, context } = await open();
  let count = 0;
  for (const name of cases) {
    const c = sections(name);
    if (c['Data.txt'] === undefined || c.stdout === undefined || !/The forecasted values are :-/.test(c.stdout) ||
      /^status \d+$/m.test(c.stdout)) continue;
    const bytes = Buffer.from(c['Data.txt'], 'latin1');
    const want = nativeSads(bytes);
    const least = want.reduce((m, s) => (m > s ? s : m));
    const got = await tab.evaluate(async ([out, data]) => {
      await window.showSavedTranscript(Uint8Array.from(out, (ch) => ch.charCodeAt(0)), data);
      const t = document.querySelector('#chart-list figure table.sads');
      const trend = window.charts.find((x) => x.name === 'Trend');
      return { caption: trend ? trend.caption : '',
        rows: t ? Array.from(t.tBodies[0].rows, (r) => Array.from(r.cells, (cell) => cell.textContent)) : null };
    }, [c.stdout, c['Data.txt']]);
    if (!got.rows) {
      // Only a transcript whose lists are cut, or whose trend is not the
      // data's, has no SAD table.
      assert.match(got.caption, /SADs are not shown|^$/, name);
      continue;
    }
    got.rows.forEach((r, m) => {
      const v = r[1] === 'not a number' ? NaN : Math.fround(Number(r[1]));
      assert.ok(Object.is(v, want[m]), name + ': the ' + r[0] + '\'s SAD ' + r[1] + ' is ' + want[m]);
    });
    assert.equal(/same least SAD/.test(got.caption), want.filter((v) => v === least).length > 1, name + ': ' + got.caption);
    count++;
  }
  console.log('# ' + engine.name + ': the SAD tables of ' + count + ' cases equal the native floats');
  assert.ok(count > 40, count + ' cases with a SAD table');
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

// Whether the observations' and the trend's drawn lines are unbroken: no
// row without a value of theirs is a gap, each gap is a value that is not
// a number, as uPlot holds them and drew them.
const unbroken = (tab) => tab.evaluate(() => {
  const u = window.charts.find((c) => c.name === 'Trend').plot;
  return [1, 2].map((i) => ({
    nulls: u.data[i].filter((v) => v === null).length,
    drawnGaps: u.series[i]._paths && u.series[i]._paths.gaps ? u.series[i]._paths.gaps.length : 0,
    rows: u.data[i].length,
    without: u.data[i].filter((v) => v === undefined).length,
  }));
});

test('the lines run through a forecast between observation times; a gap is a value that is not a number; a far forecast at the edge', async () => {
  const { tab, context } = await open();
  // The monthly sample's 2022.54 lies between two months.
  const monthly = sample('monthly');
  const out = native(monthly, '1\ny\n2022.54\nn\n').stdout;
  for (const how of ['live', 'saved']) {
    await tab.evaluate(() => { window.charts = []; });
    if (how === 'live') await run(tab, monthly, ['1', 'y', '2022.54', 'n']);
    else await tab.setInputFiles('#saved', [file('out.txt', out), file('Data.txt', monthly)]);
    await tab.waitForFunction(() => window.charts.some((c) => c.name === 'Trend'));
    const trend = (await charts(tab)).find((c) => c.name === 'Trend');
    assert.ok(Math.abs(dot(trend)[0] - 2022.54) < 0.1 / 12, how + ': the dot at ' + dot(trend)[0]);
    for (const line of await unbroken(tab)) {
      assert.deepEqual([line.nulls, line.drawnGaps, line.rows, line.without], [0, 0, 49, 1], how + ': ' + JSON.stringify(line));
    }
  }
  // A value that is not a number is a gap, drawn as one.
  const values = [5, 6, 7, 'nan', 9, 10, 11, 12];
  await run(tab, Buffer.from('4 8 2 2019\n' + values.join('\n') + '\n'), ['1', 'n', 'n']);
  const [observed] = await unbroken(tab);
  assert.deepEqual([observed.nulls, observed.drawnGaps], [1, 1], JSON.stringify(observed));
  // A far forecast: the series keep the plot's width, the forecast is at
  // the edge with its time and value.
  for (const [time, side] of [[-50, 'min'], [2400, 'max']]) {
    const quarterly = sample('quarterly');
    const got = await run(tab, quarterly, ['1', 'y', String(time), 'n']);
    const trend = (await charts(tab)).find((c) => c.name === 'Trend');
    const value = forecastOf(got.stdout);
    assert.deepEqual(dot(trend), [Math.fround(time), value], time + ': the forecast\'s own row');
    const range = await tab.evaluate(() => {
      const u = window.charts.find((c) => c.name === 'Trend').plot;
      return { x: [u.scales.x.min, u.scales.x.max], y: [u.scales.y.min, u.scales.y.max] };
    });
    const xs = trend.data[0].filter((x, i) => trend.data[1][i] !== null);
    assert.ok(range.x[0] >= xs[0] - 0.5 && range.x[1] <= xs[xs.length - 1] + 0.5, time + ': the time axis ' + range.x.join(' to '));
    const ys = trend.data[1].concat(trend.data[2]).filter((v) => v !== null);
    assert.ok(range.y[1] - range.y[0] < 2 * (Math.max(...ys) - Math.min(...ys)), time + ': the value axis ' + range.y.join(' to '));
    const text = /The forecasted value is (\S+)/.exec(got.stdout.toString('latin1'))[1];
    assert.ok(trend.caption.includes('The forecast for ' + time + ' is ' + text + ', far outside the series: it is shown at the plot\'s edge with its time and value'), trend.caption);
    void side;
  }
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('each figure\'s buttons are named by its chart, every accessible name its own', async () => {
  const { tab, context } = await open();
  await run(tab, sample('quarterly'), ['3', 'y', '2025.5', 'n', 'n']);
  const names = await tab.evaluate(() => Array.from(document.querySelectorAll('#chart-list figure')).map((f) => ({
    figure: f.getAttribute('aria-label'),
    buttons: Array.from(f.querySelectorAll('button')).map((b) => [b.textContent, b.getAttribute('aria-label')]),
  })));
  assert.deepEqual(names.map((f) => f.figure), ['Trend', 'Moving averages', 'Seasonal indices', 'Residuals']);
  const all = names.flatMap((f) => f.buttons.map((b) => b[1]));
  assert.equal(new Set(all).size, all.length, all.join('; '));
  for (const f of names) {
    assert.deepEqual(f.buttons, ['Save as PNG', 'Save as CSV', 'Show numbers'].map((t) => [t, t + ': ' + f.figure]), f.figure);
  }
  // Shown, the table's button says so, still by its chart.
  const hide = await tab.evaluate(() => {
    const b = Array.from(document.querySelectorAll('#chart-list figure')[2].querySelectorAll('button')).find((x) => x.textContent === 'Show numbers');
    b.click();
    return [b.textContent, b.getAttribute('aria-label'), b.getAttribute('aria-expanded')];
  });
  assert.deepEqual(hide, ['Hide numbers', 'Hide numbers: Seasonal indices', 'true']);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('a transcript is drawn on its own axis only; a file that is not one is refused; UTF-16 is read', async () => {
  const { tab, context } = await open();
  // The page holds the monthly sample's 48 observations ...
  const monthly = sample('monthly');
  await tab.click('button[data-sample="monthly"]');
  await tab.waitForFunction(() => window.waits >= 1);
  // ... and a transcript of another series of 48 is drawn alone.
  const other = Buffer.from('12 48 4 1959\n' + Array.from({ length: 48 }, (_, i) => 100 + (i % 12) * 3 + i).join('\n') + '\n');
  const out = native(other, '3\nn\nn\n').stdout;
  await tab.setInputFiles('#saved', file('out.txt', out));
  await tab.waitForFunction(() => window.charts.length === 4);
  assert.match(await status(tab), /drawn against the observation's number; nothing was run/);
  assert.equal((await charts(tab))[0].data[0][0], 1);
  // With its Data.txt: against time.
  await tab.setInputFiles('#saved', [file('out.txt', out), file('Data.txt', other)]);
  await tab.waitForFunction(() => /with the data of Data.txt/.test(document.getElementById('status').textContent));
  assert.equal((await charts(tab))[0].data[0][0], 1959);
  // Saved as UTF-16 with its mark (PowerShell 5's >), with CR LF: the same.
  const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(out.toString('latin1').replace(/\n/g, '\r\n'), 'utf16le')]);
  await tab.evaluate(() => { window.charts = []; });
  await tab.setInputFiles('#saved', file('out-utf16.txt', utf16));
  await tab.waitForFunction(() => window.charts.length === 4);
  const drawn = await charts(tab);
  assert.deepEqual(drawn[3].data[1].slice(0, 3), /follows:\n(\S+) *\n(\S+) *\n(\S+)/.exec(out.toString('latin1')).slice(1).map(Number));
  // Files that are not transcripts: nothing runs, nothing is drawn anew.
  // (The count of waits is the last run's until the new one starts.)
  await tab.evaluate(() => { window.waits = 0; });
  await tab.click('button[data-sample="monthly"]');
  await tab.waitForFunction(() => window.waits >= 1);
  const before = await tab.evaluate(() => [document.getElementById('transcript').textContent, window.runsAlive,
    document.getElementById('data-note').textContent]);
  const random = Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 7919) % 251));
  for (const [name, bytes] of [['notes.txt', 'Some notes\nThe observations\n'], ['random.bin', random],
    ['empty.txt', ''], ['Data.txt', monthly]]) {
    await tab.setInputFiles('#saved', file(name, bytes));
    await tab.waitForFunction((n) => document.getElementById('status').textContent.startsWith(n + ': not a transcript'), name);
    assert.match(await status(tab), /not a transcript of this program; nothing was run or drawn/);
    assert.deepEqual(await tab.evaluate(() => [document.getElementById('transcript').textContent, window.runsAlive,
      document.getElementById('data-note').textContent]), before, name);
  }
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('files dropped together: a Data.txt and a transcript paired whichever comes first; any other pair named in the status line with why', async () => {
  const { tab, context } = await open();
  const monthly = sample('monthly');
  const quarterly = sample('quarterly');
  const out = native(monthly, '3\ny\n2030\nn\nn\n').stdout;
  const other = native(quarterly, '2\nn\n').stdout;
  // Saved without its byte order mark, as some tools write UTF-16.
  const utf16 = Buffer.from(out.toString('latin1').replace(/\n/g, '\r\n'), 'utf16le');
  // Dropped on the page's heading, as a person drops files from a folder.
  const drop = (files) => tab.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const [name, text] of list) {
      transfer.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], name, { type: 'text/plain' }));
    }
    document.querySelector('header h1').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('latin1')]));
  const settled = () => tab.waitForFunction(() => /(^a saved transcript|^ended:)/.test(document.getElementById('status').textContent));
  const notes = 'notes.txt';
  // A file of no header paired with a transcript is read as the program
  // reads it, and the program's own message says why it is no Data.txt.
  const notesWhy = native(Buffer.from('Some notes\n'), '').stderr.toString('latin1').trim();
  const literal = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  for (const [what, files, want, first] of [
    ['a transcript, then its Data.txt', [['out.txt', out], ['Data.txt', monthly]],
      /^a saved transcript, out\.txt, drawn with the data of Data\.txt; nothing was run$/, 2021],
    ['a Data.txt, then its transcript', [['Data.txt', monthly], ['out.txt', out]],
      /^a saved transcript, out\.txt, drawn with the data of Data\.txt; nothing was run$/, 2021],
    ['a transcript in UTF-16 without its mark, with its Data.txt', [['Data.txt', monthly], ['out-utf16.txt', utf16]],
      /^a saved transcript, out-utf16\.txt, drawn with the data of Data\.txt; nothing was run$/, 2021],
    ['two transcripts', [['out.txt', out], ['other.txt', other]],
      /^a saved transcript, out\.txt, drawn against the observation's number; nothing was run; other\.txt was not drawn: one transcript is drawn at a time, and out\.txt came first$/, 1],
    ['a transcript with two Data.txt', [['Data.txt', monthly], ['out.txt', out], ['Data2.txt', quarterly]],
      /^a saved transcript, out\.txt, drawn with the data of Data\.txt; nothing was run; Data2\.txt was not used: Data\.txt gives the transcript its time axis$/, 2021],
    ['a transcript with a file of no header', [[notes, 'Some notes\n'], ['out.txt', out]],
      new RegExp('^a saved transcript, out\\.txt, drawn against the observation\'s number \\(notes\\.txt cannot be read as ' +
        'the program reads it: ' + literal(notesWhy) + '\\); nothing was run$'), 1],
    ['two Data.txt', [['a.txt', monthly], ['b.txt', quarterly]],
      /^ended: status 0; b\.txt was not run: a run reads one Data\.txt, and a\.txt came first$/, null],
    ['two Data.txt of one name', [['Data.txt', monthly], ['Data.txt', quarterly]],
      /^ended: status 0; Data\.txt \(file 2 of 2\) was not run: a run reads one Data\.txt, and Data\.txt \(file 1 of 2\) came first$/, null],
    ['a file of no header, then a Data.txt', [[notes, 'Some notes\n'], ['Data.txt', monthly]],
      /^ended: status 0; notes\.txt was not run: it does not begin with a Data\.txt header, and Data\.txt does$/, null],
  ]) {
    await tab.evaluate(() => {
      window.charts = [];
      window.waits = 0;
      document.getElementById('status').textContent = '';
    });
    await drop(files);
    if (first === null) {
      // The run of the file used, to its first prompt: the status names
      // what was left out while it runs, and after.
      await tab.waitForFunction(() => window.waits >= 1);
      assert.match(await status(tab), /^running /, what);
      assert.ok((await tab.textContent('#data-note')).includes(' was not run: '), what + ': the data note says it too');
      await tab.click('#end');
    }
    await settled();
    assert.match(await status(tab), want, what);
    if (first === null) {
      assert.ok(native(monthly, '').stdout.equals(Buffer.from(await tab.evaluate(() => window.stdoutBytes()))), what + ': the monthly sample ran');
      // Run again: the choice is made, and the status says no more of it.
      await tab.evaluate(() => { window.waits = 0; });
      await tab.click('#again');
      await tab.waitForFunction(() => window.waits >= 1);
      assert.equal(await status(tab), 'running', what + ': run again');
      await tab.click('#end');
      await ended(tab);
    } else {
      await tab.waitForFunction(() => window.charts.length === 4);
      const drawn = await charts(tab);
      assert.equal(drawn[0].data[0][0], first, what + ': the time axis');
      assert.equal(drawn[0].data[1].filter((v) => v !== null).length, 48, what + ': the transcript drawn');
    }
  }
  // Chosen together under "draw a saved transcript": the same.
  await tab.setInputFiles('#saved', [file('other.txt', other), file('out.txt', out)]);
  await tab.waitForFunction(() => /was not drawn/.test(document.getElementById('status').textContent));
  assert.match(await status(tab), /^a saved transcript, other\.txt, drawn .*; out\.txt was not drawn: one transcript is drawn at a time, and other\.txt came first$/);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('a transcript cut short or two joined: only complete sections drawn, the rest named', async () => {
  const { tab, context } = await open();
  const monthly = sample('monthly');
  const out = native(monthly, '3\nn\nn\n').stdout;
  const cut = out.subarray(0, Math.floor(out.length * 0.8));
  // Cut at 80 %: within the residuals, or the indices.
  await tab.setInputFiles('#saved', file('cut.txt', cut));
  await tab.waitForFunction(() => /saved transcript/.test(document.getElementById('status').textContent));
  const drawn = await charts(tab);
  const note = await tab.textContent('#chart-list .left-out');
  for (const c of drawn) {
    if (c.name === 'Seasonal indices') assert.equal(c.data[1].length, 12);
    else assert.equal(c.data[1].filter((v) => v !== null).length, 48, c.name);
  }
  assert.ok(drawn.length < 4, 'a section is left out');
  assert.match(note, /Not drawn: the (residuals|seasonal indices) cut short/);
  // Two runs joined: the first drawn whole, the second named.
  const quarterly = native(sample('quarterly'), '2\nn\n').stdout;
  await tab.setInputFiles('#saved', file('joined.txt', Buffer.concat([out, quarterly])));
  await tab.waitForFunction(() => window.charts.length === 4);
  const joined = await charts(tab);
  assert.deepEqual(joined.map((c) => c.data[1].filter((v) => v !== null).length), [48, 48, 12, 48]);
  assert.match(await tab.textContent('#chart-list .left-out'), /1 more run joined after the first/);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

// What a chart's axes show: the tick labels, the room for them and the
// width the longest needs, measured in the page.
const axes = (tab, name) => tab.evaluate((n) => {
  const c = window.charts.find((x) => x.name === n);
  return c.plot.axes.map((a) => {
    c.plot.ctx.font = a.font[0];
    const widest = Math.max(0, ...(a._values || []).map((v) => c.plot.ctx.measureText(v).width)) / devicePixelRatio;
    return { labels: a._values, room: a._size - a.ticks.size - a.gap, widest };
  });
}, name);

test('charts an analyst reads: labels whole and distinct, a line through the observations, seasons by name, CSV', async () => {
  const { tab, context } = await open();
  const series = (head, values) => Buffer.from(head + '\n' + values.join('\n') + '\n');
  const rise = (base, step) => Array.from({ length: 12 }, (_, i) => base + step * i + (i % 4) * step);
  for (const [what, data] of [
    ['18000s', series('4 12 3 2001', rise(18000, 250))],
    ['near 2.5e6', series('4 12 3 2001', rise(2.5e6, 1e4))],
    ['negative', series('4 12 3 2001', rise(-30000, 1100))],
    ['a start of 1e7', series('4 12 3 10000000', rise(5, 1))],
  ]) {
    await run(tab, data, ['3', 'n', 'n']);
    for (const name of ['Trend', 'Residuals']) {
      const [x, y] = await axes(tab, name);
      assert.ok(y.widest <= y.room, what + ', ' + name + ': the y labels ' + y.labels.join(' ') + ' fit');
      assert.equal(new Set(x.labels).size, x.labels.length, what + ': distinct x labels ' + x.labels.join(' '));
      assert.equal(new Set(y.labels).size, y.labels.length, what + ': distinct y labels ' + y.labels.join(' '));
    }
  }
  // The observations are a line with points; the seasons by their place in
  // the year from the start season, with what the indices are.
  const observed = await tab.evaluate(() => {
    const u = window.charts[0].plot;
    return [u.series[1].label, u.series[1].width, u.series[1].points.show(u, 1)];
  });
  assert.deepEqual(observed, ['observations', 1.5, true]);
  for (const [start, period, first] of [['1971.25', 4, ['Q2', 'Q3', 'Q4', 'Q1']], ['2021', 12, ['Jan', 'Feb']],
    ['2021.5', 12, ['Jul', 'Aug']], ['2000', 5, ['1', '2', '3', '4', '5']]]) {
    const values = Array.from({ length: period * 3 }, (_, i) => 50 + i + 10 * (i % period));
    await run(tab, series(period + ' ' + period * 3 + ' 3 ' + start, values), ['2', 'n']);
    const seasonal = (await charts(tab)).find((c) => c.name === 'Seasonal indices');
    assert.deepEqual(seasonal.labels.slice(0, first.length), first, start + ', ' + period);
    // A tick at every season the width has room for, from the first: with
    // the scrollbars a user sees, Chromium's narrower column may give every
    // other month.
    const shown = (await axes(tab, 'Seasonal indices'))[0].labels.filter((l) => l !== '');
    const step = shown.length > 1 ? seasonal.labels.indexOf(shown[1]) : period;
    assert.deepEqual(shown, seasonal.labels.filter((_, i) => i % step === 0), start + ', ' + period + ': on the axis');
    if (step === 1) assert.deepEqual(shown.slice(0, first.length), first, start + ', ' + period + ': on the axis');
    assert.match(seasonal.caption, /this program's indices are each season's level of the smoothed series/);
  }
  // Each chart saves its numbers as CSV beside its PNG.
  await run(tab, sample('quarterly'), ['3', 'n', 'n']);
  const out = native(sample('quarterly'), '3\nn\nn\n').stdout.toString('latin1');
  const buttons = await tab.evaluate(() => Array.from(document.querySelectorAll('.chart'))
    .map((f) => Array.from(f.querySelectorAll('button')).map((b) => b.textContent)));
  assert.deepEqual(buttons, Array(4).fill(['Save as PNG', 'Save as CSV', 'Show numbers']));
  await tab.click('.chart:nth-of-type(3) button[aria-label^="Save as CSV"]');
  const saved = await tab.download();
  assert.equal(saved.name, 'seasonal-indices.csv');
  const rows = saved.bytes.toString('utf8').trim().split('\r\n');
  const indices = /indices are:\n((?:\S+ *\n){4})/.exec(out)[1].trim().split('\n').map((v) => v.trim());
  assert.deepEqual(rows, ['season,seasonal index,average season (100)', ...['Q1', 'Q2', 'Q3', 'Q4'].map((q, i) => q + ',' + indices[i] + ',100')]);
  // The trend's: a row a time, the forecast's time too.
  await run(tab, sample('quarterly'), ['1', 'y', '2025.5', 'n']);
  const trendOut = native(sample('quarterly'), '1\ny\n2025.5\nn\n').stdout.toString('latin1');
  await tab.click('.chart:nth-of-type(1) button[aria-label^="Save as CSV"]');
  const trendRows = (await tab.download()).bytes.toString('utf8').trim().split('\r\n');
  const trendValues = /values are :-\n(\S+)/.exec(trendOut)[1];
  assert.deepEqual([trendRows[0], trendRows[1], trendRows[2].split(',')[0], trendRows.length],
    ['time (years),observations,trend values,forecast', '2019,437.4,' + trendValues + ',', '2019.25', 22]);
  assert.equal(trendRows[21], '2025.5,,,' + forecastOf(Buffer.from(trendOut)));
  await tab.waitForFunction(() => window.objectUrls === 0);
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('a chart that cannot be drawn is named with its reason, and the dialogue goes on with the same bytes', async () => {
  const dialogue = ['3', 'y', '2030', 'n'];
  const want = native(sample('monthly'), dialogue.join('\n') + '\n');
  for (const [what, init, reason] of [
    ['the charting library missing', () => { Object.defineProperty(window, 'uPlot', { value: undefined }); }, /uPlot is not a constructor|uPlot is not defined|undefined is not a constructor/],
    ['the library throwing', () => {
      Object.defineProperty(window, 'uPlot', { configurable: true, set(u) {
        Object.defineProperty(window, 'uPlot', { value: function () { throw new RangeError('invalid language tag: C'); } });
        void u;
      } });
    }, /RangeError: invalid language tag: C/],
  ]) {
    const { tab, context } = await open(init);
    const got = await run(tab, sample('monthly'), dialogue);
    same(got, want, what);
    assert.match(await tab.textContent('#chart-list'), reason, what);
    assert.match(await tab.textContent('#chart-list'), /could not be drawn/, what);
    assert.deepEqual(await tab.problems(), [], what);
    await context.close();
  }
  // A hook that throws at a wait is raised on its own; the dialogue goes on.
  const { tab, context } = await open(() => {
    (window.timeseriesHooks = window.timeseriesHooks || []).push({ waited: () => { throw new Error('a hook failed'); } });
  });
  same(await run(tab, sample('monthly'), dialogue), want, 'a hook that throws');
  // Opened from disk, Chromium and WebKit give another file's error on the
  // window as "Script error." alone; the driver's own report names it.
  const problems = await tab.problems();
  assert.ok(problems.length > 0 && problems.every((p) => /a hook failed|^error: Script error\.$/.test(p)), problems.join('; '));
  if (engine.name !== 'webkit') assert.ok(problems.some((p) => /a hook failed/.test(p)), problems.join('; '));
  await tab.clearProblems();
  await context.close();
});

test('folders and files that cannot be read are named; the page stays usable', async () => {
  const { tab, context } = await open();
  const folder = path.join(scratch, 'a-folder');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'Data.txt'), '4 2 1 2019\n1\n2\n');
  // A folder itself, where the driver can choose one as a file (Firefox's
  // refuses, as its picker does).
  if (engine.name !== 'firefox') {
    for (const id of ['#file', '#saved']) {
      await tab.evaluate(() => { document.getElementById('status').textContent = ''; });
      await tab.setFiles(id, [folder]);
      await tab.waitForFunction(() => /^a-folder cannot be read/.test(document.getElementById('status').textContent));
      assert.match(await status(tab), /it may be a folder.*Nothing was run/, id);
    }
  }
  for (const id of ['#file', '#saved']) {
    // A file whose reading fails as a folder's does.
    await tab.evaluate((sel) => {
      const gone = new File(['4 2 1 2019\n1\n2\n'], 'a-folder');
      const fail = () => Promise.reject(new DOMException('A folder', 'NotReadableError'));
      gone.slice = () => ({ arrayBuffer: fail });
      gone.arrayBuffer = fail;
      const transfer = new DataTransfer();
      transfer.items.add(gone);
      const input = document.querySelector(sel);
      Object.defineProperty(input, 'files', { configurable: true, value: [gone] });
      input.dispatchEvent(new Event('change'));
    }, id);
    await tab.waitForFunction(() => /a-folder cannot be read/.test(document.getElementById('status').textContent));
    assert.match(await status(tab), /it may be a folder.*Nothing was run/);
  }
  // A file that is read when chosen (its start, twice: to tell whether it
  // is a transcript, and for its header; too large to be read whole) but
  // not when the run reads it (moved since): the program says so, as a
  // terminal's says of a file it cannot read.
  await tab.evaluate(() => {
    const data = new File(['4 2 1 2019\n1\n2\n', ' '.repeat(70000)], 'moved.txt');
    const slice = data.slice.bind(data);
    let reads = 0;
    data.slice = (...range) => (++reads <= 2 ? slice(...range)
      : { arrayBuffer: () => Promise.reject(new DOMException('moved', 'NotFoundError')) });
    const input = document.getElementById('file');
    Object.defineProperty(input, 'files', { configurable: true, value: [data] });
    input.dispatchEvent(new Event('change'));
  });
  assert.equal(await ended(tab), 'ended: status 1');
  assert.equal(Buffer.from(await tab.evaluate(() => window.stderrBytes())).toString(), 'timeseries: Data.txt: I/O error\n');
  assert.equal((await tab.evaluate(() => window.stdoutBytes())).length, 0);
  // Dropped text, outside the box: a word, and no navigation.
  await tab.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', 'https://example.org/');
    document.querySelector('header h1').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  assert.match(await status(tab), /Only a file can be dropped here/);
  // The page is usable: a sample runs to its end.
  await tab.click('button[data-sample="yearly"]');
  await tab.waitForFunction(() => window.waits >= 1);
  await tab.click('#end');
  assert.equal(await ended(tab), 'ended: status 0');
  assert.deepEqual(await tab.problems(), []);
  await context.close();
});

test('a 1 GB file: the first prompt as soon as a small file\'s, on every run, with memory flat (in Chromium)', { skip: process.platform !== 'linux' && 'reads /proc' }, async () => {
  // The monthly sample, then a sparse gigabyte the program never reads.
  const big = path.join(scratch, 'big.txt');
  fs.writeFileSync(big, sample('monthly'));
  fs.truncateSync(big, 1 << 30);
  // The renderer's memory is read through Chromium's protocol, in a
  // browser of its own, so that only this page's renderer is counted; the
  // other engines time the first prompts alone.
  const chromium = engine.name === 'chromium';
  const own = chromium ? await launch('chromium', page, scratch) : null;
  try {
    const tab = await (own || engine).open();
    const memory = () => (chromium ? rendererMemory(own, tab) : Promise.resolve(NaN));
    // Three runs from a file, each to its second prompt.
    const cycle = async (chosen, name) => {
      await tab.setInputFiles('#file', chosen);
      const firsts = [];
      for (let i = 0; i < 3; i++) {
        if (i) await tab.click('#again');
        await tab.waitForFunction((n) => window.waits >= 1 && document.getElementById('data-note').textContent.startsWith('Data: ' + n), name);
        firsts.push(await tab.evaluate(() => window.firstPrompt));
        await tab.fill('#answer', '3');
        await tab.press('#answer', 'Enter');
        await tab.waitForFunction(() => window.waits >= 2);
        await tab.click('#end');
        await ended(tab);
      }
      return firsts;
    };
    // The same with a small file first, for the code the first runs compile.
    const small = path.join(scratch, 'small.txt');
    fs.writeFileSync(small, sample('monthly'));
    const smallFirsts = await cycle(small, 'small');
    const start = await memory();
    const firsts = await cycle(big, 'big');
    const end = await memory();
    console.log('# ' + engine.name + ': first prompt: ' + smallFirsts.map((t) => t.toFixed(0)).join(', ') + ' ms for the monthly sample, ' +
      firsts.map((t) => t.toFixed(0)).join(', ') + ' ms for 1 GB' + (chromium ? '; renderer memory ' + start.toFixed(1) +
      ' MB before the 1 GB runs, ' + end.toFixed(1) + ' MB after' : ''));
    assert.ok(firsts.every((t) => t < 200), 'first prompts ' + firsts.join(', '));
    if (chromium) assert.ok(end - start < 50, 'memory growth ' + (end - start).toFixed(1) + ' MB');
    assert.deepEqual(await tab.problems(), []);
    await tab.close();
  } finally {
    if (own) await own.close();
    fs.rmSync(big);
  }
});

for (const engineName of engineNames) {
  describe(engineName, () => {
    before(async () => {
      engine = await launch(engineName, page, scratch);
    });
    after(() => engine.close());
    for (const [name, options, fn] of tests) {
      const skip = options.engines && !options.engines.includes(engineName)
        ? 'a check of ' + options.engines.join(' and ') + ' alone' : options.skip;
      const { engines, ...rest } = options;
      engineTest(name, { ...rest, skip }, fn);
    }
  });
}

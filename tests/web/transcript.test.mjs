// SPDX-License-Identifier: MIT
// The page's transcript reader (web/transcript.js) over the standard output
// of every transcript in tests/cases:
//
//     node --test tests/web/transcript.test.mjs
//
// It never throws, on the whole output nor on any part of it cut at a line,
// and the counts it returns agree with the case's Data.txt: an echo and an
// observation for each of the header's count, as many trend values,
// centred moving averages and residuals, an index for each season. A few
// transcripts are read exactly, figure by figure.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const { parseTranscript, parseHeader } = createRequire(import.meta.url)(path.join(root, 'web', 'transcript.js'));

// A case's sections by name ("Data.txt", "input", "stdout", ...).
function sections(file) {
  const parts = {};
  let name = null;
  for (const line of fs.readFileSync(file, 'latin1').split('\n')) {
    const m = /^=== (.*)$/.exec(line);
    if (m) {
      name = m[1];
      parts[name] = [];
    } else if (name !== null) {
      parts[name].push(line);
    }
  }
  for (const key of Object.keys(parts)) parts[key] = parts[key].join('\n');
  return parts;
}

const caseDir = path.join(root, 'tests', 'cases');
const cases = fs.readdirSync(caseDir).filter((f) => f.endsWith('.case')).sort()
  .map((f) => ({ name: f, ...sections(path.join(caseDir, f)) }));

function counts(parsed) {
  const of = (kind) => parsed.analyses.filter((a) => a.kind === kind).map((a) => a.values.length);
  return { trend: of('trend'), movingaverages: of('movingaverages'), indices: of('indices'),
    residuals: of('residuals') };
}

test('every transcript of tests/cases: the counts agree with its data', () => {
  let loaded = 0;
  for (const c of cases) {
    // A case whose script runs the program several times joins their
    // outputs, with a "status N" line after each failed run: not one
    // transcript.
    if (c.stdout === undefined || /^status \d+$/m.test(c.stdout)) continue;
    const parsed = parseTranscript(c.stdout);
    const header = c['Data.txt'] === undefined ? null : parseHeader(Buffer.from(c['Data.txt'], 'latin1'));
    if (parsed.observations === null) {
      assert.deepEqual(parsed.analyses, [], c.name);
      continue;
    }
    loaded++;
    const n = parsed.observations.length;
    // A case that writes its Data.txt in its run has no header here.
    if (c['Data.txt'] !== undefined) assert.ok(header, c.name + ': a loaded series has a header');
    const period = header ? header.period : parsed.period;
    if (header) assert.equal(n, header.count, c.name + ': observations');
    assert.equal(parsed.echoes, n, c.name + ': echoed logarithms');
    const got = counts(parsed);
    for (const kind of ['trend', 'movingaverages', 'residuals']) {
      for (const k of got[kind]) assert.equal(k, n, c.name + ': ' + kind);
    }
    for (const k of got.indices) assert.equal(k, period, c.name + ': seasonal indices');
    for (const a of parsed.analyses.filter((x) => x.kind === 'movingaverages')) {
      assert.equal(a.period, period, c.name + ': moving average length');
    }
    if (parsed.analyses.some((a) => a.kind === 'yearly')) assert.equal(period, 1, c.name);
  }
  assert.ok(loaded > 60, 'most cases load a series');
});

test('every transcript cut after any line is read without an error, as far as it goes', () => {
  for (const c of cases) {
    if (c.stdout === undefined) continue;
    const lines = c.stdout.split('\n');
    const full = counts(parseTranscript(c.stdout));
    for (let k = 0; k <= lines.length; k++) {
      const part = parseTranscript(lines.slice(0, k).join('\n'));
      const got = counts(part);
      for (const kind of Object.keys(got)) {
        assert.ok(got[kind].length <= full[kind].length, c.name + ' cut at ' + k + ': ' + kind);
        got[kind].forEach((v, j) => assert.ok(v <= full[kind][j], c.name + ' cut at ' + k));
      }
    }
  }
  for (const text of ['', '\n', 'The forecasted values are :-', 'x\r\ny', '\0\xff', '12 Month Moving Averages are as follows: ']) {
    assert.doesNotThrow(() => parseTranscript(text));
  }
});

const byName = (name) => parseTranscript(cases.find((c) => c.name === name).stdout);

test('the complete analysis of the monthly sample, figure by figure', () => {
  const t = byName('complete-monthly.case');
  assert.equal(t.observations.length, 48);
  assert.deepEqual(t.observations.slice(0, 4), [359.3, 341.8, 311.4, 278.9]);
  assert.equal(t.observations[47], 454);
  assert.deepEqual(t.analyses.map((a) => a.kind), ['trend', 'movingaverages', 'indices', 'residuals']);
  const [trend, averages, indices, residuals] = t.analyses;
  assert.equal(trend.model, 'exponential');
  assert.deepEqual(trend.coefficients, [357.62, 1.00531]);
  assert.equal(trend.mean, 2022.96);
  assert.deepEqual([trend.values[0], trend.values[47]], [315.8, 404.974]);
  assert.equal(trend.forecast, null);
  assert.equal(averages.period, 12);
  assert.deepEqual(averages.values.slice(0, 7), [0, 0, 0, 0, 0, 0, 326.529]);
  assert.deepEqual(averages.values.slice(41), [394.154, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(indices.values, [100.243, 100.833, 101.338, 101.792, 102.305, 102.879,
    97.0619, 97.6724, 98.2306, 98.7364, 99.2105, 99.6978]);
  assert.deepEqual([residuals.values[0], residuals.values[47]], [20.6819, 71.7774]);
});

test('a forecast with its trace line, the line and the parabola, NaN and the yearly message', () => {
  const curve = byName('trace-line-curve-reported.case').analyses[0];
  assert.equal(curve.model, 'exponential');
  assert.deepEqual(curve.coefficients, [54.7126, 1.00384]);
  assert.equal(curve.mean, 2018.5);
  assert.equal(typeof curve.forecast.h, 'number');
  assert.ok(Number.isFinite(curve.forecast.value));

  const empty = byName('empty-series.case');
  assert.deepEqual(empty.observations, []);
  const [nan] = empty.analyses;
  assert.equal(nan.model, 'line');
  assert.ok(nan.coefficients.every(Number.isNaN) && Number.isNaN(nan.mean));
  assert.deepEqual(nan.values, []);
  assert.ok(Number.isNaN(nan.forecast.value) && Number.isNaN(nan.forecast.h));

  const yearly = byName('seasonal-yearly-message.case');
  assert.equal(yearly.period, 1);
  assert.ok(yearly.analyses.some((a) => a.kind === 'yearly'));

  const parabola = byName('quarterly-parabola-wins.case').analyses.find((a) => a.kind === 'trend');
  assert.equal(parabola.model, 'parabola');
  assert.equal(parabola.coefficients.length, 3);
  assert.ok(parabola.coefficients.every(Number.isFinite));

  const line = parseTranscript('1\n\nThe observations are\n1        \n\n\nThe fitted trend equation is ' +
    'Y=20+-0.833333*(t-2001)*12\n\nThe forecasted values are :-\ninf\n-inf\n-nan\n1e+06\n');
  assert.equal(line.analyses[0].model, 'line');
  assert.deepEqual(line.analyses[0].coefficients, [20, -0.833333]);
  assert.deepEqual(line.analyses[0].values, [Infinity, -Infinity, NaN, 1e6]);
});

const { transcriptText, isTranscript, typedTime } = createRequire(import.meta.url)(path.join(root, 'web', 'transcript.js'));
const complete = byName('complete-monthly.case');

test('a transcript cut short: every list the text ends in, or of the wrong length, is marked cut', () => {
  const text = cases.find((c) => c.name === 'complete-monthly.case').stdout;
  const whole = (t) => t.analyses.filter((a) => a.values).map((a) => a.kind + (a.complete ? '' : ' cut'));
  assert.deepEqual(whole(complete), ['trend', 'movingaverages', 'indices', 'residuals']);
  assert.ok(complete.observationsComplete);
  // Cut within each list, at a line's end and within a line.
  for (const [heading, kind] of [['The observations are', null], ['The forecasted values are :-', 'trend'],
    ['12 Month Moving Averages are as follows: ', 'movingaverages'], ['The computed seasonal indices are:', 'indices'],
    ['The error present in the given data is as follows:', 'residuals']]) {
    const at = text.indexOf(heading + '\n') + heading.length + 1;
    for (const cut of [text.indexOf('\n', at + 20) + 1, text.indexOf('\n', at + 20) - 2]) {
      const t = parseTranscript(text.slice(0, cut));
      if (kind === null) {
        assert.equal(t.observationsComplete, false, heading);
      } else {
        const last = t.analyses.filter((a) => a.values).pop();
        assert.equal(last.kind, kind);
        assert.equal(last.complete, false, heading + ' cut at ' + cut);
        assert.ok(t.analyses.filter((a) => a.values && a !== last).every((a) => a.complete), heading);
      }
    }
  }
  // Cut at the line after a list: the list is whole.
  const after = text.indexOf('The computed seasonal indices are:');
  assert.ok(parseTranscript(text.slice(0, after)).analyses.find((a) => a.kind === 'movingaverages').complete);
});

test('two runs joined: the first read, the others counted and left out', () => {
  const monthly = cases.find((c) => c.name === 'complete-monthly.case').stdout;
  const quarterly = cases.find((c) => c.name === 'complete-quarterly.case').stdout;
  const t = parseTranscript(monthly + quarterly + quarterly);
  assert.equal(t.joined, 2);
  assert.equal(t.observations.length, 48);
  assert.deepEqual(t.analyses.map((a) => a.kind + ' ' + a.values.length + (a.complete ? '' : ' cut')),
    ['trend 48', 'movingaverages 48', 'indices 12', 'residuals 48']);
  assert.equal(parseTranscript(monthly).joined, 0);
});

test('a saved transcript\'s text from its bytes: as written, UTF-16 with its mark or without, a UTF-8 mark dropped', () => {
  const text = cases.find((c) => c.name === 'complete-quarterly.case').stdout;
  const bytes = Buffer.from(text, 'latin1');
  const utf16le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text.replace(/\n/g, '\r\n'), 'utf16le')]);
  const utf16be = Buffer.from('\ufeff' + text, 'utf16le').swap16();
  for (const [what, b] of [['as written', bytes], ['UTF-16LE, CR LF', utf16le], ['UTF-16BE', utf16be],
    ['UTF-16LE without its mark', utf16le.subarray(2)], ['UTF-16BE without its mark', utf16be.subarray(2)],
    ['UTF-16LE without its mark, cut within a character', utf16le.subarray(2, utf16le.length - 1)],
    ['UTF-8 with its mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), bytes])]]) {
    const got = transcriptText(new Uint8Array(b)).text;
    assert.ok(isTranscript(got), what);
    const t = parseTranscript(got);
    assert.deepEqual(t.analyses.map((a) => a.kind), parseTranscript(text).analyses.map((a) => a.kind), what);
    assert.deepEqual(t.observations, parseTranscript(text).observations, what);
  }
  // One byte a character, with a few zero bytes among them, stays so.
  const zeros = Buffer.from(text, 'latin1');
  for (let i = 1; i < 4096; i += 97) zeros[i] = 0;
  assert.equal(transcriptText(new Uint8Array(zeros)).text.length, zeros.length, 'a few zero bytes');
  // Not transcripts: a Data.txt, text, a binary, the empty output of a failed load.
  const data = cases.find((c) => c.name === 'complete-quarterly.case')['Data.txt'];
  for (const b of [data, 'The observations are here', '\0\x01\xff\xfe', '']) {
    assert.equal(isTranscript(transcriptText(new Uint8Array(Buffer.from(b, 'latin1'))).text), false, JSON.stringify(b));
  }
});

test('the time typed for a forecast, as the program reads a real after its prompt', () => {
  for (const [typed, want] of [['2030\n', 2030], ['  \n 2025.5 n\n', 2025.5], ['+2.0305e3\n', 2030.5], ['-5.\n', -5],
    ['.5\n', 0.5], ['1e\n', NaN], ['1e+\n', NaN], ['1e+2\n', 100], ['x\n', NaN], ['', NaN], ['2100.34\n', Math.fround(2100.34)]]) {
    assert.ok(Object.is(typedTime(typed), want), JSON.stringify(typed) + ': ' + typedTime(typed));
  }
  // Each forecast knows where the answer to its prompt starts.
  const c = cases.find((x) => x.name === 'quarterly-parabola-wins.case');
  const f = parseTranscript(c.stdout).analyses[0].forecast;
  const prompt = 'Enter the time for which you want the forecast\n';
  assert.equal(c.stdout.slice(f.typedAt - prompt.length, f.typedAt), prompt);
});

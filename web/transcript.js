// SPDX-License-Identifier: MIT
// Reads back the figures of a transcript, the program's standard output,
// whose lines are fixed to the byte: the echoed logarithms, the
// observations, and each analysis the menu ran (trend report and forecast,
// centred moving averages, seasonal indices, residuals), in order. It never
// throws: text that is not a transcript, or one cut short, gives what it
// holds. The page draws from it; node's tests require it.
'use strict';

(function (root) {
  // A number as the program writes it: six significant digits in the
  // general format, or the C library's nan and inf, either with a sign.
  const N = '-?(?:nan|inf|\\d+(?:\\.\\d+)?(?:e[-+]\\d+)?)';
  const whole = new RegExp('^' + N + '$');
  const line = new RegExp('^The fitted trend equation is Y=(' + N + ')\\+(' + N + ')\\*\\(t-(' + N + ')\\)\\*12$');
  const parabola = new RegExp('^The fitted trend eqn is T=(' + N + ') \\+ (' + N + ')\\*\\(t-(' + N +
    ')\\)\\*12 \\+ (' + N + ')\\*\\(\\(t-(' + N + ')\\)\\*12\\)\\^2$');
  const exponential = new RegExp('^ The fitted trend equation is Y=\\((' + N + ')\\) \\* \\((' + N +
    ')\\)\\^\\(t-(' + N + ')\\)\\*12$');
  const trace = new RegExp('^(' + N + ')h3\\[0\\] a (' + N + ') h3\\[1\\] b (' + N + ') f $');
  const forecast = new RegExp('^The forecasted value is (' + N + ')$');
  const averages = /^(-?\d+) Month Moving Averages are as follows: $/;

  function number(text) {
    const t = text.trim();
    if (!whole.test(t)) return undefined;
    if (/nan$/.test(t)) return NaN;
    if (/inf$/.test(t)) return t[0] === '-' ? -Infinity : Infinity;
    return Number(t);
  }

  // The model named by an equation line, with its coefficients and mean
  // time, or null.
  function equation(text) {
    let m = line.exec(text);
    if (m) return { model: 'line', coefficients: [number(m[1]), number(m[2])], mean: number(m[3]) };
    m = parabola.exec(text);
    if (m) {
      return { model: 'parabola', coefficients: [number(m[1]), number(m[2]), number(m[4])],
        mean: number(m[3]) };
    }
    m = exponential.exec(text);
    if (m) return { model: 'exponential', coefficients: [number(m[1]), number(m[2])], mean: number(m[3]) };
    return null;
  }

  function parseTranscript(text) {
    const lines = String(text).split('\n').map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l));
    const result = { echoes: 0, observations: null, period: null, analyses: [] };
    let i = 0;
    // The numbers on the lines from i on, up to the first line that is not one.
    const numbers = () => {
      const values = [];
      while (i < lines.length) {
        const v = number(lines[i]);
        if (v === undefined) break;
        values.push(v);
        i++;
      }
      return values;
    };
    result.echoes = numbers().length;
    let trend = null;     // the trend analysis whose forecast may follow
    let fitted = null;    // the equation line just read
    while (i < lines.length) {
      const text = lines[i++];
      const fit = equation(text);
      let m;
      if (fit) {
        fitted = fit;
        continue;
      }
      if (text === '') continue;
      if (text === 'The observations are' && result.observations === null) {
        result.observations = numbers();
      } else if (text === 'The forecasted values are :-') {
        trend = Object.assign({ kind: 'trend', model: null, coefficients: [], mean: null },
          fitted || {}, { values: numbers(), forecast: null });
        result.analyses.push(trend);
      } else if (trend && (m = trace.exec(text))) {
        trend.forecast = { value: NaN, text: '', h: number(m[3]) };
      } else if (trend && (m = forecast.exec(text))) {
        const h = trend.forecast ? trend.forecast.h : null;
        trend.forecast = { value: number(m[1]), text: m[1], h };
      } else if (trend && text === 'The forecast time must be a number') {
        trend.forecast = null;
      } else if ((m = averages.exec(text))) {
        const period = Number(m[1]);
        result.period = period;
        result.analyses.push({ kind: 'movingaverages', period, values: numbers() });
      } else if (text === 'The computed seasonal indices are:') {
        result.analyses.push({ kind: 'indices', period: result.period, values: numbers() });
      } else if (text === 'Seasonal component is not present in yearly data') {
        result.period = 1;
        result.analyses.push({ kind: 'yearly' });
      } else if (text === 'The error present in the given data is as follows:') {
        result.analyses.push({ kind: 'residuals', values: numbers() });
      } else if (text === 'Wrong choice') {
        result.analyses.push({ kind: 'wrong' });
      }
      if (text === 'Do you wish to continue . Press \'y\' for Yes or \'n\' for No') trend = null;
      fitted = null;
    }
    return result;
  }

  // The header of a Data.txt (period, count, years, start), read from the
  // start of its bytes as the program reads it (an integer ends where its
  // digits end), or null when it does not begin with one.
  function parseHeader(bytes) {
    const head = new TextDecoder('latin1').decode(bytes.subarray(0, 4096)).replace(/^\xef\xbb\xbf/, '');
    let at = 0;
    const scan = (pattern) => {
      const m = new RegExp('\\s*(' + pattern + ')', 'y');
      m.lastIndex = at;
      const found = m.exec(head);
      if (!found) return NaN;
      at = m.lastIndex;
      return Number(found[1]);
    };
    const period = scan('[-+]?\\d+');
    const count = scan('[-+]?\\d+');
    const years = scan('[-+]?\\d+');
    const start = scan('[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?');
    if (![period, count, years, start].every(Number.isFinite) || period < 1) return null;
    return { period, count, years, start };
  }

  const api = { parseTranscript, parseHeader, number };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else Object.assign(root, api);
})(this);

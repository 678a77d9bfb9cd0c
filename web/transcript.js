// SPDX-License-Identifier: MIT
// Reads back the figures of a transcript, the program's standard output,
// whose lines are fixed to the byte: the echoed logarithms, the
// observations, and each analysis the menu ran (trend report and forecast,
// centred moving averages, seasonal indices, residuals), in order. It never
// throws: text that is not a transcript, or one cut short, gives what it
// holds, each list marked complete or not (a list the text ends in, or of
// the wrong length, was cut), and a second run joined after the first is
// left out and counted. The page draws from it (window.timeseriesPage);
// node's tests require it.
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

  const ask = 'Enter the time for which you want the forecast';

  function parseTranscript(text) {
    const lines = String(text).split('\n').map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l));
    // Where each line starts in the text, for the answers typed after a
    // prompt.
    const starts = [];
    let offset = 0;
    for (const l of String(text).split('\n')) {
      starts.push(offset);
      offset += l.length + 1;
    }
    const result = { echoes: 0, observations: null, observationsComplete: false, period: null,
      analyses: [], joined: 0 };
    let i = 0;
    // The numbers on the lines from i on, up to the first line that is not
    // one; complete when a line of the program follows them (it always
    // writes one after a list), as the text's last, unended line is not.
    let complete = false;
    const numbers = () => {
      const values = [];
      while (i < lines.length) {
        const v = number(lines[i]);
        if (v === undefined) break;
        values.push(v);
        i++;
      }
      complete = i < lines.length - 1;
      return values;
    };
    result.echoes = numbers().length;
    let trend = null;     // the trend analysis whose forecast may follow
    let fitted = null;    // the equation line just read
    let asked = null;     // where the answer to the last forecast prompt starts
    let n = null;         // the count of observations
    const list = (kind, extra, length) => {
      const values = numbers();
      const a = Object.assign({ kind }, extra, { values });
      a.complete = complete && (length === null || values.length === length);
      result.analyses.push(a);
      return a;
    };
    while (i < lines.length) {
      const text = lines[i++];
      const fit = equation(text);
      let m;
      if (fit) {
        fitted = fit;
        continue;
      }
      if (text === '') continue;
      if (text === 'The observations are') {
        if (result.observations !== null) {
          // Another run's output follows: its echoes were read as lines of
          // no analysis, and the rest is left out.
          result.joined = lines.slice(i - 1).filter((l) => l === text).length;
          break;
        }
        result.observations = numbers();
        result.observationsComplete = complete;
        n = result.observations.length;
      } else if (text === 'The forecasted values are :-') {
        trend = list('trend', Object.assign({ model: null, coefficients: [], mean: null }, fitted || {}),
          n);
        trend.forecast = null;
      } else if (trend && text === ask) {
        asked = starts[i];
      } else if (trend && (m = trace.exec(text))) {
        trend.forecast = { value: NaN, text: '', h: number(m[3]), hText: m[3], typedAt: asked };
      } else if (trend && (m = forecast.exec(text))) {
        const trace = trend.forecast || { h: null, hText: null };
        trend.forecast = { value: number(m[1]), text: m[1], h: trace.h, hText: trace.hText, typedAt: asked };
      } else if (trend && text === 'The forecast time must be a number') {
        trend.forecast = null;
      } else if ((m = averages.exec(text))) {
        const period = Number(m[1]);
        result.period = period;
        list('movingaverages', { period }, n);
      } else if (text === 'The computed seasonal indices are:') {
        list('indices', { period: result.period }, result.period);
      } else if (text === 'Seasonal component is not present in yearly data') {
        result.period = 1;
        result.analyses.push({ kind: 'yearly' });
      } else if (text === 'The error present in the given data is as follows:') {
        list('residuals', {}, n);
      } else if (text === 'Wrong choice') {
        result.analyses.push({ kind: 'wrong' });
      }
      if (text === 'Do you wish to continue . Press \'y\' for Yes or \'n\' for No') trend = null;
      fitted = null;
    }
    return result;
  }

  // The byte order of UTF-16 saved without its mark, told by its zero
  // bytes: the program writes ASCII and Latin-1, whose every character has
  // a zero high byte, which comes second in UTF-16LE and first in UTF-16BE.
  // Three quarters of the bytes of one parity zero and hardly any of the
  // other is no text of one byte a character. null when it is not UTF-16.
  function utf16Order(bytes) {
    const pairs = Math.floor(Math.min(bytes.length, 4096) / 2);
    if (pairs < 4) return null;
    let evenZeros = 0;
    let oddZeros = 0;
    for (let i = 0; i < pairs * 2; i += 2) {
      if (bytes[i] === 0) evenZeros++;
      if (bytes[i + 1] === 0) oddZeros++;
    }
    if (oddZeros >= pairs * 0.75 && evenZeros <= pairs / 16) return 'utf-16le';
    if (evenZeros >= pairs * 0.75 && oddZeros <= pairs / 16) return 'utf-16be';
    return null;
  }

  // The text of a saved transcript's bytes: one character a byte as the
  // program wrote them, or decoded where a UTF-16 byte order mark, or the
  // pattern of zero bytes, says it was saved so (PowerShell 5's > writes a
  // program's output as UTF-16LE with its mark; other tools leave it out);
  // a UTF-8 mark is dropped. shown is the text to show.
  function transcriptText(bytes) {
    const le = bytes[0] === 0xff && bytes[1] === 0xfe;
    if (le || (bytes[0] === 0xfe && bytes[1] === 0xff)) {
      const text = new TextDecoder(le ? 'utf-16le' : 'utf-16be').decode(bytes.subarray(2));
      return { text, shown: text };
    }
    const order = utf16Order(bytes);
    if (order) {
      const text = new TextDecoder(order).decode(bytes);
      return { text, shown: text };
    }
    const body = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? bytes.subarray(3) : bytes;
    return { text: new TextDecoder('latin1').decode(body), shown: new TextDecoder('utf-8').decode(body) };
  }

  // A transcript of this program holds the line "The observations are"
  // near its start; a Data.txt, or any other file, does not.
  const isTranscript = (text) => /(^|\n)The observations are\r?\n/.test(text.slice(0, 65536));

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

  // The time typed for a forecast, from the text the program took after
  // its prompt: white space, then a real as the program reads it (a sign,
  // digits with at most one point, an exponent after them, which once begun
  // must be whole); NaN when none.
  function typedTime(text) {
    const m = /^[ \t\n\v\f\r]*([-+]?(?:\d+\.?\d*|\.\d+))([eE][-+]?\d+)?/.exec(text);
    if (!m || (!m[2] && /^[eE]/.test(text.slice(m[0].length)))) return NaN;
    return Math.fround(Number(m[1] + (m[2] || '')));
  }

  const api = { typedTime, parseTranscript, parseHeader, number, transcriptText, isTranscript };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else Object.assign(root.timeseriesPage = root.timeseriesPage || {}, api);
})(this);

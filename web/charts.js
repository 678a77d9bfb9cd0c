// SPDX-License-Identifier: MIT
// The analysis drawn with uPlot from the figures of a transcript
// (transcript.js): the observations with the trend and its forecast, the
// centred moving averages, the seasonal indices and the residuals, the
// figures over time on one time axis. Values that are not numbers (NaN,
// infinities) and the positions with no centred average are gaps. The
// figures themselves stay in the transcript; each chart has a caption and
// can be saved as a PNG or its numbers as CSV. A chart that fails to draw
// says so in its place, and the others are drawn.
'use strict';

(function (root) {
  // The charts' colours and dashes as the display shows the page: the
  // style sheet's --chart-* properties (light, dark, or the system's
  // colours under forced colours), each colour resolved to rgb() by an
  // element of the page, since a canvas takes no var() and a system colour
  // is the theme's only once resolved. Read afresh for each drawing.
  function chartStyle() {
    const probe = document.createElement('span');
    probe.hidden = true;
    probe.style.forcedColorAdjust = 'none';
    document.body.appendChild(probe);
    const colourOf = (name) => {
      probe.style.color = 'var(--chart-' + name + ')';
      return getComputedStyle(probe).color;
    };
    const root = getComputedStyle(document.documentElement);
    const dashOf = (name) => {
      const lengths = root.getPropertyValue('--chart-' + name + '-dash').trim().split(/\s+/).map(Number);
      return lengths.length && lengths.every((v) => v > 0) ? lengths : undefined;
    };
    const style = { text: colourOf('text'), grid: colourOf('grid'), paper: colourOf('paper'), series: {} };
    for (const name of ['observed', 'trend', 'forecast', 'average', 'index', 'residual', 'guide']) {
      style.series[name] = { stroke: colourOf(name), dash: dashOf(name) };
    }
    probe.remove();
    return style;
  }
  let style = null;  // the display's, as the charts being drawn read it
  const finite = (v) => (Number.isFinite(v) ? v : null);
  const figure = (v) => String(Number(v.toPrecision(6)));

  // The decimals a tick step needs, at most 15.
  function decimals(step) {
    let d = 0;
    while (d < 15 && Math.abs(Math.round(step * 10 ** d) - step * 10 ** d) > 1e-6) d++;
    return d;
  }

  // Tick labels as the numbers they are, without a locale's grouping
  // (2,022), with the digits the step between ticks needs, so that no two
  // read alike (10000000.25 and 10000000.5, not 1e+07 twice); very large
  // or small magnitudes in exponent form with as many digits.
  function tickLabels(u, splits, axis, space, incr) {
    const ticks = splits.filter((v) => v !== null);
    const step = incr || (ticks.length > 1 ? Math.abs(ticks[1] - ticks[0]) : 0);
    const big = Math.max(0, ...ticks.map(Math.abs));
    return splits.map((v) => {
      if (v === null) return '';
      if (!(step > 0)) return figure(v);
      if (big >= 1e15 || big < 1e-4) {
        const digits = Math.min(15, Math.max(0, Math.ceil(Math.log10(big / step) - 1e-9)));
        return v === 0 ? '0' : v.toExponential(digits);
      }
      const text = v.toFixed(decimals(step));
      return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
    });
  }

  // The room an axis needs for its widest tick label, so that none is cut
  // at the chart's edge whatever the magnitude or sign. The labels of a
  // later layout cycle (the plot's height settled) may be wider than the
  // first's: the room only grows from one cycle to the next, so that it
  // settles and holds the labels drawn.
  function room(u, values, axisIndex, cycle) {
    const axis = u.axes[axisIndex];
    u.ctx.font = axis.font[0];
    const widest = Math.max(0, ...(values || []).map((v) => u.ctx.measureText(String(v)).width));
    const size = Math.ceil(axis.ticks.size + axis.gap + widest / (window.devicePixelRatio || 1)) + 4;
    return cycle > 1 ? Math.max(size, axis._size) : size;
  }

  // Room at the right for half the time axis's last label, centred on the
  // plot's edge.
  function rightRoom(u) {
    const axis = u.axes[0];
    const last = axis._values && axis._values.length ? String(axis._values[axis._values.length - 1]) : '';
    if (!last) return 25;
    u.ctx.font = axis.font[0];
    return Math.max(25, Math.ceil(u.ctx.measureText(last).width / (window.devicePixelRatio || 1) / 2) + 4);
  }

  // Room between the time axis's ticks for labels of the scale's
  // magnitude: a few more characters than its whole digits.
  function timeSpace(u, axis, min, max) {
    const digits = String(Math.floor(Math.max(Math.abs(min), Math.abs(max)))).length;
    return Math.max(50, 8 * (digits + 4));
  }

  const modelName = { line: 'straight line', parabola: 'parabola', exponential: 'exponential curve' };

  // The time axis of n observations: years from the header when the data
  // is known and has n observations, otherwise the observation's number.
  function axis(n, header) {
    if (header && header.count === n) {
      const xs = [];
      for (let i = 0; i < n; i++) xs.push(Math.fround(i / header.period + Math.fround(header.start)));
      const mean = xs.reduce((s, x) => s + x, 0) / (n || 1);
      return { xs, label: 'time (years)', years: true, period: header.period, mean };
    }
    return { xs: Array.from({ length: n }, (_, i) => i + 1), label: 'observation number', years: false };
  }

  // Where a forecast lies on the axis, with why it cannot be placed when
  // it cannot: { x } or { why }. In a live run the time typed is known;
  // from a transcript the time comes from the model that gave the value.
  // The report shows the first model tied at the least error and the
  // forecast comes from the last: a trace line (the curve's) gives the
  // coded time h itself; otherwise the reported straight line gives it back
  // from the value, unless it fits every observation, when the parabola
  // ties with it and may have given the value; a parabola gives one value
  // at two times.
  function forecastAt(trend, time, n, period, observed) {
    const f = trend.forecast;
    if (Number.isFinite(f.typed)) {
      if (time.years) return { x: f.typed };
      if (Number.isFinite(trend.mean)) return onNumbers((f.typed - trend.mean) * 12, n, period);
    }
    let h = Number.isFinite(f.h) ? f.h : null;
    const [a, b] = trend.coefficients;
    if (h === null && trend.model === 'line') {
      if (parabolaMayTie(observed, trend.values)) {
        return { why: 'the parabola fits about as well as the straight line, so it may have tied with it ' +
          'and given the forecast; its time cannot be recovered from the transcript' };
      }
      if (Number.isFinite(a) && Number.isFinite(b) && b !== 0) h = (f.value - a) / b;
    }
    if (h === null) {
      return { why: trend.model === 'parabola'
        ? 'a parabola gives this value at two times, and the transcript does not say which was asked for'
        : 'its time cannot be recovered from the transcript' };
    }
    if (time.years) return { x: time.mean + h / 12 };
    return onNumbers(h, n, period);
  }

  // Whether the least-squares parabola through the observations has about
  // the sum of absolute deviations of the reported line's values, so that
  // the program may have found them tied: the parabola is fitted here in
  // double from the printed figures, against the observation's number (the
  // fit and its deviations are the same for any linear coding of time), and
  // "about" allows for the figures' six digits and the program's floats.
  function parabolaMayTie(y, line) {
    const n = y.length;
    if (n < 3 || line.length !== n || !y.concat(line).every(Number.isFinite)) return true;
    const m = (n - 1) / 2;
    const s = [0, 0, 0, 0, 0];
    const r = [0, 0, 0];
    y.forEach((v, i) => {
      const x = i - m;
      for (let k = 0; k < 5; k++) s[k] += x ** k;
      for (let k = 0; k < 3; k++) r[k] += v * x ** k;
    });
    // The normal equations by Cramer's rule.
    const det3 = (q) => q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
      q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) + q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    const A = [[s[0], s[1], s[2]], [s[1], s[2], s[3]], [s[2], s[3], s[4]]];
    const d = det3(A);
    if (!d) return true;
    const c = [0, 1, 2].map((k) => det3(A.map((row, j) => row.map((v, col) => (col === k ? r[j] : v)))) / d);
    let lineSad = 0;
    let parabolaSad = 0;
    let scale = 0;
    y.forEach((v, i) => {
      const x = i - m;
      lineSad += Math.abs(v - line[i]);
      parabolaSad += Math.abs(v - (c[0] + c[1] * x + c[2] * x * x));
      scale += Math.abs(v);
    });
    return parabolaSad - lineSad <= 1e-3 * Math.max(lineSad, parabolaSad) + 1e-6 * scale;
  }

  // Coded time h (months from the mean time) as an observation number,
  // which needs the number of periods in a year.
  function onNumbers(h, n, period) {
    if (!period) return { why: 'without the period its time cannot be placed on the observation numbers' };
    return { x: (h * period) / 12 + (n + 1) / 2 };
  }

  // Rows of x and the series, with the extra point x0 (or none) in place.
  function rows(xs, columns, x0, value0) {
    const data = [xs.slice(), ...columns.map((c) => c.map(finite))];
    if (x0 === null || !Number.isFinite(x0)) return data;
    let at = data[0].findIndex((x) => x >= x0);
    if (at < 0) at = data[0].length;
    const extra = [];
    if (data[0][at] !== x0) {
      data.forEach((column) => column.splice(at, 0, null));
      data[0][at] = x0;
    }
    extra.length = data[0].length;
    extra.fill(null);
    extra[at] = finite(value0);
    data.push(extra);
    return data;
  }

  // A series drawn in the colour and dash of its kind (chartStyle).
  const seriesOf = (label, kind, width, points) => {
    const { stroke, dash } = style.series[kind];
    return { label, stroke, dash, width, points: points ? { show: true, size: points, fill: stroke } : { show: false } };
  };
  const dots = (label, kind, size = 6) => seriesOf(label, kind, 0, size);
  // A series as an analyst reads it: a line through its points.
  const traced = (label, kind, size = 5) => seriesOf(label, kind, 1.5, size);
  const line = (label, kind) => seriesOf(label, kind, 2, 0);

  function plot(box, time, series, data, options) {
    const width = Math.max(240, box.clientWidth || 480);
    const opts = Object.assign({
      width,
      height: Math.round(Math.min(320, Math.max(200, width * 0.55))),
      scales: { x: { time: false } },
      axes: [{ label: time, values: tickLabels, space: timeSpace }, { values: tickLabels, size: room }],
      padding: [null, rightRoom, null, null],
      // A dashed series has a dashed swatch.
      legend: { live: false, markers: { dash: (u, i) => (u.series[i].dash ? 'dashed' : 'solid') } },
      cursor: { show: false },
      series: [{ label: time }, ...series],
    }, options || {});
    // Labels, titles and a hairline grid in the display's colours.
    opts.axes = opts.axes.map((a) => Object.assign({ stroke: style.text, grid: { stroke: style.grid, width: 1 },
      ticks: { stroke: style.grid, width: 1 } }, a));
    return new uPlot(opts, data, box);
  }

  // A chart in the container: a figure with its plot, caption and buttons
  // to save it as a PNG and its numbers as CSV (columns: the x axis's label
  // and the series' labels; labels, if given, name the x values). A chart
  // that throws as it is made is left as its caption and the reason, and
  // null is returned: the other charts and the dialogue go on.
  function chart(container, name, caption, make, labels) {
    const fig = document.createElement('figure');
    fig.className = 'chart';
    const box = document.createElement('div');
    box.className = 'plot';
    box.setAttribute('aria-hidden', 'true');
    const cap = document.createElement('figcaption');
    cap.textContent = caption;
    fig.append(box, cap);
    container.appendChild(fig);
    let u;
    try {
      u = make(box);
    } catch (e) {
      box.remove();
      const failed = document.createElement('p');
      failed.className = 'chart-failed';
      failed.textContent = 'This chart could not be drawn: ' + e;
      fig.append(failed);
      return null;
    }
    const slug = name.replace(/[^a-z0-9]+/gi, '-').toLowerCase();
    const button = (text, save) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = text;
      b.setAttribute('aria-label', text + ': ' + name);
      b.addEventListener('click', save);
      fig.append(b);
    };
    button('Save as PNG', () => savePng(u, caption, slug));
    button('Save as CSV', () => download(new Blob([csv(u, labels)], { type: 'text/csv' }), slug + '.csv'));
    return { name, plot: u, caption, labels };
  }

  function download(blob, file) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = file;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  // The chart's numbers, a row for each x: gaps are empty cells.
  function csv(u, labels) {
    const cell = (v) => (v === null || v === undefined ? '' : /[",\n]/.test(String(v))
      ? '"' + String(v).replace(/"/g, '""') + '"' : String(v));
    const rows = [u.series.map((s) => cell(s.label)).join(',')];
    u.data[0].forEach((x, i) => {
      // A time to the millionth of a year, not as its float's every digit.
      const at = labels ? labels[i] : Math.round(x * 1e6) / 1e6;
      rows.push([at, ...u.data.slice(1).map((column) => column[i])].map(cell).join(','));
    });
    return rows.join('\r\n') + '\r\n';
  }

  // The chart's canvas on white with its caption under it.
  function savePng(u, caption, slug) {
    const source = u.ctx.canvas;
    const ratio = source.width / u.width;
    const out = document.createElement('canvas');
    const pad = 12 * ratio;
    const size = 13 * ratio;
    const ctx = out.getContext('2d');
    ctx.font = size + 'px sans-serif';
    const words = caption.split(' ');
    const lines = [];
    let current = '';
    for (const w of words) {
      const next = current ? current + ' ' + w : w;
      if (ctx.measureText(next).width > source.width - 2 * pad && current) {
        lines.push(current);
        current = w;
      } else {
        current = next;
      }
    }
    if (current) lines.push(current);
    out.width = source.width;
    out.height = source.height + pad * 2 + lines.length * size * 1.4;
    ctx.fillStyle = style.paper;
    ctx.fillRect(0, 0, out.width, out.height);
    ctx.drawImage(source, 0, 0);
    ctx.fillStyle = style.text;
    ctx.font = size + 'px sans-serif';
    lines.forEach((l, i) => ctx.fillText(l, pad, source.height + pad + (i + 1) * size * 1.2));
    out.toBlob((blob) => download(blob, slug + '.png'), 'image/png');
  }

  // The latest complete analysis of a kind; those cut short are named in
  // leftOut.
  function latest(parsed, kind, what, leftOut) {
    const found = parsed.analyses.filter((a) => a.kind === kind);
    const whole = found.filter((a) => a.complete);
    if (found.length > whole.length) {
      leftOut.push(what + (whole.length ? ' cut short (an earlier complete one is drawn)' : ' cut short'));
    }
    return whole.length ? whole[whole.length - 1] : null;
  }

  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

  // The names of k seasons in the program's order, the first the season of
  // the first observation: by their place in the year from the start time
  // when it is known (Q1 to Q4, the months, or numbers), otherwise numbers
  // counted from the first observation's season.
  function seasonNames(k, header) {
    if (!header || header.period !== k) return { names: Array.from({ length: k }, (_, s) => String(s + 1)), known: false };
    const first = ((Math.round((header.start - Math.floor(header.start)) * k) % k) + k) % k;
    const name = (p) => (k === 4 ? 'Q' + (p + 1) : k === 12 ? months[p] : String(p + 1));
    return { names: Array.from({ length: k }, (_, s) => name((first + s) % k)), known: true };
  }

  // Draws the latest complete analysis of each kind in the transcript into
  // the container, with a note of what it leaves out; returns the charts
  // drawn, and in leftOut what was not.
  function drawCharts(container, parsed, header) {
    container.textContent = '';
    style = chartStyle();
    const drawn = [];
    drawn.leftOut = [];
    const note = () => {
      if (!drawn.leftOut.length) return;
      const p = document.createElement('p');
      p.className = 'left-out';
      p.textContent = 'Not drawn: ' + drawn.leftOut.join('; ') + '.';
      container.prepend(p);
    };
    if (parsed.joined) drawn.leftOut.push('the output of ' + parsed.joined + ' more run' + (parsed.joined > 1 ? 's' : '') +
      ' joined after the first (only the first run is drawn)');
    const observed = parsed.observations;
    if (observed && !parsed.observationsComplete) drawn.leftOut.push('everything: the transcript ends within the observations');
    if (!observed || !parsed.observationsComplete) {
      note();
      return drawn;
    }
    const n = observed.length;
    const time = axis(n, header);
    const period = time.period || parsed.period;
    const trend = latest(parsed, 'trend', 'the trend values', drawn.leftOut);
    const averages = latest(parsed, 'movingaverages', 'the moving averages', drawn.leftOut);
    const indices = latest(parsed, 'indices', 'the seasonal indices', drawn.leftOut);
    const residuals = latest(parsed, 'residuals', 'the residuals', drawn.leftOut);
    const over = time.years ? 'against time in years' : 'against the observation\'s number';
    const add = (c) => c && drawn.push(c);

    if (trend) {
      const f = trend.forecast;
      const at = f && Number.isFinite(f.value) ? forecastAt(trend, time, n, period, observed) : null;
      const x0 = at && Number.isFinite(at.x) ? at.x : null;
      let caption = 'Trend: the observations (grey line and points) and ' + (trend.model
        ? 'the trend values of the ' + modelName[trend.model] : 'the trend values listed, with no model reported') +
        ' (blue line), ' + over + '.';
      if (f && x0 !== null) {
        caption += ' The forecast for ' + (time.years ? '' : 'observation ') + figure(x0) + ' is ' + f.text +
          ' (orange dot).';
      } else if (f) {
        caption += ' The forecast is ' + f.text + (at ? '; ' + at.why + ', so it is not on the axis.' : '.');
      }
      const series = [traced('observations', 'observed'), line('trend values', 'trend')];
      const data = rows(time.xs, [observed, trend.values], x0, f ? f.value : null);
      if (data.length > 3) series.push(dots('forecast', 'forecast', 10));
      add(chart(container, 'Trend', caption, (box) => plot(box, time.label, series, data)));
    }
    if (averages) {
      const k = averages.period;
      const first = Math.floor(k / 2);
      const centred = averages.values.map((v, i) => (i >= first && i < first + n - k ? v : NaN));
      const gaps = n - Math.max(0, n - k);
      const caption = 'Centred ' + k + '-term moving averages (green line) over the observations (grey line and points), ' +
        over + '; the ' + gaps + ' positions at the ends with no centred average are left out.';
      const data = rows(time.xs, [observed, centred], null, null);
      add(chart(container, 'Moving averages', caption, (box) => plot(box, time.label,
        [traced('observations', 'observed'), line('centred moving average', 'average')], data)));
    }
    if (indices && indices.values.length) {
      const k = indices.values.length;
      const seasons = indices.values.map((_, s) => s + 1);
      const { names, known } = seasonNames(k, header);
      const missing = indices.values.filter((v) => !Number.isFinite(v)).length;
      const caption = 'Seasonal indices by season (blue line), ' + (known
        ? 'from the season of the first observation (' + names[0] + ')'
        : 'numbered from the season of the first observation, as the transcript alone does not give the start') +
        ': this program\'s indices are each season\'s level of the smoothed series (the average of its centred ' +
        'moving averages), scaled so that 100 (dashed) is an average season; ' + (missing
        ? missing + ' of the ' + k + ' indices are not numbers and are left out.'
        : 'the ' + k + ' indices add up to ' + 100 * k + '.');
      const data = [seasons, indices.values.map(finite), seasons.map(() => 100)];
      const index = seriesOf('seasonal index', 'index', 2, 7);
      // A tick at every season the width has room for, from the first.
      const seasonTicks = (u) => {
        const each = u.bbox.width / (window.devicePixelRatio || 1) / k;
        const step = [1, 2, 3, 4, 6, 12, 24, 48, 100].find((t) => t * each >= 32) || k;
        return seasons.filter((x) => (x - 1) % step === 0);
      };
      const seasonLabels = (u, splits) => splits.map((v) => (Number.isInteger(v) && v >= 1 && v <= k ? names[v - 1] : ''));
      add(chart(container, 'Seasonal indices', caption, (box) => plot(box, 'season', [
        index, line('average season (100)', 'guide'),
      ], data, {
        scales: { x: { time: false, range: [0.5, k + 0.5] } },
        axes: [{ label: 'season', values: seasonLabels, splits: seasonTicks },
          { values: tickLabels, size: room }],
      }), names));
    }
    if (residuals) {
      const caption = 'Residuals (red dots): each observation less the mean of its trend value and its ' +
        'season\'s average, ' + over + '.';
      const data = rows(time.xs, [residuals.values, observed.map(() => 0)], null, null);
      add(chart(container, 'Residuals', caption, (box) => plot(box, time.label,
        [dots('residual', 'residual'), line('0', 'guide')], data)));
    }
    note();
    return drawn;
  }

  root.drawCharts = drawCharts;
})(this);

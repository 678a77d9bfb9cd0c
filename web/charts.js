// SPDX-License-Identifier: MIT
// The analysis drawn with uPlot from the figures of a transcript
// (transcript.js): the observations with the trend and its forecast, the
// centred moving averages, the seasonal indices and the residuals, the
// figures over time on one time axis. Values that are not numbers (NaN,
// infinities) and the positions with no centred average are gaps. The
// figures themselves stay in the transcript; each chart has a caption and
// can be saved as a PNG.
'use strict';

(function (root) {
  const colour = { observed: '#555555', trend: '#0b5cad', forecast: '#c2410c', average: '#1d6b2f',
    index: '#0b5cad', residual: '#b00020', guide: '#8a8a8a' };
  const finite = (v) => (Number.isFinite(v) ? v : null);
  const figure = (v) => String(Number(v.toPrecision(6)));
  // Tick labels as the numbers they are, without a locale's grouping (2,022).
  const plain = (u, splits) => splits.map((v) => (v === null ? '' : figure(v)));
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

  // Where a forecast lies on the axis, or null when the printed figures do
  // not give its time: the trace line gives the coded time h, the reported
  // straight line gives it back from the value; a parabola's has two.
  function forecastAt(trend, time, n, period) {
    const f = trend.forecast;
    if (!f || !Number.isFinite(f.value)) return null;
    let h = Number.isFinite(f.h) ? f.h : null;
    const [a, b] = trend.coefficients;
    if (h === null && trend.model === 'line' && Number.isFinite(a) && Number.isFinite(b) && b !== 0) {
      h = (f.value - a) / b;
    }
    if (h === null) return null;
    if (time.years) return time.mean + h / 12;
    if (period) return (h * period) / 12 + (n + 1) / 2;
    return null;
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

  const dots = (label, stroke) => ({ label, stroke, width: 0, points: { show: true, size: 6, fill: stroke } });
  const line = (label, stroke, dash) => ({ label, stroke, width: 2, dash, points: { show: false } });

  function plot(box, time, series, data, options) {
    const width = Math.max(240, box.clientWidth || 480);
    return new uPlot(Object.assign({
      width,
      height: Math.round(Math.min(320, Math.max(200, width * 0.55))),
      scales: { x: { time: false } },
      axes: [{ label: time, values: plain }, { values: plain }],
      legend: { live: false },
      cursor: { show: false },
      series: [{ label: time }, ...series],
    }, options || {}), data, box);
  }

  // A chart in the container: a figure with its plot, caption and PNG button.
  function chart(container, name, caption, make) {
    const fig = document.createElement('figure');
    fig.className = 'chart';
    const box = document.createElement('div');
    box.className = 'plot';
    box.setAttribute('aria-hidden', 'true');
    const cap = document.createElement('figcaption');
    cap.textContent = caption;
    const save = document.createElement('button');
    save.type = 'button';
    save.textContent = 'Save as PNG';
    save.setAttribute('aria-label', 'Save as PNG: ' + name);
    fig.append(box, cap, save);
    container.appendChild(fig);
    const u = make(box);
    save.addEventListener('click', () => savePng(u, caption, name));
    return { name, plot: u, caption };
  }

  // The chart's canvas on white with its caption under it.
  function savePng(u, caption, name) {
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
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, out.width, out.height);
    ctx.drawImage(source, 0, 0);
    ctx.fillStyle = '#1b1b1b';
    ctx.font = size + 'px sans-serif';
    lines.forEach((l, i) => ctx.fillText(l, pad, source.height + pad + (i + 1) * size * 1.2));
    out.toBlob((blob) => {
      const url = URL.createObjectURL(blob);
      const link = document.createElement('a');
      link.href = url;
      link.download = name.replace(/[^a-z0-9]+/gi, '-').toLowerCase() + '.png';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 0);
    }, 'image/png');
  }

  function latest(parsed, kind) {
    const found = parsed.analyses.filter((a) => a.kind === kind);
    return found.length ? found[found.length - 1] : null;
  }

  // Draws the latest analysis of each kind in the transcript into the
  // container; returns the charts drawn.
  function drawCharts(container, parsed, header) {
    container.textContent = '';
    const drawn = [];
    const observed = parsed.observations;
    if (!observed) return drawn;
    const n = observed.length;
    const time = axis(n, header);
    const period = time.period || parsed.period;
    const trend = latest(parsed, 'trend');
    const averages = latest(parsed, 'movingaverages');
    const indices = latest(parsed, 'indices');
    const residuals = latest(parsed, 'residuals');
    const over = time.years ? 'against time in years' : 'against the observation\'s number';

    if (trend) {
      const x0 = forecastAt(trend, time, n, period);
      let caption = 'Trend: the observations (grey dots) and ' + (trend.model
        ? 'the trend values of the ' + modelName[trend.model] : 'the trend values listed, with no model reported') +
        ' (blue line), ' + over + '.';
      const f = trend.forecast;
      if (f && x0 !== null) {
        caption += ' The forecast for ' + (time.years ? '' : 'observation ') + figure(x0) + ' is ' + f.text +
          ' (orange dot).';
      } else if (f) {
        caption += ' The forecast is ' + f.text + (Number.isFinite(f.value)
          ? '; its time cannot be recovered from the transcript, so it is not on the axis.' : '.');
      }
      const values = trend.values.length === n ? trend.values : [];
      const series = [dots('observations', colour.observed), line('trend values', colour.trend)];
      const data = rows(time.xs, [observed, values.length ? values : observed.map(() => NaN)],
        f && x0 !== null ? x0 : null, f ? f.value : null);
      if (data.length > 3) series.push(Object.assign(dots('forecast', colour.forecast), { points: { show: true, size: 10, fill: colour.forecast } }));
      drawn.push(chart(container, 'Trend', caption, (box) => plot(box, time.label, series, data)));
    }
    if (averages && averages.values.length === n) {
      const k = averages.period;
      const first = Math.floor(k / 2);
      const centred = averages.values.map((v, i) => (i >= first && i < first + n - k ? v : NaN));
      const gaps = n - Math.max(0, n - k);
      const caption = 'Centred ' + k + '-term moving averages (green line) over the observations (grey dots), ' +
        over + '; the ' + gaps + ' positions at the ends with no centred average are left out.';
      const data = rows(time.xs, [observed, centred], null, null);
      drawn.push(chart(container, 'Moving averages', caption, (box) => plot(box, time.label,
        [dots('observations', colour.observed), line('centred moving average', colour.average)], data)));
    }
    if (indices && indices.values.length) {
      const k = indices.values.length;
      const seasons = indices.values.map((_, s) => s + 1);
      const missing = indices.values.filter((v) => !Number.isFinite(v)).length;
      const caption = 'Seasonal indices by season (blue line): 100 (dashed) is an average season; ' + (missing
        ? missing + ' of the ' + k + ' indices are not numbers and are left out.'
        : 'the ' + k + ' indices add up to ' + 100 * k + '.');
      const data = [seasons, indices.values.map(finite), seasons.map(() => 100)];
      const index = line('seasonal index', colour.index);
      index.points = { show: true, size: 7, fill: colour.index };
      drawn.push(chart(container, 'Seasonal indices', caption, (box) => plot(box, 'season', [
        index, line('average season (100)', colour.guide, [4, 4]),
      ], data, {
        scales: { x: { time: false, range: [0.5, k + 0.5] } },
        axes: [{ label: 'season', values: plain, incrs: [1, 2, 5, 10, 20, 50] }, { values: plain }],
      })));
    }
    if (residuals && residuals.values.length === n) {
      const caption = 'Residuals (red dots): each observation less the mean of its trend value and its ' +
        'season\'s average, ' + over + '.';
      const data = rows(time.xs, [residuals.values, observed.map(() => 0)], null, null);
      drawn.push(chart(container, 'Residuals', caption, (box) => plot(box, time.label,
        [dots('residual', colour.residual), line('0', colour.guide, [4, 4])], data)));
    }
    return drawn;
  }

  root.drawCharts = drawCharts;
})(this);

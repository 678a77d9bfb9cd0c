// SPDX-License-Identifier: MIT
// A figure built whole from one list of its numbers (page.figure): the
// chart (uPlot), its caption, what stands beside it (the trend's SAD
// table), the buttons named by the chart that save it as a PNG and its
// numbers as CSV and show them as a table, and a copy drawn for print at
// more than 200 pixels an inch. The numbers are a list of series, each its
// values over the figure's x values or over x values of its own (the
// forecast): a row for every x, and a series with no value at a row is
// drawn through it; a value that is not a number is a gap, and nothing
// else is. A chart that fails to draw says so in its place.
'use strict';

(function (page) {
  // The charts' colours and dashes as the display shows the page, from the
  // style sheet's custom properties (style.css): --chart-ink for labels and
  // titles, --chart-grid, --chart-paper under a saved picture, and a colour
  // --chart-NAME and a dash --chart-NAME-dash (lengths in CSS pixels, or
  // none) for each kind of series. Each colour is resolved to rgb() by an
  // element of the page, since a canvas takes no var() and a system colour
  // (forced colours) is the theme's only once resolved. Read afresh for
  // each drawing: light, dark, forced, or paper's while the page prints.
  const series = ['observed', 'trend', 'forecast', 'average', 'index', 'residual', 'guide'];
  function colours() {
    const probe = document.createElement('span');
    probe.hidden = true;
    probe.style.forcedColorAdjust = 'none';
    document.body.appendChild(probe);
    const c = { dash: {} };
    for (const name of ['ink', 'grid', 'paper', ...series]) {
      probe.style.color = 'var(--chart-' + name + ')';
      c[name] = getComputedStyle(probe).color;
    }
    probe.remove();
    const root = getComputedStyle(document.documentElement);
    for (const name of series) {
      const lengths = root.getPropertyValue('--chart-' + name + '-dash').trim().split(/\s+/).map(Number);
      if (lengths.every((v) => v > 0)) c.dash[name] = lengths;
    }
    return c;
  }

  const figureText = (v) => String(Number(v.toPrecision(6)));
  page.figureText = figureText;
  const ratio = () => window.devicePixelRatio || 1;

  // The one height rule: a chart is a little over half as high as wide.
  const heightFor = (width) => Math.round(Math.min(320, Math.max(200, width * 0.55)));

  // The one download: a blob saved under a file name.
  page.download = (blob, file) => {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = file;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  };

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
      if (!(step > 0)) return figureText(v);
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
  // settles and holds the labels drawn. k is the scale of a print copy.
  const room = (k) => (u, values, axisIndex, cycle) => {
    const axis = u.axes[axisIndex];
    u.ctx.font = axis.font[0];
    const widest = Math.max(0, ...(values || []).map((v) => u.ctx.measureText(String(v)).width));
    const size = Math.ceil(axis.ticks.size + axis.gap + widest / ratio()) + 4 * k;
    return cycle > 1 ? Math.max(size, axis._size) : size;
  };

  // Room at the right for half the time axis's last label, centred on the
  // plot's edge.
  const rightRoom = (k) => (u) => {
    const axis = u.axes[0];
    const last = axis._values && axis._values.length ? String(axis._values[axis._values.length - 1]) : '';
    if (!last) return 25 * k;
    u.ctx.font = axis.font[0];
    return Math.max(25 * k, Math.ceil(u.ctx.measureText(last).width / ratio() / 2) + 4 * k);
  };

  // Room between the time axis's ticks for labels of the scale's
  // magnitude: a few more characters than its whole digits.
  const timeSpace = (k) => (u, axis, min, max) => {
    const digits = String(Math.floor(Math.max(Math.abs(min), Math.abs(max)))).length;
    return Math.max(50, 8 * (digits + 4)) * k;
  };

  // How each kind of series is drawn: a series as an analyst reads it, a
  // line through its points; a line alone; dots; the forecast's dot; a
  // guide. The dash is the display's for its colour (a guide's always, the
  // fitted lines' under forced colours).
  function look(s, c, k) {
    const stroke = c[s.colour];
    const dash = c.dash[s.colour];
    const base = { label: s.label, stroke, dash: dash && dash.map((v) => v * k) };
    if (s.kind === 'traced') return Object.assign(base, { width: 1.5 * k, points: { show: true, size: 5 * k, fill: stroke } });
    if (s.kind === 'dots' || s.kind === 'forecast') {
      return Object.assign(base, { width: 0, points: { show: true, size: (s.kind === 'dots' ? 6 : 10) * k, fill: stroke } });
    }
    return Object.assign(base, { width: 2 * k, points: { show: Boolean(s.points), size: 7 * k, fill: stroke } });
  }

  // The rows of the figure: every x of any series in order, and each
  // series' value there: a number, null where it is not one (a gap), or
  // undefined where the series has no value at that x (drawn through).
  function rows(design) {
    const own = design.series.map((s) => s.x || design.x.values);
    const xs = Array.from(new Set([].concat(...own))).sort((a, b) => a - b);
    const at = new Map(xs.map((x, i) => [x, i]));
    const columns = design.series.map((s, j) => {
      const column = new Array(xs.length).fill(undefined);
      own[j].forEach((x, i) => {
        column[at.get(x)] = Number.isFinite(s.values[i]) ? s.values[i] : null;
      });
      return column;
    });
    return [xs, ...columns];
  }

  // The figure's numbers as text, a row for each x, for its table and its
  // CSV alike: the x as its name (a season's) or a time to the millionth
  // of a year, not as its float's every digit; a value as the figure read
  // from the transcript; no value, an empty cell.
  function cells(design, data) {
    const head = [design.x.label, ...design.series.map((s) => s.label)];
    const body = data[0].map((x, i) => [design.x.names ? design.x.names[i] : String(Math.round(x * 1e6) / 1e6),
      ...data.slice(1).map((column) => (column[i] === null || column[i] === undefined ? '' : String(column[i])))]);
    return { head, body };
  }

  function csv(table) {
    const cell = (v) => (/[",\n]/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v);
    return [table.head, ...table.body].map((row) => row.map(cell).join(',')).join('\r\n') + '\r\n';
  }

  function numbersTable(design, table) {
    const t = document.createElement('table');
    t.className = 'numbers';
    t.createCaption().textContent = 'The numbers of the chart ' + design.name;
    const head = t.createTHead().insertRow();
    for (const label of table.head) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = label;
      head.appendChild(th);
    }
    const body = t.createTBody();
    for (const [x, ...values] of table.body) {
      const row = body.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = x;
      row.appendChild(th);
      for (const v of values) row.insertCell().textContent = v;
    }
    return t;
  }

  // A forecast far outside the series, drawn at the plot's edge as an
  // arrow with its time and value, so that the series keeps the width.
  const edgeHook = (edge, c, k) => (u) => {
    const ctx = u.ctx;
    const px = ratio() * k;
    const { left, top, width, height } = u.bbox;
    const before = edge.x < u.scales.x.min;
    const after = edge.x > u.scales.x.max;
    const x = before ? left : after ? left + width : u.valToPos(edge.x, 'x', true);
    const inside = Number.isFinite(edge.y) ? u.valToPos(edge.y, 'y', true) : top + height / 2;
    const y = Math.min(top + height - 8 * px, Math.max(top + 8 * px, inside));
    const d = before ? -1 : 1;
    ctx.save();
    ctx.fillStyle = c.forecast;
    ctx.beginPath();
    if (before || after) {
      ctx.moveTo(x + d * 2 * px, y);
      ctx.lineTo(x - d * 10 * px, y - 7 * px);
      ctx.lineTo(x - d * 10 * px, y + 7 * px);
    } else {
      const up = inside < top;
      ctx.moveTo(x, y + (up ? -8 : 8) * px);
      ctx.lineTo(x - 7 * px, y + (up ? 2 : -2) * px);
      ctx.lineTo(x + 7 * px, y + (up ? 2 : -2) * px);
    }
    ctx.closePath();
    ctx.fill();
    ctx.font = 12 * px + 'px system-ui, sans-serif';
    ctx.textAlign = after || (!before && x > left + width / 2) ? 'right' : 'left';
    ctx.textBaseline = 'middle';
    ctx.fillText(edge.text, x + (after || ctx.textAlign === 'right' ? -14 : 14) * px, y + (before || after ? 0 : 16 * px));
    ctx.restore();
  };

  // uPlot's options for the figure at a CSS width in the colours c, every
  // length k times (k > 1 for the copy drawn for print, its canvas k times
  // as fine).
  function options(design, width, k, c) {
    const font = (bold) => (bold ? 'bold ' : '') + 12 * k + 'px system-ui, sans-serif';
    const axis = (extra) => Object.assign({ stroke: c.ink, font: font(false), labelFont: font(true), labelSize: 30 * k,
      gap: 5 * k, size: room(k), values: tickLabels, ticks: { size: 10 * k, width: k, stroke: c.grid },
      grid: { width: k, stroke: c.grid } }, extra);
    const x = design.x;
    const xAxis = axis({ label: x.label, space: timeSpace(k) });
    if (x.names) {
      const names = x.names;
      xAxis.values = (u, splits) => splits.map((v) => (Number.isInteger(v) && v >= 1 && v <= names.length ? names[v - 1] : ''));
      if (x.ticks) xAxis.splits = (u) => x.ticks(u.bbox.width / ratio() / k);
    }
    const o = {
      width: width * k,
      height: heightFor(width) * k,
      scales: { x: { time: false, range: x.range }, y: { range: design.yRange } },
      axes: [xAxis, axis({ space: 30 * k })],
      padding: [null, rightRoom(k), null, null],
      // A dashed series has a dashed swatch.
      legend: { live: false, markers: { dash: (u, i) => (u.series[i].dash ? 'dashed' : 'solid') } },
      cursor: { show: false },
      series: [{ label: x.label }, ...design.series.map((s) => look(s, c, k))],
    };
    if (!x.range) delete o.scales.x.range;
    if (!design.yRange) delete o.scales.y;
    if (design.edge) o.hooks = { draw: [edgeHook(design.edge, c, k)] };
    return o;
  }

  // The chart's canvas on the paper it was drawn for, with its caption
  // under it in the chart's ink.
  function savePng(u, caption, slug, c) {
    const source = u.ctx.canvas;
    const r = source.width / u.width;
    const out = document.createElement('canvas');
    const pad = 12 * r;
    const size = 13 * r;
    const ctx = out.getContext('2d');
    ctx.font = size + 'px sans-serif';
    const lines = [];
    let current = '';
    for (const w of caption.split(' ')) {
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
    ctx.fillStyle = c.paper;
    ctx.fillRect(0, 0, out.width, out.height);
    ctx.drawImage(source, 0, 0);
    ctx.fillStyle = c.ink;
    ctx.font = size + 'px sans-serif';
    lines.forEach((l, i) => ctx.fillText(l, pad, source.height + pad + (i + 1) * size * 1.2));
    out.toBlob((blob) => page.download(blob, slug + '.png'), 'image/png');
  }

  const shown = new Set();  // the figures on the page, for their print copies
  let described = 0;

  // The figure of design in the container: { name, caption, labels, plot,
  // resize(width), destroy() }, or null when its chart cannot be drawn
  // (its caption and the reason stay in its place). design: { name, caption,
  // x: { label, values, names, range, ticks }, series: [{ label, kind,
  // colour, values, x }], yRange, edge: { x, y, text }, beside: element }.
  page.figure = (container, design) => {
    const id = 'chart-' + ++described;
    const fig = document.createElement('figure');
    fig.className = 'chart';
    fig.setAttribute('aria-label', design.name);
    const box = document.createElement('div');
    box.className = 'plot';
    box.setAttribute('aria-hidden', 'true');
    const cap = document.createElement('figcaption');
    cap.id = id + '-caption';
    cap.textContent = design.caption;
    fig.setAttribute('aria-describedby', cap.id);
    fig.append(box, cap);
    if (design.beside) fig.append(design.beside);
    container.appendChild(fig);
    const data = rows(design);
    const c = colours();
    let u;
    try {
      u = new uPlot(options(design, Math.max(240, box.clientWidth || 480), 1, c), data, box);
    } catch (e) {
      box.remove();
      const failed = document.createElement('p');
      failed.className = 'chart-failed';
      failed.textContent = 'This chart could not be drawn: ' + e;
      fig.append(failed);
      return null;
    }
    const table = cells(design, data);
    const slug = design.name.replace(/[^a-z0-9]+/gi, '-').toLowerCase();
    const button = (text, act) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = text;
      b.setAttribute('aria-label', text + ': ' + design.name);
      b.addEventListener('click', act);
      fig.append(b);
      return b;
    };
    button('Save as PNG', () => savePng(u, design.caption, slug, c));
    button('Save as CSV', () => page.download(new Blob([csv(table)], { type: 'text/csv' }), slug + '.csv'));
    const numbers = numbersTable(design, table);
    numbers.id = id + '-numbers';
    numbers.hidden = true;
    const toggle = button('Show numbers', () => {
      numbers.hidden = !numbers.hidden;
      toggle.textContent = numbers.hidden ? 'Show numbers' : 'Hide numbers';
      toggle.setAttribute('aria-label', toggle.textContent + ': ' + design.name);
      toggle.setAttribute('aria-expanded', String(!numbers.hidden));
    });
    toggle.setAttribute('aria-expanded', 'false');
    toggle.setAttribute('aria-controls', numbers.id);
    fig.append(numbers);

    let print = null;
    const record = {
      name: design.name,
      caption: design.caption,
      labels: design.x.names,
      plot: u,
      resize(width) {
        const w = Math.max(240, width);
        u.setSize({ width: w, height: heightFor(w) });
      },
      // For print: a copy whose canvas has at least 2000 pixels across,
      // over 200 an inch on any paper's width, in the colours of the page
      // as it prints (on-paper).
      print(on) {
        if (print) {
          print.destroy();
          print = null;
        }
        fig.querySelectorAll('.plot-print').forEach((copy) => copy.remove());
        fig.classList.toggle('printing', on);
        if (!on) return;
        const k = Math.max(1, Math.ceil(2000 / (u.width * ratio())));
        const copy = document.createElement('div');
        copy.className = 'plot-print';
        copy.setAttribute('aria-hidden', 'true');
        box.after(copy);
        try {
          print = new uPlot(options(design, u.width, k, colours()), data, copy);
          // Drawn now, as the page is laid out for print (Chromium then
          // records the canvas as vector graphics).
          print.batch(() => {});
        } catch (e) {
          copy.remove();
          fig.classList.remove('printing');
        }
      },
      destroy() {
        record.print(false);
        u.destroy();
        shown.delete(record);
      },
    };
    shown.add(record);
    return record;
  };

  // The figures' copies for print drawn (on) or removed; the view calls it
  // as the page prints, once it is marked on-paper.
  page.printFigures = (on) => shown.forEach((f) => f.print(on));
})(window.timeseriesPage = window.timeseriesPage || {});

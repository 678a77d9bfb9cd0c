// SPDX-License-Identifier: MIT
// The analysis drawn (page.drawCharts): the numbers of each figure
// (figure.js) taken from a transcript (transcript.js) and from the trend's
// facts, which the program's own code gives (run.js, page.trendFacts):
// the observations with the trend and its forecast and the three models'
// SADs, the centred moving averages, the seasonal indices and the
// residuals, the figures over time on one time axis. Nothing here is a
// statistic: every number is the program's, printed or given.
'use strict';

(function (page) {
  const figureText = (v) => page.figureText(v);
  const modelName = ['straight line', 'parabola', 'exponential curve'];
  const modelKey = { line: 0, parabola: 1, exponential: 2 };
  const capital = (s) => s[0].toUpperCase() + s.slice(1);

  // The shortest decimal that reads back as the float v, so that a SAD
  // table shows two SADs that differ as different.
  function floatText(v) {
    if (!Number.isFinite(v)) return Number.isNaN(v) ? 'not a number' : String(v);
    for (let p = 1; p < 10; p++) {
      const text = String(Number(v.toPrecision(p)));
      if (Math.fround(Number(text)) === v) return text;
    }
    return String(v);
  }

  // The time axis of n observations: the data's own times from the facts
  // when they are of n observations, otherwise the observation's number.
  function axis(n, facts) {
    if (facts && facts.times && facts.count === n) {
      return { values: facts.times, label: 'time (years)', years: true, period: facts.period };
    }
    return { values: Array.from({ length: n }, (_, i) => i + 1), label: 'observation number', years: false };
  }

  // The SADs beside the trend chart: a row a model, the one reported and
  // the one giving the forecast marked.
  function sadTable(facts) {
    const t = document.createElement('table');
    t.className = 'sads';
    t.createCaption().textContent = 'The three models\' sums of absolute deviations (SAD) from the observations';
    const head = t.createTHead().insertRow();
    for (const label of ['model', 'SAD', 'chosen']) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = label;
      head.appendChild(th);
    }
    const body = t.createTBody();
    facts.sad.forEach((s, m) => {
      const row = body.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.textContent = modelName[m];
      row.appendChild(th);
      row.insertCell().textContent = floatText(s);
      const marks = [];
      if (m === facts.reported) marks.push('reported');
      if (m === facts.forecaster) marks.push('gives the forecast');
      row.insertCell().textContent = marks.join(', ');
      if (marks.length) row.className = 'chosen';
    });
    return t;
  }

  // Why the model was chosen, when more than its least SAD decided it: a
  // tie, or a SAD that is not a number.
  function choice(facts) {
    const names = (list) => list.map((m) => 'the ' + modelName[m]).join(', ').replace(/, ([^,]*)$/, ' and $1');
    const nan = facts.sad.map((s, m) => (Number.isNaN(s) ? m : -1)).filter((m) => m >= 0);
    if (facts.reported < 0) {
      return ' The straight line\'s SAD is not a number, so no SAD is the least and no model is chosen ' +
        '(a comparison with a NaN is false): the trend values listed are what the program held before.';
    }
    let text = ' The ' + modelName[facts.reported] + ' has the least SAD (the table below).';
    const tied = facts.atLeast.map((at, m) => (at ? m : -1)).filter((m) => m >= 0);
    if (tied.length > 1) {
      text = ' ' + capital(names(tied)) + ' have the same least SAD: on a tie the first of them is reported ' +
        'and the last, the ' + modelName[facts.forecaster] + ', gives the forecast.';
    }
    if (nan.length) {
      text += ' ' + capital(names(nan)) + (nan.length > 1 ? ' have SADs' : ' has a SAD') +
        ' that is not a number, never chosen (a comparison with a NaN is false).';
    }
    return text;
  }

  // Where the forecast is drawn, with the words for it: { x, words } or
  // { words } alone. Live, at the time typed; from a saved transcript with
  // its data, where the transcript's digits fix the time typed, by the
  // program's own forecast (facts.forecastTimes); alone, or with data not
  // its own, nowhere.
  function forecastPlace(f, time, facts, live, alone) {
    if (live) return Number.isFinite(f.typed) && time.years ? { x: f.typed } : { words: '' };
    if (!Number.isFinite(f.value)) return { words: '' };
    if (!facts && alone) {
      return { words: '; the transcript alone does not hold the time typed (the times that give this value ' +
        'come from its Data.txt, chosen with it), so it is not on the axis' };
    }
    if (!facts) return { words: '; without its own data the transcript does not hold the time typed, so it is not on the axis' };
    const times = facts.forecastTimes(f.text, f.hText || '');
    if (times.fixed) return { x: times.at, words: '', times };
    const s = times.stretches;
    let why;
    if (!s.length) why = 'no time typed gives this value with this Data.txt';
    else if (s.length === 2) why = 'the ' + modelName[facts.forecaster] + ' gives this value at times near ' + figureText(s[0][0]) + ' and near ' + figureText(s[1][1]);
    else why = 'every time from about ' + figureText(s[0][0]) + ' to about ' + figureText(s[0][1]) + ' gives this value';
    return { times, words: '; the transcript does not hold the time typed: ' + why + ', more than a tenth of an ' +
      'observation interval apart, so it is not on the axis' };
  }

  // The range of the finite values of the columns, or null.
  function extent(columns) {
    const all = [].concat(...columns).filter(Number.isFinite);
    return all.length ? [Math.min(...all), Math.max(...all)] : null;
  }

  function trendFigure(container, trend, observed, time, facts, live, over) {
    const f = trend.forecast;
    const reason = !facts ? ' The three models\' SADs are not shown: they need the exact observations of the ' +
      'transcript\'s Data.txt, chosen with it; its six-digit figures are not enough.'
      : facts.why ? ' The three models\' SADs are not shown: ' + facts.why + '.' : null;
    // Facts of another series than the transcript's are not shown.
    const own = facts && !facts.why && (live || !trend.model || modelKey[trend.model] === facts.reported);
    const usable = own ? facts : null;
    let caption = 'Trend: the observations (a line through their points) and ' + (trend.model
      ? 'the trend values of the ' + modelName[modelKey[trend.model]] : 'the trend values listed, with no model reported') +
      ' (a line without points), ' + over + '.';
    const series = [
      { label: 'observations', kind: 'traced', colour: 'observed', values: observed },
      { label: 'trend values', kind: 'line', colour: 'trend', values: trend.values },
    ];
    let edge = null;
    let times = null;
    let xRange = null;
    let yRange = null;
    if (f) {
      const place = forecastPlace(f, time, usable, live, !facts);
      times = place.times || null;
      if (Number.isFinite(place.x)) {
        const x = place.x;
        series.push({ label: 'forecast', kind: 'forecast', colour: 'forecast', values: [f.value], x: [x] });
        const at = (time.years ? '' : 'observation ') + figureText(x);
        // Far from the series (beyond half its span), the forecast is drawn
        // at the plot's edge, and the series keep its width.
        const xs = time.values;
        const span = xs[xs.length - 1] - xs[0];
        const ys = extent([observed, trend.values]);
        const yspan = ys ? ys[1] - ys[0] : 0;
        const farX = span > 0 && (x < xs[0] - span / 2 || x > xs[xs.length - 1] + span / 2);
        const farY = ys && yspan > 0 && Number.isFinite(f.value) && (f.value < ys[0] - yspan / 2 || f.value > ys[1] + yspan / 2);
        if (farX || farY) {
          edge = { x, y: f.value, text: 'forecast ' + at + ': ' + f.text };
          if (farX) xRange = [xs[0], xs[xs.length - 1]];
          if (ys && yspan > 0) yRange = (u) => uPlot.rangeNum(ys[0], ys[1], 0.1, true);
          caption += ' The forecast for ' + at + ' is ' + f.text + ', far outside the series: it is shown at the ' +
            'plot\'s edge with its time and value (an arrow).';
        } else {
          caption += ' The forecast for ' + at + ' is ' + f.text + ' (the large dot).';
        }
      } else {
        caption += ' The forecast is ' + f.text + place.words + '.';
      }
    }
    caption += reason !== null ? reason : usable ? choice(usable)
      : ' The three models\' SADs are not shown: the Data.txt chosen with the transcript reports the ' +
        modelName[facts.reported] + ', the transcript the ' + modelName[modelKey[trend.model]] + ', so it is not its data.';
    const drawn = page.figure(container, { name: 'Trend', caption, x: { label: time.label, values: time.values, range: xRange },
      series, yRange, edge, beside: usable ? sadTable(usable) : null });
    // The times that give a saved transcript's forecast, for the browser
    // test to type.
    if (drawn) drawn.forecastTimes = times;
    return drawn;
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
  // the first observation: by their place in the year from the first time
  // when it is known (Q1 to Q4, the months, or numbers), otherwise numbers
  // counted from the first observation's season.
  function seasonNames(k, facts) {
    if (!facts || !facts.times || facts.period !== k || !facts.count) {
      return { names: Array.from({ length: k }, (_, s) => String(s + 1)), known: false };
    }
    const start = facts.times[0];
    const first = ((Math.round((start - Math.floor(start)) * k) % k) + k) % k;
    const name = (p) => (k === 4 ? 'Q' + (p + 1) : k === 12 ? months[p] : String(p + 1));
    return { names: Array.from({ length: k }, (_, s) => name((first + s) % k)), known: true };
  }

  // Draws the latest complete analysis of each kind in the transcript into
  // the container, with a note of what it leaves out; returns the figures
  // drawn, and in leftOut what was not. facts: the trend's facts of the
  // data ({ why } when the program cannot read it), or null for a
  // transcript alone; live: a run's own, with the times typed.
  page.drawCharts = (container, parsed, facts, live) => {
    container.textContent = '';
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
    // Data of another length than the transcript's is not its data.
    if (facts && !facts.why && facts.count !== n) {
      facts = { why: 'its Data.txt has ' + facts.count + ' observations, the transcript ' + n };
    }
    const known = facts && !facts.why ? facts : null;
    const time = axis(n, known);
    const trend = latest(parsed, 'trend', 'the trend values', drawn.leftOut);
    const averages = latest(parsed, 'movingaverages', 'the moving averages', drawn.leftOut);
    const indices = latest(parsed, 'indices', 'the seasonal indices', drawn.leftOut);
    const residuals = latest(parsed, 'residuals', 'the residuals', drawn.leftOut);
    const over = time.years ? 'against time in years' : 'against the observation\'s number';
    const add = (c) => c && drawn.push(c);
    const x = { label: time.label, values: time.values };

    if (trend) add(trendFigure(container, trend, observed, time, facts, live, over));
    if (averages) {
      const k = averages.period;
      const first = Math.floor(k / 2);
      const centred = averages.values.map((v, i) => (i >= first && i < first + n - k ? v : NaN));
      const gaps = n - Math.max(0, n - k);
      add(page.figure(container, { name: 'Moving averages', x,
        caption: 'Centred ' + k + '-term moving averages (a line without points) over the observations (a line through their points), ' +
          over + '; the ' + gaps + ' positions at the ends with no centred average are left out.',
        series: [{ label: 'observations', kind: 'traced', colour: 'observed', values: observed },
          { label: 'centred moving average', kind: 'line', colour: 'average', values: centred }] }));
    }
    if (indices && indices.values.length) {
      const k = indices.values.length;
      const seasons = indices.values.map((_, s) => s + 1);
      const { names, known: placed } = seasonNames(k, known);
      const missing = indices.values.filter((v) => !Number.isFinite(v)).length;
      const caption = 'Seasonal indices by season (a line through their points), ' + (placed
        ? 'from the season of the first observation (' + names[0] + ')'
        : 'numbered from the season of the first observation, as the transcript alone does not give the start') +
        ': this program\'s indices are each season\'s level of the smoothed series (the average of its centred ' +
        'moving averages), scaled so that 100 (dashed) is an average season; ' + (missing
        ? missing + ' of the ' + k + ' indices are not numbers and are left out.'
        : 'the ' + k + ' indices add up to ' + 100 * k + '.');
      // A tick at every season the width has room for, from the first.
      const ticks = (width) => {
        const each = width / k;
        const step = [1, 2, 3, 4, 6, 12, 24, 48, 100].find((t) => t * each >= 32) || k;
        return seasons.filter((s) => (s - 1) % step === 0);
      };
      add(page.figure(container, { name: 'Seasonal indices', caption,
        x: { label: 'season', values: seasons, names, range: [0.5, k + 0.5], ticks },
        series: [{ label: 'seasonal index', kind: 'line', colour: 'index', values: indices.values, points: true },
          { label: 'average season (100)', kind: 'guide', colour: 'guide', values: seasons.map(() => 100) }] }));
    }
    if (residuals) {
      add(page.figure(container, { name: 'Residuals', x,
        caption: 'Residuals (dots, about a dashed line at 0): each observation less the mean of its trend value and its ' +
          'season\'s average, ' + over + '.',
        series: [{ label: 'residual', kind: 'dots', colour: 'residual', values: residuals.values },
          { label: '0', kind: 'guide', colour: 'guide', values: observed.map(() => 0) }] }));
    }
    note();
    return drawn;
  };
})(window.timeseriesPage = window.timeseriesPage || {});

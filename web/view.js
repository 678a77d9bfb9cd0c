// SPDX-License-Identifier: MIT
// The view: the transcript pane, which follows the output as a terminal
// does; the charts column, drawn (charts.js) from the figures printed so
// far; the status line and the buttons a run enables; saving and copying
// the transcript.
'use strict';

(function (page) {
  const $ = (id) => document.getElementById(id);
  const transcript = $('transcript');
  const status = $('status');
  const charts = $('charts');
  const consoleBox = $('console');

  let drawn = [];      // the charts shown
  let drawnFrom = '';  // the transcript text they were drawn from

  const view = (page.view = {});

  view.hint = () => {
    transcript.textContent = '';
    const p = document.createElement('span');
    p.className = 'hint';
    p.textContent = 'Nothing has run yet. First choose the data in part 1: a sample, your Data.txt, ' +
      'or text pasted in the box and "Run with this data". The program\'s dialogue then appears ' +
      'here, and you answer it in the line below. A saved transcript can be drawn there too.';
    transcript.appendChild(p);
  };

  view.clear = () => {
    transcript.textContent = '';
  };

  // Text of the program (kind none), of its standard error, or typed.
  view.show = (chunk, kind) => {
    if (!chunk) return;
    const last = transcript.lastChild;
    if (!kind && last && last.nodeType === Node.TEXT_NODE) {
      last.appendData(chunk);
    } else if (!kind) {
      transcript.appendChild(document.createTextNode(chunk));
    } else if (kind === 'stderr' && last && last.className === kind) {
      last.firstChild.appendData(chunk);
    } else {
      const span = document.createElement('span');
      span.className = kind;
      span.textContent = chunk;
      transcript.appendChild(span);
    }
    transcript.scrollTop = transcript.scrollHeight;
  };

  // The view follows the output, as a terminal's does: the console pane,
  // no taller than the window, is brought wholly into view, so that the
  // prompt's last line and the answer line are both seen.
  view.follow = () => {
    transcript.scrollTop = transcript.scrollHeight;
    const box = consoleBox.getBoundingClientRect();
    if (box.top < 0 || box.bottom > window.innerHeight) consoleBox.scrollIntoView({ block: 'start' });
  };

  view.toConsole = () => consoleBox.scrollIntoView({ block: 'start' });

  // The charts of the transcript so far, redrawn when it has grown.
  view.draw = (textNow, header) => {
    if (textNow === drawnFrom) return;
    drawnFrom = textNow;
    const parsed = parseTranscript(textNow);
    removeCharts();
    drawn = drawCharts($('chart-list'), parsed, header);
    $('charts-note').hidden = drawn.length > 0;
    page.emit('drawn', drawn);
  };

  // uPlot holds listeners on the window until a chart is destroyed.
  function removeCharts() {
    for (const c of drawn) c.plot.destroy();
    drawn = [];
  }

  view.clearCharts = () => {
    drawnFrom = '';
    removeCharts();
    $('chart-list').textContent = '';
    $('charts-note').hidden = false;
    page.emit('drawn', drawn);
  };

  view.status = (text) => {
    status.textContent = text;
  };

  // The buttons as a run, or its end, leaves them; output is what Save and
  // Copy would give.
  view.running = (running, canRunAgain, hasOutput) => {
    $('answer').disabled = !running;
    $('send').disabled = !running;
    $('end').disabled = !running;
    $('again').disabled = running || !canRunAgain;
    $('save').disabled = running || !hasOutput;
    $('copy').disabled = running || !hasOutput;
  };

  view.save = (bytes) => {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'transcript.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  };

  view.copy = async (text) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      const area = document.createElement('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    status.textContent = 'transcript copied';
  };

  // Charts follow the width of their column.
  let width = charts.clientWidth;
  new ResizeObserver(() => {
    if (charts.clientWidth === width) return;
    width = charts.clientWidth;
    for (const c of drawn) {
      const w = Math.max(240, c.plot.root.parentNode.clientWidth);
      c.plot.setSize({ width: w, height: Math.round(Math.min(320, Math.max(200, w * 0.55))) });
    }
  }).observe(charts);
})(window.timeseriesPage = window.timeseriesPage || {});

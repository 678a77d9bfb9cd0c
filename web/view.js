// SPDX-License-Identifier: MIT
// The view: the transcript pane, which follows the output as a terminal
// does; the charts column, drawn (charts.js) from the figures printed so
// far; the status line and the buttons a run enables; saving and copying
// the transcript; what assistive technology is told (the newest prompt
// alone; each chart's name and its numbers are its figure's, figure.js).
'use strict';

(function (page) {
  const $ = (id) => document.getElementById(id);
  const transcript = $('transcript');
  const status = $('status');
  const charts = $('charts');
  const consoleBox = $('console');

  let drawn = [];      // the charts shown
  let drawnFrom = '';  // the transcript text they were drawn from
  let sinceAnswer = '';  // what the program wrote since the last answer
  let atPrompt = false;  // the program waits for an answer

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
    sinceAnswer = '';
    atPrompt = false;
    $('prompt-live').textContent = '';
  };

  // Text of the program (kind none), of its standard error, or typed.
  view.show = (chunk, kind) => {
    if (!chunk) return;
    if (kind === 'typed') {
      sinceAnswer = '';
      atPrompt = false;
    } else if (!kind) {
      sinceAnswer += chunk;
    }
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
  // In a window too low for the whole pane (a page zoomed to 400 %) the
  // answer line is what stays in view, with the transcript's end above it.
  function follow() {
    transcript.scrollTop = transcript.scrollHeight;
    const height = document.documentElement.clientHeight;
    const box = consoleBox.getBoundingClientRect();
    if (box.top < 0 || box.bottom > height) consoleBox.scrollIntoView({ block: 'start' });
    const line = $('answer').getBoundingClientRect();
    if (line.bottom > height) window.scrollBy(0, line.bottom - height);
  }

  // At a prompt: followed, and the prompt announced, the last lines
  // written since the answer that are words, not the figures before them.
  view.follow = () => {
    follow();
    if (atPrompt) return;
    atPrompt = true;
    const lines = sinceAnswer.split('\n').filter((l) => l.trim() !== '');
    let first = lines.length;
    while (first > 0 && lines.length - first < 3 && /[A-Za-z]{2}/.test(lines[first - 1])) first--;
    $('prompt-live').textContent = lines.slice(first).join('\n');
  };

  // A resize, a rotation or a zoom moves the pane: at a prompt it comes
  // back into view, once the layout has settled.
  let settling = false;
  const resized = () => {
    if (settling) return;
    settling = true;
    requestAnimationFrame(() => {
      settling = false;
      if (atPrompt && page.running()) follow();
    });
  };
  window.addEventListener('resize', resized);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', resized);

  view.toConsole = () => consoleBox.scrollIntoView({ block: 'start' });

  // The charts of the transcript so far, redrawn when it has grown or the
  // trend's facts have come (charts.js). In a live run typedAt(length) is
  // the text typed while the output had that length, which gives each
  // forecast its time. Whatever fails in drawing is shown in the charts
  // column with its reason, and only there.
  let drawnFacts = null;
  view.draw = (textNow, facts, typedAt) => {
    if (textNow === drawnFrom && facts === drawnFacts) return;
    drawnFrom = textNow;
    drawnFacts = facts;
    removeCharts();
    const list = $('chart-list');
    try {
      const parsed = page.parseTranscript(textNow);
      if (typedAt) {
        for (const a of parsed.analyses) {
          if (a.forecast && a.forecast.typedAt !== null) a.forecast.typed = page.typedTime(typedAt(a.forecast.typedAt));
        }
      }
      drawn = page.drawCharts(list, parsed, facts, Boolean(typedAt));
    } catch (e) {
      drawn = [];
      list.textContent = '';
      const failed = document.createElement('p');
      failed.className = 'chart-failed';
      failed.textContent = 'The charts could not be drawn: ' + e;
      list.appendChild(failed);
    }
    $('charts-note').hidden = list.childElementCount > 0;
    page.emit('drawn', drawn);
  };

  // uPlot holds listeners on the window until a chart is destroyed.
  function removeCharts() {
    for (const c of drawn) c.destroy();
    drawn = [];
  }

  view.clearCharts = () => {
    drawnFrom = '';
    drawnFacts = null;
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

  view.save = (bytes) => page.download(new Blob([bytes], { type: 'text/plain' }), 'transcript.txt');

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

  // Charts follow the width of their column, resized in the next frame:
  // resized in the observer's own callback they would change the column
  // it watches, a loop the browser reports as an error.
  let width = charts.clientWidth;
  let resizing = false;
  new ResizeObserver(() => {
    if (resizing) return;
    resizing = true;
    requestAnimationFrame(() => {
      resizing = false;
      if (charts.clientWidth === width) return;
      width = charts.clientWidth;
      for (const c of drawn) c.resize(c.plot.root.parentNode.clientWidth);
    });
  }).observe(charts);
})(window.timeseriesPage = window.timeseriesPage || {});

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

  // The transcript is kept in blocks of at most LINES lines of the
  // program's (an answer or a message stays whole in its block). All but
  // the last two, a hundred lines and more above its end, are laid out
  // only while they are near the view (style.css): a long dialogue, or a
  // paste of a thousand answers, costs the layout of its last lines, not of
  // all it has written, and the end, where the view follows, is always
  // laid out whole.
  const LINES = 100;
  let block = null;      // the block being filled
  let before = null;     // the one before it
  let blockLines = 0;    // the line ends in it
  let atLineStart = true;

  const emptied = () => {
    transcript.textContent = '';
    block = before = null;
    blockLines = 0;
    atLineStart = true;
  };

  view.hint = () => {
    emptied();
    const p = document.createElement('span');
    p.className = 'hint';
    p.textContent = 'Nothing has run yet. First choose the data in part 1: a sample, your Data.txt, ' +
      'or text pasted in the box and "Run with this data". The program\'s dialogue then appears ' +
      'here, and you answer it in the line below. A saved transcript can be drawn there too.';
    transcript.appendChild(p);
  };

  view.clear = () => {
    emptied();
    sinceAnswer = '';
    atPrompt = false;
    $('prompt-live').textContent = '';
  };

  // A piece put at the end of the transcript: a new block once the last
  // holds its lines and ends a line. Pieces of one kind in a row share a
  // node, so that a thousand answers pasted are one box, not a thousand.
  function put(text, kind) {
    if (!block || (blockLines >= LINES && atLineStart)) {
      if (before) before.classList.add('far');
      before = block;
      block = document.createElement('span');
      block.className = 'lines';
      transcript.appendChild(block);
      blockLines = 0;
    }
    const last = block.lastChild;
    if (!kind && last && last.nodeType === Node.TEXT_NODE) {
      last.appendData(text);
    } else if (!kind) {
      block.appendChild(document.createTextNode(text));
    } else if (last && last.className === kind) {
      last.firstChild.appendData(text);
    } else {
      const span = document.createElement('span');
      span.className = kind;
      span.textContent = text;
      block.appendChild(span);
    }
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) blockLines++;
    atLineStart = text.endsWith('\n');
  }

  // Text of the program (kind none), of its standard error, or typed.
  view.show = (chunk, kind) => {
    if (!chunk) return;
    if (kind === 'typed') {
      sinceAnswer = '';
      atPrompt = false;
    } else if (!kind) {
      sinceAnswer += chunk;
    }
    if (kind) put(chunk, kind);
    // The program's text cut at line ends to fill each block, the line a
    // full block ends in finished there.
    for (let rest = kind ? '' : chunk; rest;) {
      const room = block && !(blockLines >= LINES && atLineStart) ? LINES - blockLines : LINES;
      let at = -1;
      for (let n = Math.max(1, room); n > 0 && (at = rest.indexOf('\n', at + 1)) >= 0; n--);
      const cut = at < 0 ? rest.length : at + 1;
      put(rest.slice(0, cut));
      rest = rest.slice(cut);
    }
    scrollSoon();
  };

  // The transcript's end brought into view once a frame, not at every
  // piece shown: reading scrollHeight lays the page out, and a paste of a
  // thousand answers shows a thousand pieces in one task. At a prompt
  // follow() scrolls at once.
  let scrolling = false;
  function scrollSoon() {
    if (scrolling) return;
    scrolling = true;
    requestAnimationFrame(() => {
      scrolling = false;
      transcript.scrollTop = transcript.scrollHeight;
    });
  }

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
  let lastDrawn = null;  // what they were drawn with, for a redraw
  view.draw = (textNow, facts, typedAt) => {
    if (textNow === drawnFrom && facts === drawnFacts) return;
    drawnFrom = textNow;
    drawnFacts = facts;
    lastDrawn = [textNow, facts, typedAt];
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

  // A change of scheme (dark or light, forced colours on or off) draws the
  // charts again in its colours.
  const redraw = () => {
    if (!drawn.length) return;
    drawnFrom = '';
    view.draw(...lastDrawn);
  };
  for (const query of ['(prefers-color-scheme: dark)', '(forced-colors: active)']) {
    window.matchMedia(query).addEventListener('change', redraw);
  }

  // Printed, the page is marked on-paper, so that the charts read paper's
  // light colours even from a dark screen: those shown are drawn again in
  // them, and only then each figure's copy for print (figure.js), which
  // reads its colours as it is drawn. After printing, the screen's again.
  const dark = window.matchMedia('(prefers-color-scheme: dark)');
  window.addEventListener('beforeprint', () => {
    document.documentElement.classList.add('on-paper');
    if (dark.matches) redraw();
    page.printFigures(true);
  });
  window.addEventListener('afterprint', () => {
    page.printFigures(false);
    document.documentElement.classList.remove('on-paper');
    if (dark.matches) redraw();
  });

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

// SPDX-License-Identifier: MIT
// The page's state and its flow: the Data.txt of the runs, the run shown
// and what it wrote, starting a run (run.js) and drawing a saved transcript
// in the view (view.js). What comes in (input.js) calls choose and
// showSaved.
'use strict';

(function (page) {
  const view = page.view;
  const $ = (id) => document.getElementById(id);
  const text = $('text');
  const note = $('data-note');
  const latin1 = (bytes) => new TextDecoder('latin1').decode(bytes);

  // A file larger than this is named with its size in the text box's
  // place instead of shown in it: a box of megabytes of text takes seconds
  // to lay out, and the program reads only the header and the observations.
  const SHOWN_AT_MOST = 32 * 1024;

  let data = null;      // { bytes, name }: the Data.txt of the runs
  let shown = null;     // the text the page put in the box for data, if any
  let shownData = null; // the data whose text the box shows
  let run = null;       // the live run, or null

  // What Save and Copy give: the bytes the run shown wrote, or the saved
  // transcript drawn.
  page.output = { out: [], err: [] };
  const hasOutput = () => page.output.out.length > 0;

  page.start = () => {
    if (data === null) return;
    if (run) run.replace();
    page.emit('started');
    view.clear();
    view.clearCharts();
    view.status('running');
    view.running(true, true, false);
    view.toConsole();
    $('answer').focus({ preventScroll: true });
    const header = parseHeader(data.bytes);
    const current = new page.Run(data.bytes, {
      show: view.show,
      waited: () => {
        view.draw(latin1(page.bytesOf(current.out)), header);
        view.follow();
      },
    });
    run = current;
    page.output = { out: current.out, err: current.err };
    current.done.then((code) => {
      if (run !== current) return;
      // A run that fails draws nothing.
      if (code === 0) view.draw(latin1(page.bytesOf(current.out)), header);
      else view.clearCharts();
      view.status('ended: status ' + code);
      run = null;
      view.running(false, true, hasOutput());
      $('again').focus({ preventScroll: true });
    }, (error) => {
      if (run !== current) return;
      view.status('ended: the program failed (' + error + ')');
      run = null;
      view.running(false, true, hasOutput());
    });
  };

  page.type = (line) => {
    if (run) run.type(line);
    return run !== null;
  };
  page.endInput = () => {
    if (run) run.end();
  };
  page.running = () => run !== null;

  const sizeText = (n) => (n < 1024 ? n + ' bytes' : n < 1048576 ? (n / 1024).toFixed(1) + ' KB'
    : (n / 1048576).toFixed(1) + ' MB');

  // The data of the next runs. The box shows it when it is small, and only
  // when the box holds no text of the person's own, which stays.
  page.choose = (bytes, name) => {
    data = { bytes, name };
    const own = text.value !== '' && text.value !== shown;
    let where = '';
    if (own) {
      where = '; your text in the box is kept (run it with "Run with this data")';
    } else if (bytes.length <= SHOWN_AT_MOST) {
      shown = new TextDecoder('utf-8').decode(bytes);
      text.value = shown;
      shownData = data;
    } else {
      shown = '';
      text.value = '';
      shownData = null;
      where = ', too large to show in the box; it is run as it is';
    }
    note.textContent = 'Data: ' + name + ', ' + sizeText(bytes.length) + where + '.';
    page.start();
  };

  // "Run with this data": the data the box shows, or the box's own text as
  // UTF-8.
  page.runBox = () => {
    if (shownData && text.value === shown) page.choose(shownData.bytes, shownData.name);
    else page.choose(new TextEncoder().encode(text.value), 'the text in the box');
  };

  // A saved transcript drawn, with the Data.txt given for its time axis
  // when it has as many observations.
  page.showSaved = (saved, dataFile) => {
    if (run) run.replace();
    run = null;
    page.output = { out: [saved.bytes], err: [] };
    view.clear();
    view.show(new TextDecoder('utf-8').decode(saved.bytes));
    view.clearCharts();
    const savedText = latin1(saved.bytes);
    const parsed = parseTranscript(savedText);
    let header = dataFile ? parseHeader(dataFile.bytes) : null;
    if (header && parsed.observations && header.count !== parsed.observations.length) header = null;
    view.draw(savedText, header);
    view.toConsole();
    view.status('a saved transcript, ' + saved.name + ', drawn ' +
      (header ? 'with the data of ' + dataFile.name : 'against the observation\'s number') +
      '; nothing was run');
    view.running(false, data !== null, false);
    $('copy').disabled = false;
  };
  page.data = () => data;

  view.hint();
  view.running(false, false, false);
})(window.timeseriesPage = window.timeseriesPage || {});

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

  let data = null;      // { blob, name, head }: the Data.txt of the runs, its first bytes
  let shown = null;     // the text the page put in the box for data, if any
  let shownData = null; // the data whose text the box shows
  let run = null;       // the live run, or null
  let choosing = 0;     // the data chosen last, of those being read

  // The first bytes of a data file, for its header; its whole text when it
  // is small enough to show.
  const HEAD = 4096;
  const head = async (blob) => new Uint8Array(await blob.slice(0, HEAD).arrayBuffer());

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
    // The files left out of a choice are named through its first run.
    const unused = data.unused ? '; ' + data.unused : '';
    data.unused = '';
    view.status(unused ? 'running ' + data.name + unused : 'running');
    view.running(true, true, false);
    view.toConsole();
    $('answer').focus({ preventScroll: true });
    // The trend's facts of the same data, from the program's code beside
    // the run; the charts are drawn once they are in.
    let facts = null;
    const draw = () => {
      if (facts) view.draw(latin1(page.bytesOf(current.out)), facts, current.typedAt);
    };
    const factsIn = page.trendFacts(data.blob).catch((e) => ({ why: String(e) })).then((f) => {
      facts = f;
      if (run === current) draw();
    });
    const current = new page.Run(data.blob, {
      show: view.show,
      waited: () => {
        draw();
        view.follow();
      },
    });
    run = current;
    page.output = { out: current.out, err: current.err };
    current.done.then((code) => factsIn.then(() => code)).then((code) => {
      if (run !== current) return;
      // A run that fails draws nothing.
      if (code === 0) draw();
      else view.clearCharts();
      view.status('ended: status ' + code + unused);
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

  // The data of the next runs, a Blob: a file chosen stays on the disk,
  // and the runs read it as they need it. The box shows it when it is
  // small, and only when the box holds no text of the person's own, which
  // stays. A file that cannot be read is named with the reason, and the
  // page stays as it was. unused names the files chosen with it and left
  // out, and why.
  page.choose = async (blob, name, unused) => {
    const ticket = ++choosing;
    let first;
    let whole = null;
    try {
      first = await head(blob);
      if (blob.size <= SHOWN_AT_MOST) whole = new Uint8Array(await blob.arrayBuffer());
    } catch (e) {
      if (ticket === choosing) page.unreadable(name, e);
      return;
    }
    if (ticket !== choosing) return;
    data = { blob, name, head: first, unused: unused || '' };
    const own = text.value !== '' && text.value !== shown;
    let where = '';
    if (own) {
      where = '; your text in the box is kept (run it with "Run with this data")';
    } else if (whole) {
      shown = new TextDecoder('utf-8').decode(whole);
      text.value = shown;
      shownData = data;
    } else {
      shown = '';
      text.value = '';
      shownData = null;
      where = ', too large to show in the box; it is read as the program needs it';
    }
    note.textContent = 'Data: ' + name + ', ' + sizeText(blob.size) + where + '.' + (unused ? ' ' + unused + '.' : '');
    page.start();
  };

  // A file the page could not read: a folder, or a file gone or locked
  // since it was chosen.
  page.unreadable = (name, error) => {
    view.status(name + ' cannot be read' + (error && error.name ? ' (' + error.name + ')' : '') +
      ': it may be a folder, or a file moved or locked since; choose a file. Nothing was run.');
  };

  // "Run with this data": the data the box shows, or the box's own text as
  // UTF-8.
  page.runBox = () => {
    if (shownData && text.value === shown) page.choose(shownData.blob, shownData.name);
    else page.choose(new Blob([new TextEncoder().encode(text.value)]), 'the text in the box');
  };

  // A saved transcript drawn (saved: { name, text, shown }), against time
  // with the trend's facts of the Data.txt given with it (dataFile: { name,
  // head, file }), read as the program reads it, when it has as many
  // observations, otherwise against the observation's number: never with
  // other data the page holds. Nothing runs. unused names the files given
  // with them and left out, and why. A promise of it drawn.
  let savedShown = 0;
  page.showSaved = async (saved, dataFile, unused) => {
    const ticket = ++savedShown;
    if (run) run.replace();
    run = null;
    page.output = { out: [new TextEncoder().encode(saved.shown)], err: [] };
    view.clear();
    view.show(saved.shown);
    view.clearCharts();
    view.toConsole();
    view.running(false, data !== null, false);
    $('copy').disabled = false;
    const parsed = page.parseTranscript(saved.text);
    let facts = null;
    if (dataFile) {
      facts = await page.trendFacts(dataFile.file || new Blob([dataFile.head]))
        .catch((e) => ({ why: String(e) }));
      if (ticket !== savedShown || run) return;
    }
    let against = 'against the observation\'s number';
    if (facts && facts.why) {
      against += ' (' + dataFile.name + ' cannot be read as the program reads it: ' + facts.why + ')';
    } else if (facts && parsed.observations && facts.count !== parsed.observations.length) {
      against += ' (' + dataFile.name + ' has ' + facts.count + ' observations, the transcript ' +
        parsed.observations.length + ')';
    } else if (facts) {
      against = 'with the data of ' + dataFile.name;
    }
    view.draw(saved.text, facts);
    view.status('a saved transcript, ' + saved.name + ', drawn ' + against + '; nothing was run' + (unused ? '; ' + unused : ''));
  };

  // A file offered as a saved transcript that is not one: nothing changes.
  page.notTranscript = (names) => {
    view.status(names + ': not a transcript of this program; nothing was run or drawn');
  };


  view.hint();
  view.running(false, false, false);
})(window.timeseriesPage = window.timeseriesPage || {});

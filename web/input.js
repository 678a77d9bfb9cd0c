// SPDX-License-Identifier: MIT
// What comes in: the samples, files chosen or dropped (a Data.txt to run,
// or a saved transcript to draw), the text of the box, and the answer line
// with its pasted lines, Send and End input. It hands them to the page's
// flow (app.js).
'use strict';

(function (page) {
  const $ = (id) => document.getElementById(id);
  const answer = $('answer');

  document.querySelectorAll('[data-sample]').forEach((button) => {
    button.addEventListener('click', () => page.choose(new Blob([window.samples[button.dataset.sample]]),
      'the ' + button.dataset.sample + ' sample'));
  });

  // Files chosen or dropped together, in whatever order: the first
  // transcript among them is drawn, against time with the first other
  // file that begins with a Data.txt header (or the first other file, whose
  // lack of one is said); without a transcript, the first file that begins
  // with a header is the data of a run (or the first file, whose message
  // the program gives). Under "draw a saved transcript" (asTranscript) a
  // choice without a transcript is refused. Every file left out is named
  // in the status line with why. Only the first 64 KB of each file are
  // read to tell; the data stay on the disk for the runs to read.
  async function openFiles(files, asTranscript) {
    const list = Array.from(files || []);
    if (!list.length) return;
    const names = list.map((f) => f.name).join(', ');
    page.emit('chosen');
    page.view.status('reading ' + names);
    let read;
    let saved;
    try {
      read = await Promise.all(list.map(async (file) => {
        // A small file is read whole, not as a slice: WebKit reads an empty
        // slice of a folder without touching it, but fails the folder's read.
        const start = file.size <= 65536 ? file : file.slice(0, 65536);
        const head = new Uint8Array(await start.arrayBuffer());
        return { file, name: file.name, head, saved: page.isTranscript(page.transcriptText(head).text),
          header: page.parseHeader(head) !== null };
      }));
      saved = read.find((f) => f.saved);
      if (saved) saved.bytes = new Uint8Array(await saved.file.arrayBuffer());
    } catch (e) {
      page.unreadable(names, e);
      return;
    }
    // Files of one name (two Data.txt from two folders) are told apart by
    // their place among those chosen.
    const shared = read.map((f) => read.filter((g) => g.name === f.name).length > 1);
    read.forEach((f, i) => {
      if (shared[i]) f.name += ' (file ' + (i + 1) + ' of ' + read.length + ')';
    });
    const others = read.filter((f) => !f.saved);
    const data = others.find((f) => f.header) || others[0] || null;
    const why = (f) => {
      if (f.saved) return 'drawn: one transcript is drawn at a time, and ' + saved.name + ' came first';
      if (saved && f.header) return 'used: ' + data.name + ' gives the transcript its time axis';
      if (saved) return 'used: it is no transcript, and does not begin with a Data.txt header';
      if (f.header || !data.header) return 'run: a run reads one Data.txt, and ' + data.name + ' came first';
      return 'run: it does not begin with a Data.txt header, and ' + data.name + ' does';
    };
    const unused = read.filter((f) => f !== saved && f !== data).map((f) => f.name + ' was not ' + why(f)).join('; ');
    if (saved) page.showSaved(Object.assign({ name: saved.name }, page.transcriptText(saved.bytes)), data, unused);
    else if (asTranscript) page.notTranscript(names);
    else page.choose(data.file, data.name, unused);
  }

  for (const id of ['file', 'saved']) {
    $(id).addEventListener('change', (e) => {
      openFiles(e.target.files, id === 'saved');
      e.target.value = '';  // the same file chosen again is read again
    });
  }
  // A file dropped anywhere on the page is opened, never shown instead of
  // it; a folder, or anything else dropped outside the text fields, is
  // refused with a word, and the page stays as it was.
  const drop = $('drop');
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  const editable = (e) => e.target instanceof Element && e.target.matches('textarea, input[type="text"]');
  window.addEventListener('dragover', (e) => {
    if (!carriesFiles(e) && editable(e)) return;
    e.preventDefault();
    if (carriesFiles(e)) drop.classList.add('over');
  });
  window.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) drop.classList.remove('over');
  });
  window.addEventListener('drop', (e) => {
    drop.classList.remove('over');
    if (!carriesFiles(e) && editable(e)) return;
    e.preventDefault();
    const items = Array.from(e.dataTransfer.items || []);
    const folders = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null))
      .filter((entry) => entry && entry.isDirectory).map((entry) => entry.name);
    if (folders.length) {
      page.view.status(folders.join(', ') + (folders.length > 1 ? ' are folders' : ' is a folder') +
        ': drop a file, a Data.txt or a saved transcript. Nothing was run.');
    } else if (!carriesFiles(e) || !e.dataTransfer.files.length) {
      page.view.status('Only a file can be dropped here, a Data.txt or a saved transcript; ' +
        'text goes in the box. Nothing was run.');
    } else {
      openFiles(e.dataTransfer.files, false);
    }
  });

  $('run').addEventListener('click', page.runBox);
  $('again').addEventListener('click', page.start);

  $('answer-form').addEventListener('submit', (e) => {
    e.preventDefault();
    if (!page.type(answer.value)) return;
    answer.value = '';
    answer.focus({ preventScroll: true });
  });
  // Lines pasted into the answer line are answers, one a line, in order, as
  // if typed; the part after the last line break stays in the line.
  answer.addEventListener('paste', (e) => {
    const pasted = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!page.running() || !/[\r\n]/.test(pasted)) return;
    e.preventDefault();
    const before = answer.value.slice(0, answer.selectionStart);
    const after = answer.value.slice(answer.selectionEnd);
    const lines = (before + pasted).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    for (const line of lines) page.type(line);
    answer.value = rest + after;
    answer.setSelectionRange(rest.length, rest.length);
  });
  $('end').addEventListener('click', page.endInput);

  $('save').addEventListener('click', () => page.view.save(page.bytesOf(page.output.out)));
  $('copy').addEventListener('click', () => page.view.copy(new TextDecoder('utf-8').decode(page.bytesOf(page.output.out))));
})(window.timeseriesPage = window.timeseriesPage || {});

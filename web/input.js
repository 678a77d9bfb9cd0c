// SPDX-License-Identifier: MIT
// What comes in: the samples, files chosen or dropped (a Data.txt to run,
// or a saved transcript to draw), the text of the box, and the answer line
// with its pasted lines, Send and End input. It hands them to the page's
// flow (app.js).
'use strict';

(function (page) {
  const $ = (id) => document.getElementById(id);
  const answer = $('answer');
  const utf8 = new TextEncoder();
  const latin1 = (bytes) => new TextDecoder('latin1').decode(bytes);

  document.querySelectorAll('[data-sample]').forEach((button) => {
    button.addEventListener('click', () => page.choose(utf8.encode(window.samples[button.dataset.sample]),
      'the ' + button.dataset.sample + ' sample'));
  });

  // A saved transcript holds the line "The observations are" near its
  // start; a Data.txt never does.
  const isTranscript = (bytes) => /(^|\n)The observations are\r?\n/.test(latin1(bytes.subarray(0, 65536)));

  // Files chosen or dropped: a transcript among them is drawn (with a
  // Data.txt among them, or the page's data, for its time axis); otherwise
  // the first file is the data of a run.
  async function openFiles(files) {
    const list = Array.from(files || []);
    if (!list.length) return;
    page.emit('chosen');
    page.view.status('reading ' + list.map((f) => f.name).join(', '));
    const read = await Promise.all(list.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
    const saved = read.find((f) => isTranscript(f.bytes));
    const other = read.find((f) => f !== saved);
    if (saved) {
      page.showSaved(saved, other || page.data());
    } else {
      page.choose(other.bytes, other.name);
    }
  }

  for (const id of ['file', 'saved']) {
    $(id).addEventListener('change', (e) => {
      openFiles(e.target.files);
      e.target.value = '';  // the same file chosen again is read again
    });
  }
  // A file dropped anywhere on the page is opened, never shown instead of it.
  const drop = $('drop');
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  window.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    drop.classList.add('over');
  });
  window.addEventListener('dragleave', (e) => {
    if (!e.relatedTarget) drop.classList.remove('over');
  });
  window.addEventListener('drop', (e) => {
    drop.classList.remove('over');
    if (!carriesFiles(e)) return;
    e.preventDefault();
    openFiles(e.dataTransfer.files);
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

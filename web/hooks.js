// SPDX-License-Identifier: MIT
// The browser test's view of the page, on window; the page works the same
// without this script. It counts what the page tells its hooks (run.js's
// emit): the time from an answer to the program's next wait in
// milliseconds, from choosing the data to the first prompt, the waits of
// the run shown, the runs alive (the replaced ones too) and the charts
// drawn (each { name, caption, labels, plot: its uPlot }); and it reads
// the bytes written and draws a saved transcript given as text or bytes.
'use strict';

(function (page) {
  window.answerTimes = [];
  window.charts = [];
  window.waits = 0;
  window.runsAlive = 0;
  window.firstPrompt = null;
  window.stdoutBytes = () => Array.from(page.bytesOf(page.output.out));
  window.stderrBytes = () => Array.from(page.bytesOf(page.output.err));
  let chosenAt = 0;
  let sentAt = 0;

  (window.timeseriesHooks = window.timeseriesHooks || []).push({
    chosen: () => {
      chosenAt = performance.now();
    },
    started: () => {
      if (!chosenAt) chosenAt = performance.now();
      window.waits = 0;
      sentAt = 0;  // the answer that ended the last run has no next wait
    },
    runStarted: () => window.runsAlive++,
    runEnded: () => window.runsAlive--,
    typed: () => {
      sentAt = performance.now();
    },
    waited: (first) => {
      if (sentAt) {
        window.answerTimes.push(performance.now() - sentAt);
        sentAt = 0;
      }
      if (first) {
        window.firstPrompt = performance.now() - chosenAt;
        chosenAt = 0;
      }
      window.waits++;
    },
    drawn: (charts) => {
      window.charts = charts;
    },
  });

  const utf8 = new TextEncoder();
  // A promise of the transcript drawn.
  window.showSavedTranscript = (textOrBytes, dataText) => {
    const bytes = typeof textOrBytes === 'string' ? utf8.encode(textOrBytes) : new Uint8Array(textOrBytes);
    return page.showSaved(Object.assign({ name: 'transcript' }, page.transcriptText(bytes)),
      dataText ? { name: 'Data.txt', head: utf8.encode(dataText) } : null);
  };
})(window.timeseriesPage = window.timeseriesPage || {});

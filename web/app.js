// SPDX-License-Identifier: MIT
// The page around the program: the data goes into the module's file system
// as Data.txt, each run is a new module instance, and the console's read
// (src/console-web.cpp) waits here for the next line typed while the run
// stays alive. Output reaches the transcript in batches, once a frame and
// whenever the program waits for an answer.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const transcript = $('transcript');
  const answer = $('answer');
  const text = $('text');
  const status = $('status');
  const buttons = ['send', 'end', 'again', 'save', 'copy'].map($);

  let data = null;   // the Data.txt of the runs
  let run = null;    // the live run, or null
  let stdout = '';   // what the program wrote to standard output

  // The time from an answer to the program's next wait, in milliseconds,
  // for the browser test to read.
  window.answerTimes = [];
  window.transcriptText = () => stdout;

  function append(chunk, kind) {
    if (!chunk) return;
    const last = transcript.lastChild;
    if (!kind && last && last.nodeType === Node.TEXT_NODE) {
      last.appendData(chunk);
    } else if (!kind) {
      transcript.appendChild(document.createTextNode(chunk));
    } else {
      const span = document.createElement('span');
      span.className = kind;
      span.textContent = chunk;
      transcript.appendChild(span);
    }
    transcript.scrollTop = transcript.scrollHeight;
  }

  // One run of the program: a module instance of its own, so that a second
  // run starts as a fresh process does.
  function Run(dataText) {
    let pending = '';
    let scheduled = false;
    let queued = new Uint8Array(0);   // typed bytes the program has not read
    let waiting = null;               // resolves the program's read
    let ended = false;
    let sentAt = 0;
    const latin1 = new TextDecoder('latin1');

    const flush = () => {
      scheduled = false;
      append(pending);
      pending = '';
    };

    this.type = (line) => {
      if (ended) return;
      const bytes = new TextEncoder().encode(line + '\n');
      const all = new Uint8Array(queued.length + bytes.length);
      all.set(queued);
      all.set(bytes, queued.length);
      queued = all;
      append(line + '\n', 'typed');
      sentAt = performance.now();
      if (waiting) give();
    };

    this.end = () => {
      ended = true;
      if (waiting) give();
    };

    const give = () => {
      const resolve = waiting.resolve;
      const size = waiting.size;
      waiting = null;
      const taken = queued.subarray(0, size);
      queued = queued.slice(taken.length);
      resolve(taken.slice());
    };

    const module = {
      noInitialRun: true,
      print: (line) => append(line + '\n'),
      printErr: (line) => {
        flush();
        append(line + '\n', 'stderr');
      },
      timeseriesWrite: (bytes) => {
        const chunk = latin1.decode(bytes);
        stdout += chunk;
        pending += chunk;
        if (!scheduled) {
          scheduled = true;
          requestAnimationFrame(flush);
        }
      },
      timeseriesRead: (size) => new Promise((resolve) => {
        flush();
        if (sentAt) {
          window.answerTimes.push(performance.now() - sentAt);
          sentAt = 0;
        }
        waiting = { resolve, size };
        if (queued.length || ended) give();
      }),
    };

    this.done = createTimeseries(module).then(async (instance) => {
      instance.FS.writeFile('/Data.txt', dataText);
      let code;
      try {
        code = await instance.ccall('main', 'number', [], [], { async: true });
      } catch (e) {
        if (e && e.name === 'ExitStatus') code = e.status;
        else throw e;
      }
      ended = true;
      flush();
      return code;
    });
  }

  function setRunning(running) {
    answer.disabled = !running;
    $('send').disabled = !running;
    $('end').disabled = !running;
    $('again').disabled = running || data === null;
    $('save').disabled = running;
    $('copy').disabled = running;
    if (running) answer.focus();
  }

  function start() {
    if (data === null) return;
    transcript.textContent = '';
    stdout = '';
    status.textContent = 'running';
    setRunning(true);
    const current = new Run(data);
    run = current;
    current.done.then((code) => {
      if (run !== current) return;
      status.textContent = 'ended: status ' + code;
      run = null;
      setRunning(false);
      $('again').focus();
    }, (error) => {
      status.textContent = 'ended: the program failed (' + error + ')';
      run = null;
      setRunning(false);
    });
  }

  function choose(dataText) {
    data = dataText;
    text.value = dataText;
    start();
  }

  document.querySelectorAll('[data-sample]').forEach((button) => {
    button.addEventListener('click', () => choose(window.samples[button.dataset.sample]));
  });

  function readFile(file) {
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => choose(new TextDecoder('latin1').decode(new Uint8Array(reader.result)));
    reader.readAsArrayBuffer(file);
  }

  $('file').addEventListener('change', (e) => readFile(e.target.files[0]));
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    readFile(e.dataTransfer.files[0]);
  });

  $('run').addEventListener('click', () => choose(text.value));
  $('again').addEventListener('click', start);

  $('answer-form').addEventListener('submit', (e) => {
    e.preventDefault();
    if (!run) return;
    run.type(answer.value);
    answer.value = '';
    answer.focus();
  });
  $('end').addEventListener('click', () => {
    if (run) run.end();
  });

  $('save').addEventListener('click', () => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([stdout], { type: 'text/plain' }));
    link.download = 'transcript.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
  });

  $('copy').addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(stdout);
      status.textContent = 'transcript copied';
    } catch (e) {
      const area = document.createElement('textarea');
      area.value = stdout;
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
      status.textContent = 'transcript copied';
    }
  });

  buttons.forEach((b) => { b.disabled = true; });
})();

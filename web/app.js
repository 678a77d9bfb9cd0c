// SPDX-License-Identifier: MIT
// The page around the program. The data goes into the module's file system
// as Data.txt byte for byte (a file's own bytes, typed text as UTF-8); the
// WebAssembly is compiled once and each run is a new instance, a fresh
// process for the program; the console's read (src/console-web.cpp) waits
// here for the next line typed while the run stays alive. Output reaches
// the transcript in batches, once a frame and whenever the program waits
// for an answer, and what the program wrote is kept as its bytes. After
// each wait the figures printed so far are drawn (charts.js).
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const transcript = $('transcript');
  const answer = $('answer');
  const text = $('text');
  const status = $('status');
  const note = $('data-note');
  const charts = $('charts');
  const consoleBox = $('console');

  // A file larger than this is named with its size in the text box's
  // place instead of shown in it: a box of megabytes of text takes seconds
  // to lay out, and the program reads only the header and the observations.
  const SHOWN_AT_MOST = 32 * 1024;

  let data = null;     // { bytes, name }: the Data.txt of the runs
  let shown = null;    // the text the page put in the box for data, if any
  let run = null;      // the live run, or null
  let out = [];        // what the program wrote to standard output, in chunks
  let err = [];        // and to standard error, byte by byte
  let drawnFrom = '';  // the transcript text the charts were drawn from

  const utf8 = new TextEncoder();
  const bytesOf = (chunks) => {
    const all = new Uint8Array(chunks.reduce((s, c) => s + c.length, 0));
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  };
  const latin1 = (bytes) => new TextDecoder('latin1').decode(bytes);

  // For the browser test: the time from an answer to the program's next
  // wait in milliseconds, the bytes written, the charts drawn.
  window.answerTimes = [];
  window.stdoutBytes = () => Array.from(bytesOf(out));
  window.stderrBytes = () => err.slice();
  window.charts = [];
  window.waits = 0;          // how often the program has waited for an answer
  window.runsAlive = 0;      // runs not yet ended, the replaced ones too
  window.firstPrompt = null; // milliseconds from choosing the data to the first prompt
  let chosenAt = 0;

  // The WebAssembly, compiled once for the page: the module script holds it
  // as a data URI, and each run instantiates the compiled module.
  let compiled = null;
  function compiledModule() {
    if (!compiled) {
      const m = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(String(createTimeseries));
      compiled = m ? WebAssembly.compile(Uint8Array.from(atob(m[1]), (c) => c.charCodeAt(0)))
        : Promise.resolve(null);
    }
    return compiled;
  }

  const hint = () => {
    transcript.textContent = '';
    const p = document.createElement('span');
    p.className = 'hint';
    p.textContent = 'Nothing has run yet. First choose the data in part 1: a sample, your Data.txt, ' +
      'or text pasted in the box and "Run with this data". The program\'s dialogue then appears ' +
      'here, and you answer it in the line below. A saved transcript can be drawn there too.';
    transcript.appendChild(p);
  };

  function append(chunk, kind) {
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
  }

  // The view follows the output, as a terminal's does: the console pane,
  // no taller than the window, is brought wholly into view, so that the
  // prompt's last line and the answer line are both seen.
  function follow() {
    transcript.scrollTop = transcript.scrollHeight;
    const box = consoleBox.getBoundingClientRect();
    if (box.top < 0 || box.bottom > window.innerHeight) consoleBox.scrollIntoView({ block: 'start' });
  }

  // The charts of the transcript so far, redrawn when it has grown.
  function draw(textNow, header) {
    if (textNow === drawnFrom) return;
    drawnFrom = textNow;
    const parsed = parseTranscript(textNow);
    removeCharts();
    window.charts = drawCharts($('chart-list'), parsed, header);
    $('charts-note').hidden = window.charts.length > 0;
  }

  // uPlot holds listeners on the window until a chart is destroyed.
  function removeCharts() {
    for (const c of window.charts) c.plot.destroy();
    window.charts = [];
  }

  function clearCharts() {
    drawnFrom = '';
    removeCharts();
    $('chart-list').textContent = '';
    $('charts-note').hidden = false;
  }

  // One run of the program: a module instance of its own, with what it
  // wrote. A run replaced by another (new data, a saved transcript) is no
  // longer shown: it reads the end of its input, and ends.
  function Run(dataBytes) {
    const self = this;
    this.out = [];
    this.err = [];
    this.live = true;
    window.runsAlive++;
    let pending = '';
    let scheduled = false;
    let queued = new Uint8Array(0);   // typed bytes the program has not read
    let waiting = null;               // resolves the program's read
    let ended = false;
    let sentAt = 0;
    const shownOut = new TextDecoder('utf-8');
    const shownErr = new TextDecoder('utf-8');
    const header = parseHeader(dataBytes);
    let first = true;

    const flush = () => {
      scheduled = false;
      if (self.live) append(pending);
      pending = '';
    };

    this.type = (line) => {
      if (ended) return;
      const bytes = utf8.encode(line + '\n');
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

    this.replace = () => {
      self.live = false;
      self.end();
    };

    const give = () => {
      const resolve = waiting.resolve;
      const size = waiting.size;
      waiting = null;
      const taken = queued.slice(0, size);
      queued = queued.slice(taken.length);
      resolve(taken);
    };

    const module = {
      noInitialRun: true,
      print: (line) => append(line + '\n'),
      printErr: (line) => append(line + '\n', 'stderr'),
      // Standard error byte by byte, shown as it comes.
      stderr: (byte) => {
        if (byte === null || byte === undefined) return;
        self.err.push(byte);
        flush();
        const shown = shownErr.decode(new Uint8Array([byte]), { stream: true });
        if (self.live) append(shown, 'stderr');
      },
      timeseriesWrite: (bytes) => {
        self.out.push(bytes);
        pending += shownOut.decode(bytes, { stream: true });
        if (!scheduled) {
          scheduled = true;
          requestAnimationFrame(flush);
        }
      },
      timeseriesRead: (size) => new Promise((resolve) => {
        flush();
        waiting = { resolve, size };
        if (!self.live) {
          ended = true;
          give();
          return;
        }
        if (sentAt) {
          window.answerTimes.push(performance.now() - sentAt);
          sentAt = 0;
        }
        if (first) {
          window.firstPrompt = performance.now() - chosenAt;
          chosenAt = 0;
        }
        first = false;
        draw(latin1(bytesOf(self.out)), header);
        follow();
        window.waits++;
        if (queued.length || ended) give();
      }),
    };

    this.done = compiledModule().then((wasm) => {
      if (wasm) {
        module.instantiateWasm = (imports, receive) => {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        };
      }
      return createTimeseries(module);
    }).then(async (instance) => {
      instance.FS.writeFile('/Data.txt', dataBytes);
      let code;
      try {
        code = await instance.ccall('main', 'number', [], [], { async: true });
      } catch (e) {
        if (e && e.name === 'ExitStatus') code = e.status;
        else throw e;
      }
      ended = true;
      window.runsAlive--;
      flush();
      // A run that fails draws nothing.
      if (self.live && code === 0) draw(latin1(bytesOf(self.out)), header);
      else if (self.live) clearCharts();
      return code;
    });
  }

  function setRunning(running) {
    answer.disabled = !running;
    $('send').disabled = !running;
    $('end').disabled = !running;
    $('again').disabled = running || data === null;
    $('save').disabled = running || !out.length;
    $('copy').disabled = running || !out.length;
  }

  function start() {
    if (data === null) return;
    if (!chosenAt) chosenAt = performance.now();
    if (run) run.replace();
    transcript.textContent = '';
    clearCharts();
    status.textContent = 'running';
    setRunning(true);
    consoleBox.scrollIntoView({ block: 'start' });
    answer.focus({ preventScroll: true });
    const current = new Run(data.bytes);
    window.waits = 0;
    run = current;
    out = current.out;
    err = current.err;
    current.done.then((code) => {
      if (run !== current) return;
      status.textContent = 'ended: status ' + code;
      run = null;
      setRunning(false);
      $('again').focus({ preventScroll: true });
    }, (error) => {
      if (run !== current) return;
      status.textContent = 'ended: the program failed (' + error + ')';
      run = null;
      setRunning(false);
    });
  }

  const sizeText = (n) => (n < 1024 ? n + ' bytes' : n < 1048576 ? (n / 1024).toFixed(1) + ' KB'
    : (n / 1048576).toFixed(1) + ' MB');

  // The data of the next runs. The box shows it when it is small, and only
  // when the box holds no text of the person's own, which stays.
  function choose(bytes, name) {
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
    start();
  }
  let shownData = null;   // the data whose text the box shows

  document.querySelectorAll('[data-sample]').forEach((button) => {
    button.addEventListener('click', () => choose(utf8.encode(window.samples[button.dataset.sample]),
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
    chosenAt = performance.now();
    status.textContent = 'reading ' + list.map((f) => f.name).join(', ');
    const read = await Promise.all(list.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
    const saved = read.find((f) => isTranscript(f.bytes));
    const other = read.find((f) => f !== saved);
    if (saved) {
      showSaved(saved, other || data);
    } else {
      choose(other.bytes, other.name);
    }
  }

  function showSaved(saved, dataFile) {
    if (run) run.replace();
    run = null;
    out = [saved.bytes];
    err = [];
    transcript.textContent = '';
    append(new TextDecoder('utf-8').decode(saved.bytes));
    clearCharts();
    const savedText = latin1(saved.bytes);
    const parsed = parseTranscript(savedText);
    let header = dataFile ? parseHeader(dataFile.bytes) : null;
    if (header && parsed.observations && header.count !== parsed.observations.length) header = null;
    draw(savedText, header);
    consoleBox.scrollIntoView({ block: 'start' });
    status.textContent = 'a saved transcript, ' + saved.name + ', drawn ' +
      (header ? 'with the data of ' + dataFile.name : 'against the observation\'s number') +
      '; nothing was run';
    setRunning(false);
    $('save').disabled = true;
    $('copy').disabled = false;
  }
  window.showSavedTranscript = (textOrBytes, dataText) => {
    const bytes = typeof textOrBytes === 'string' ? utf8.encode(textOrBytes) : new Uint8Array(textOrBytes);
    showSaved({ name: 'transcript', bytes }, dataText ? { name: 'Data.txt', bytes: utf8.encode(dataText) } : null);
  };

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

  $('run').addEventListener('click', () => {
    if (shownData && text.value === shown) choose(shownData.bytes, shownData.name);
    else choose(utf8.encode(text.value), 'the text in the box');
  });
  $('again').addEventListener('click', start);

  $('answer-form').addEventListener('submit', (e) => {
    e.preventDefault();
    if (!run) return;
    run.type(answer.value);
    answer.value = '';
    answer.focus({ preventScroll: true });
  });
  // Lines pasted into the answer line are answers, one a line, in order, as
  // if typed; the part after the last line break stays in the line.
  answer.addEventListener('paste', (e) => {
    const pasted = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!run || !/[\r\n]/.test(pasted)) return;
    e.preventDefault();
    const before = answer.value.slice(0, answer.selectionStart);
    const after = answer.value.slice(answer.selectionEnd);
    const lines = (before + pasted).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    for (const line of lines) run.type(line);
    answer.value = rest + after;
    answer.setSelectionRange(rest.length, rest.length);
  });
  $('end').addEventListener('click', () => {
    if (run) run.end();
  });

  $('save').addEventListener('click', () => {
    const url = URL.createObjectURL(new Blob([bytesOf(out)], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'transcript.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  });

  $('copy').addEventListener('click', async () => {
    const copied = new TextDecoder('utf-8').decode(bytesOf(out));
    try {
      await navigator.clipboard.writeText(copied);
    } catch (e) {
      const area = document.createElement('textarea');
      area.value = copied;
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    status.textContent = 'transcript copied';
  });

  // Charts follow the width of their column.
  let width = charts.clientWidth;
  new ResizeObserver(() => {
    if (charts.clientWidth === width) return;
    width = charts.clientWidth;
    for (const c of window.charts) {
      const w = Math.max(240, c.plot.root.parentNode.clientWidth);
      c.plot.setSize({ width: w, height: Math.round(Math.min(320, Math.max(200, w * 0.55))) });
    }
  }).observe(charts);

  hint();
  setRunning(false);
  $('again').disabled = true;
})();

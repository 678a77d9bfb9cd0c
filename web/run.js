// SPDX-License-Identifier: MIT
// The module and its runs. The WebAssembly (timeseries-wasm.js, which the
// build writes from its link) is compiled once for the page, and each run
// is a new instance, a fresh process for the program. The console's read
// (src/console-web.cpp) waits here for the next line typed while the run
// stays alive; what the program writes is kept as its bytes and handed to
// the view, standard output in batches once a frame and whenever the
// program waits. Data.txt is read from the data's Blob a piece at a time,
// as the program asks for it. The trend's facts for the charts come from
// an instance of their own, from the same code (trendFacts).
'use strict';

(function (page) {
  const utf8 = new TextEncoder();

  // What a hook (hooks.js, for the browser test) is told; the page needs
  // none of them.
  page.emit = (name, ...args) => {
    for (const hook of window.timeseriesHooks || []) if (hook[name]) hook[name](...args);
  };

  page.bytesOf = (chunks) => {
    const all = new Uint8Array(chunks.reduce((s, c) => s + c.length, 0));
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  };

  let compiled = null;
  function compiledModule() {
    if (!compiled) {
      const bytes = Uint8Array.from(atob(window.timeseriesWasm), (c) => c.charCodeAt(0));
      compiled = WebAssembly.compile(bytes);
    }
    return compiled;
  }

  // Data.txt as the program reads it: the data's Blob (a File lies on the
  // person's disk until it is read) read a chunk at a time from the start,
  // each read of the program answered from the chunk. null when the file
  // can no longer be read.
  const CHUNK = 65536;
  function dataReader(blob) {
    let at = 0;
    let chunk = new Uint8Array(0);
    let used = 0;
    return async (size) => {
      if (used === chunk.length) {
        if (at >= blob.size) return new Uint8Array(0);
        try {
          chunk = new Uint8Array(await blob.slice(at, at + CHUNK).arrayBuffer());
        } catch (e) {
          return null;
        }
        at += chunk.length;
        used = 0;
      }
      const piece = chunk.subarray(used, used + size);
      used += piece.length;
      return piece;
    };
  }

  // The module's Data.txt callbacks for a run on the data's Blob: each
  // opening reads it anew from its start.
  function dataFile(blob) {
    let read = null;
    return {
      timeseriesOpenData: () => {
        read = dataReader(blob);
        return true;
      },
      timeseriesReadData: (size) => read(size),
      timeseriesCloseData: () => {
        read = null;
      },
    };
  }

  // The trend's facts for the charts, from the program's own code in an
  // instance of its own (src/console-web.cpp): the data (a Blob) read as a
  // run reads it, its times, and each model's coefficients and SAD, with
  // which are at the least SAD (the first reported, the last giving the
  // forecast). times(value, coded) gives the stretches of typed times whose
  // forecast prints value (and whose coded time prints coded, from a trace
  // line), and whether they fix the time to within a tenth of an
  // observation interval, with the time between their ends. A promise of
  // the facts, or of { why } when the data cannot be read as the program
  // reads it.
  page.trendFacts = (dataBlob) => {
    let facts = null;
    let times = null;
    const messages = [];
    const module = {
      noInitialRun: true,
      timeseriesWrite: () => {},
      timeseriesError: (bytes) => messages.push(bytes),
      timeseriesRead: () => Promise.resolve(new Uint8Array(0)),
      ...dataFile(dataBlob),
      timeseriesTrend: (count, period, f) => {
        const sad = Array.from(f.subarray(2, 5));
        const least = f[1];
        const coefficients = [0, 1, 2].map((m) => Array.from(f.subarray(5 + 3 * m, 8 + 3 * m)));
        // The models at the least SAD: a NaN is at none.
        const atLeast = sad.map((s) => s === least);
        facts = { count, period, mean: f[0], least, sad, coefficients, atLeast,
          reported: atLeast.indexOf(true), forecaster: atLeast.lastIndexOf(true),
          times: Array.from(f.subarray(14, 14 + count)) };
      },
      timeseriesTimes: (stretches, fixed, at) => {
        const s = Array.from(stretches);
        times = { stretches: [], fixed: Boolean(fixed), at };
        for (let i = 0; i < s.length; i += 2) times.stretches.push([s[i], s[i + 1]]);
      },
    };
    return compiledModule().then((wasm) => {
      module.instantiateWasm = (imports, receive) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
        return {};
      };
      return createTimeseries(module);
    }).then(async (instance) => {
      const code = await instance.ccall('trendfacts', 'number', [], [], { async: true });
      if (code !== 0 || !facts) {
        const text = new TextDecoder('utf-8').decode(page.bytesOf(messages)).trim();
        return { why: text || 'the data cannot be read' };
      }
      // A number the program prints has at most 12 characters: longer text
      // (a transcript made up) gives no time, and is not copied onto the
      // module's stack.
      facts.forecastTimes = (value, coded) => {
        if (value.length > 12 || (coded || '').length > 12) return { stretches: [], fixed: false, at: NaN };
        times = null;
        instance.ccall('trendtimes', null, ['string', 'string'], [value, coded || '']);
        return times;
      };
      return facts;
    });
  };

  // One run of the program on the data (a Blob): a module instance of its
  // own, with what it wrote (out, err). The view is told what to show
  // (show(text, kind)) and when the program waits for an answer
  // (waited()). Typed lines are handed over a byte at a time, as the
  // program takes them, so that what answered a prompt is known: the bytes
  // taken while the output stood at a length (typedAt). A run replaced by
  // another (new data, a saved transcript) is no longer shown: it reads the
  // end of its input, and ends. done is the promise of its exit status.
  page.Run = function Run(dataBlob, view) {
    const self = this;
    this.out = [];
    this.err = [];
    this.live = true;
    page.emit('runStarted');
    let pending = '';
    let scheduled = false;
    let queued = new Uint8Array(0);   // typed bytes the program has not read
    let waiting = null;               // resolves the program's read
    let ended = false;
    let written = 0;                  // bytes of standard output so far
    const taken = [];                 // [output length, byte] of each typed byte read
    const shownOut = new TextDecoder('utf-8');
    const shownErr = new TextDecoder('utf-8');
    let first = true;

    const show = (text, kind) => {
      if (self.live) view.show(text, kind);
    };
    const flush = () => {
      scheduled = false;
      show(pending);
      pending = '';
    };

    this.type = (line) => {
      if (ended) return;
      const bytes = utf8.encode(line + '\n');
      const all = new Uint8Array(queued.length + bytes.length);
      all.set(queued);
      all.set(bytes, queued.length);
      queued = all;
      show(line + '\n', 'typed');
      page.emit('typed');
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

    // The text typed while standard output had `length` bytes, as the
    // program took it.
    this.typedAt = (length) => String.fromCharCode(...taken.filter((t) => t[0] === length).map((t) => t[1]));

    const give = () => {
      const resolve = waiting.resolve;
      waiting = null;
      const piece = queued.slice(0, 1);
      queued = queued.subarray(piece.length);
      if (piece.length) taken.push([written, piece[0]]);
      resolve(piece);
    };

    const module = {
      noInitialRun: true,
      printErr: (line) => show(line + '\n', 'stderr'),
      timeseriesError: (bytes) => {
        self.err.push(bytes);
        flush();
        show(shownErr.decode(bytes, { stream: true }), 'stderr');
      },
      timeseriesWrite: (bytes) => {
        self.out.push(bytes);
        written += bytes.length;
        pending += shownOut.decode(bytes, { stream: true });
        if (!scheduled) {
          scheduled = true;
          requestAnimationFrame(flush);
        }
      },
      // The program waits for an answer only when nothing typed is left.
      timeseriesRead: () => new Promise((resolve) => {
        waiting = { resolve };
        if (!self.live) ended = true;
        if (queued.length || ended) {
          give();
          return;
        }
        flush();
        // Nothing the page does at a wait may keep the answer from the
        // program: a failure is raised after, on its own.
        try {
          page.emit('waited', first);
          first = false;
          view.waited();
        } catch (e) {
          setTimeout(() => {
            throw e;
          });
        }
      }),
      ...dataFile(dataBlob),
    };

    this.done = compiledModule().then((wasm) => {
      module.instantiateWasm = (imports, receive) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
        return {};
      };
      return createTimeseries(module);
    }).then(async (instance) => {
      let code;
      try {
        code = await instance.ccall('main', 'number', [], [], { async: true });
      } catch (e) {
        if (e && e.name === 'ExitStatus') code = e.status;
        else throw e;
      } finally {
        ended = true;
        page.emit('runEnded');
        flush();
      }
      return code;
    });
  };
})(window.timeseriesPage = window.timeseriesPage || {});

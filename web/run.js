// SPDX-License-Identifier: MIT
// The module and its runs. The WebAssembly (timeseries-wasm.js, which the
// build writes from its link) is compiled once for the page, and each run
// is a new instance, a fresh process for the program. The console's read
// (src/console-web.cpp) waits here for the next line typed while the run
// stays alive; what the program writes is kept as its bytes and handed to
// the view, standard output in batches once a frame and whenever the
// program waits. Data.txt is the data's bytes as they are.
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

  // One run of the program on the data's bytes: a module instance of its
  // own, with what it wrote (out, err). The view is told what to show
  // (show(text, kind)) and when the program waits for an answer (waited()).
  // A run replaced by another (new data, a saved transcript) is no longer
  // shown: it reads the end of its input, and ends. done is the promise of
  // its exit status.
  page.Run = function Run(dataBytes, view) {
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
      print: (line) => show(line + '\n'),
      printErr: (line) => show(line + '\n', 'stderr'),
      // Standard error byte by byte, shown as it comes.
      stderr: (byte) => {
        if (byte === null || byte === undefined) return;
        self.err.push(byte);
        flush();
        show(shownErr.decode(new Uint8Array([byte]), { stream: true }), 'stderr');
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
        page.emit('waited', first);
        first = false;
        if (queued.length || ended) give();
        view.waited();
      }),
    };

    this.done = compiledModule().then((wasm) => {
      module.instantiateWasm = (imports, receive) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
        return {};
      };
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
      page.emit('runEnded');
      flush();
      return code;
    });
  };
})(window.timeseriesPage = window.timeseriesPage || {});

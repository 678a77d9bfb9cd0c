// SPDX-License-Identifier: MIT
// One way of driving the page in each of the three engines people use, all
// from Debian's packages: Chromium over the DevTools protocol and Firefox
// ESR over WebDriver BiDi (both with puppeteer-core), WebKitGTK's
// MiniBrowser through WebKitWebDriver (selenium-webdriver) under an Xvfb
// display of its own. Nothing here downloads a browser.
//
// The page is opened from disk, from a copy of the built folder with one
// script more in its head (listen.js below, a file of the page's own, so
// the page's policy applies to it as to the rest): it fails the test on
// every `error` and `unhandledrejection` on the window, every policy
// violation and every resource not read from the disk, and keeps the
// blobs the page saves, so that a download is read back the same way in
// every engine. Scrollbars are shown as the user sees them.
//
// ENGINES=chromium,firefox,webkit (the default: all three) picks them;
// CHROMIUM, FIREFOX, MINIBROWSER name other binaries.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';

export const engineNames = (process.env.ENGINES || 'chromium,firefox,webkit').split(',').filter(Boolean);

const here = path.dirname(new URL(import.meta.url).pathname);

// WebKitGTK's window is no narrower than this: a narrower layout is
// checked in an iframe of that size inside a larger window.
const WEBKIT_NARROWEST = 447;

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

function binary(variable, names, fallbacks = []) {
  const found = process.env[variable] || onPath(names) || fallbacks.find((f) => fs.existsSync(f));
  if (!found) throw new Error('no ' + names[0] + ' found: set ' + variable);
  return found;
}

// What every page opened by the test loads first.
const LISTEN = `'use strict';
// The browser test's listener: what goes wrong in the page, and what it saves.
(function () {
  const problems = [];
  const downloads = [];
  const blobs = new Map();
  window.testProblems = problems;
  window.testDownloads = downloads;
  window.objectUrls = 0;
  window.addEventListener('error', (e) => {
    if (e.target && e.target !== window) problems.push('not loaded: ' + (e.target.src || e.target.href || e.target.tagName));
    else problems.push('error: ' + e.message + (e.filename ? ' at ' + e.filename + ':' + e.lineno : ''));
  }, true);
  window.addEventListener('unhandledrejection', (e) => {
    problems.push('unhandled rejection: ' + (e.reason && e.reason.stack ? e.reason.stack : String(e.reason)));
  });
  document.addEventListener('securitypolicyviolation', (e) => {
    problems.push('policy: ' + e.effectiveDirective + ' blocked ' + e.blockedURI);
  });
  const create = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (o) => {
    window.objectUrls++;
    const url = create(o);
    blobs.set(url, o);
    return url;
  };
  URL.revokeObjectURL = (u) => {
    window.objectUrls--;
    blobs.delete(u);
    return revoke(u);
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download && blobs.has(this.href)) downloads.push({ name: this.download, blob: blobs.get(this.href) });
    return click.call(this);
  };
  // Resources from anywhere but the disk (the page's own blobs and data aside).
  window.testOffDisk = () => performance.getEntriesByType('resource').map((e) => e.name)
    .filter((n) => !/^(file|blob|data):/.test(n));
  // axe-core, loaded as a file of the page's own when a test asks for it.
  window.testLoadAxe = () => new Promise((resolve, reject) => {
    if (window.axe) return resolve();
    const s = document.createElement('script');
    s.src = 'test-axe.min.js';
    s.onload = () => resolve();
    s.onerror = () => reject(new Error('axe-core did not load'));
    document.head.appendChild(s);
  });
})();
`;

// A copy of the built page with the listener as its first script, after
// the policy (a <meta> must come before what it governs). pageWith(init)
// gives the page's address with a script of the test's run after the
// listener and before the page's own (the function init), and the frame
// that holds it.
export function preparePage(built, scratch) {
  const copy = path.join(scratch, 'page');
  fs.cpSync(built, copy, { recursive: true });
  fs.writeFileSync(path.join(copy, 'test-listen.js'), LISTEN);
  fs.copyFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), path.join(copy, 'test-axe.min.js'));
  const original = fs.readFileSync(path.join(copy, 'index.html'), 'utf8');
  const policy = /<meta http-equiv="Content-Security-Policy"[^>]*>/i.exec(original);
  const charset = '<meta charset="utf-8">';
  const at = policy ? policy.index + policy[0].length : original.indexOf(charset) + charset.length;
  const write = (name, scripts) => {
    fs.writeFileSync(path.join(copy, name), original.slice(0, at) +
      scripts.map((src) => '\n  <script src="' + src + '"></script>').join('') + original.slice(at));
    // The frame WebKit shows a narrow layout in.
    const frame = path.join(scratch, 'frame-' + name);
    fs.writeFileSync(frame, '<!DOCTYPE html><html><head><meta charset="utf-8">' +
      '<style>html,body{margin:0;overflow:hidden}iframe{border:0;display:block}</style></head>' +
      '<body><iframe id="page" src="page/' + name + '"></iframe></body></html>');
    return { index: pathToFileURL(path.join(copy, name)).href, frame: pathToFileURL(frame).href };
  };
  const plain = write('index.html', ['test-listen.js']);
  let inits = 0;
  return (init) => {
    if (!init) return plain;
    const n = ++inits;
    fs.writeFileSync(path.join(copy, 'test-init-' + n + '.js'), "'use strict';\n(" + String(init) + ')();\n');
    return write('index-init-' + n + '.html', ['test-listen.js', 'test-init-' + n + '.js']);
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The display server and the driver started here end with the test, even
// when it fails before it closes them.
const children = new Set();
process.on('exit', () => {
  for (const child of children) child.kill();
});
function started(child) {
  children.add(child);
  child.on('exit', () => children.delete(child));
  return child;
}

// Polls the predicate in the page until it holds.
async function waitUntil(tab, fn, arg, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await tab.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > until) {
      throw new Error(tab.engine + ': timed out waiting for ' + String(fn).slice(0, 160) +
        ' (problems: ' + JSON.stringify(await tab.problems()) + ')');
    }
    await sleep(25);
  }
}

async function readDownload(tab, timeout = 10000) {
  await waitUntil(tab, () => window.testDownloads.length > 0, null, timeout);
  const encoded = await tab.evaluate(async () => {
    const d = window.testDownloads.shift();
    const bytes = new Uint8Array(await d.blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return { name: d.name, data: btoa(s) };
  });
  return { name: encoded.name, bytes: Buffer.from(encoded.data, 'base64') };
}

// The methods every tab has, whatever drives it.
const common = {
  waitFor(fn, arg, timeout) { return waitUntil(this, fn, arg, timeout); },
  waitForFunction(fn, arg, timeout) { return waitUntil(this, fn, arg, timeout); },
  download(timeout) { return readDownload(this, timeout); },
  textContent(selector) { return this.evaluate((s) => document.querySelector(s).textContent, selector); },
  inputValue(selector) { return this.evaluate((s) => document.querySelector(s).value, selector); },
  // A value set as a person's edit would leave it, with its input event.
  fill(selector, value) {
    return this.evaluate(([s, v]) => {
      const e = document.querySelector(s);
      e.value = v;
      e.dispatchEvent(new Event('input', { bubbles: true }));
    }, [selector, value]);
  },
  isEnabled(selector) { return this.evaluate((s) => !document.querySelector(s).disabled, selector); },
  waitForTimeout: (ms) => sleep(ms),
  // Files set on an input, from paths or from { name, buffer }.
  setInputFiles(selector, files) {
    const paths = [].concat(files).map((f) => {
      if (typeof f === 'string') return f;
      const dir = fs.mkdtempSync(path.join(this.scratch, 'input-'));
      fs.writeFileSync(path.join(dir, f.name), f.buffer);
      return path.join(dir, f.name);
    });
    return this.setFiles(selector, paths);
  },
  // After a test that breaks the page's rules on purpose.
  async clearProblems() {
    this.driverProblems.length = 0;
    await this.evaluate(() => {
      window.testProblems.length = 0;
      performance.clearResourceTimings();
    });
  },
  async problems() {
    const own = await this.evaluate(() => (window.testProblems ? window.testProblems.slice() : ['the listener did not run'])
      .concat(window.testOffDisk ? window.testOffDisk().map((u) => 'off the disk: ' + u) : []));
    return this.driverProblems.concat(own);
  },
};

// ---- Chromium and Firefox, through puppeteer-core.

// The preferences of an appearance in Firefox: the page's dark scheme,
// and forced colours (the browser's colours always in place of the page's).
const firefoxAppearance = (appearance) => Object.assign({},
  appearance.dark ? { 'layout.css.prefers-color-scheme.content-override': 0 } : {},
  appearance.forcedColours ? { 'browser.display.document_color_use': 2 } : {});

async function launchPuppeteer(name, scratch, appearance) {
  const downloads = path.join(scratch, 'downloads-' + name);
  fs.mkdirSync(downloads, { recursive: true });
  const options = name === 'chromium' ? {
    browser: 'chrome',
    executablePath: binary('CHROMIUM', ['chromium', 'chromium-browser', 'google-chrome']),
    headless: true,
    ignoreDefaultArgs: ['--hide-scrollbars'],
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'].concat(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
  } : {
    browser: 'firefox',
    executablePath: binary('FIREFOX', ['firefox-esr', 'firefox']),
    headless: true,
    extraPrefsFirefox: {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      ...firefoxAppearance(appearance),
    },
  };
  const browser = await puppeteer.launch(options);
  return {
    name,
    browser,
    async open(url, viewport) {
      const context = await browser.createBrowserContext(name === 'chromium'
        ? { downloadBehavior: { policy: 'allow', downloadPath: downloads } } : {});
      const page = await context.newPage();
      const tab = Object.assign(Object.create(common), {
        engine: name,
        page,
        driverProblems: [],
        viewport,
        async resize(width, height, zoom = 1) {
          this.viewport = { width, height };
          await page.setViewport({ width: Math.round(width / zoom), height: Math.round(height / zoom), deviceScaleFactor: zoom });
        },
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        click: (selector) => page.click(selector),
        focus: (selector) => page.focus(selector),
        async type(selector, text) {
          await page.focus(selector);
          await page.keyboard.type(text);
        },
        async press(selector, key) {
          await page.focus(selector);
          await page.keyboard.press(key);
        },
        // Pasted as a person pastes: through the clipboard and Ctrl+V.
        async paste(selector, text) {
          await page.focus(selector);
          if (name === 'chromium') {
            await page.browserContext().overridePermissions(new URL(url).origin === 'null' ? 'file://' : url,
              ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']).catch(() => {});
          }
          await page.evaluate((t) => navigator.clipboard.writeText(t), text);
          await page.keyboard.down('Control');
          await page.keyboard.press('KeyV', name === 'chromium' ? { commands: ['paste'] } : {});
          await page.keyboard.up('Control');
        },
        async setFiles(selector, files) {
          const input = await page.$(selector);
          await input.uploadFile(...files);
        },
        screenshot: (file) => page.screenshot({ path: file }),
        pdf: (file) => page.pdf({ path: file, format: 'A4', printBackground: false }),
        async reload() { await page.reload(); },
        close: () => context.close(),
      });
      // Chromium's appearance emulated, before the page is read.
      const features = [].concat(appearance.dark ? [{ name: 'prefers-color-scheme', value: 'dark' }] : [],
        appearance.forcedColours ? [{ name: 'forced-colors', value: 'active' }] : []);
      if (name === 'chromium' && features.length) {
        await (await page.createCDPSession()).send('Emulation.setEmulatedMedia', { features });
      }
      page.on('pageerror', (e) => tab.driverProblems.push('page error: ' + (e.message || e)));
      page.on('console', (m) => { if (m.type() === 'error') tab.driverProblems.push('console: ' + m.text()); });
      await tab.resize(viewport.width, viewport.height);
      await page.goto(url);
      return tab;
    },
    close: () => browser.close(),
  };
}

// ---- WebKitGTK, through WebKitWebDriver.

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Keys sent to an element. One that a run's end has just disabled takes
// none, as with the other engines' keyboard, where the keys go nowhere.
async function keys(tab, selector, text) {
  const element = await tab.session.findElement(By.css(selector));
  try {
    await element.sendKeys(text);
  } catch (e) {
    if (e.name !== 'ElementNotInteractableError' || await element.isEnabled()) throw e;
  }
}

// An X display of the test's own, unless one is given.
async function display() {
  if (process.env.DISPLAY) return { name: process.env.DISPLAY, stop: () => {} };
  const xvfb = started(spawn(binary('XVFB', ['Xvfb']), ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] }));
  const number = await new Promise((resolve, reject) => {
    let got = '';
    xvfb.stdio[3].on('data', (d) => {
      got += d;
      if (got.includes('\n')) resolve(got.trim());
    });
    xvfb.on('exit', (code) => reject(new Error('Xvfb ended: ' + code)));
  });
  return { name: ':' + number, stop: () => xvfb.kill() };
}

async function launchWebKit(scratch, appearance) {
  if (appearance.forcedColours) throw new Error('WebKitGTK has no forced colours');
  const home = path.join(scratch, 'webkit-home');
  fs.mkdirSync(home, { recursive: true });
  const x = await display();
  const port = await freePort();
  // LANG=C.UTF-8 as on many a server and container: WebKit then reports
  // the language "C", which is no language tag.
  const driver = started(spawn(binary('WEBKITWEBDRIVER', ['WebKitWebDriver']), ['--port=' + port], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: x.name, HOME: home, LANG: process.env.WEBKIT_LANG || 'C.UTF-8', LC_ALL: '' },
  }));
  const server = 'http://127.0.0.1:' + port;
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(server + '/status')).ok) break;
    } catch (e) {
      if (i > 200) throw new Error('WebKitWebDriver did not start');
    }
    await sleep(25);
  }
  const minibrowser = binary('MINIBROWSER', ['MiniBrowser'],
    ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser']);
  return {
    name: 'webkit',
    async open(url, viewport, frame, options = {}) {
      const session = await new Builder().usingServer(server).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: minibrowser, args: ['--automation'].concat(appearance.dark ? ['--dark-mode'] : []) },
      }).build();
      const framed = Boolean(options.framed) || viewport.width < WEBKIT_NARROWEST;
      const tab = Object.assign(Object.create(common), {
        engine: 'webkit',
        session,
        framed,
        driverProblems: [],
        viewport,
        // The window, or the frame, at the size; a zoom as the narrower and
        // lower layout it gives (WebKit's zoom is not reached through
        // WebDriver), in the frame.
        async resize(width, height, zoom = 1) {
          this.viewport = { width, height };
          const w = Math.round(width / zoom);
          const h = Math.round(height / zoom);
          if (this.framed) {
            await session.switchTo().defaultContent();
            await session.executeScript((a, b) => {
              const f = document.getElementById('page');
              f.style.width = a + 'px';
              f.style.height = b + 'px';
            }, w, h);
            await session.switchTo().frame(session.findElement(By.id('page')));
            await waitUntil(this, ([a, b]) => window.innerWidth === a && window.innerHeight === b, [w, h], 5000);
            return;
          }
          if (w < WEBKIT_NARROWEST) throw new Error('WebKit: a window is no narrower than ' + WEBKIT_NARROWEST + ' px: open it framed');
          for (let i = 0; i < 4; i++) {
            const rect = await session.manage().window().getRect();
            const inner = await session.executeScript('return [window.innerWidth, window.innerHeight]');
            if (inner[0] === w && inner[1] === h) return;
            await session.manage().window().setRect({ width: rect.width + w - inner[0], height: rect.height + h - inner[1] });
            await sleep(100);
          }
        },
        async evaluate(fn, arg, tries = 3) {
          const script = 'const done = arguments[arguments.length - 1];' +
            'Promise.resolve().then(() => (' + String(fn) + ')(arguments[0]))' +
            '.then((v) => done({ v: v === undefined ? null : v }), (e) => done({ e: String(e && e.stack || e) }));';
          // WebKitWebDriver now and then answers "Could not parse script
          // result" on a machine busy with other legs (once in a run of the
          // whole test command beside another): the driver's failure, not the
          // page's, so the script is run again: the tests' scripts read the
          // page or set it to a state, which a second run leaves as the first;
          // a paste, which a second run would paste again, is tried once.
          let result;
          for (let attempt = 1; ; attempt++) {
            try {
              result = await session.executeAsyncScript(script, arg);
              break;
            } catch (e) {
              if (attempt >= tries || !/Could not parse script result/.test(e.message)) throw e;
              await sleep(200);
            }
          }
          if (result && 'e' in result) throw new Error('webkit: ' + result.e);
          return result ? result.v : result;
        },
        click: (selector) => session.findElement(By.css(selector)).click(),
        focus(selector) { return this.evaluate((s) => document.querySelector(s).focus(), selector); },
        type(selector, text) { return keys(this, selector, text); },
        press(selector, key) { return keys(this, selector, { Enter: Key.ENTER, Tab: Key.TAB }[key]); },
        // WebKit refuses the clipboard to a page: a paste event carries the text.
        paste(selector, text) {
          return this.evaluate(([s, t]) => {
            const e = document.querySelector(s);
            e.focus();
            const transfer = new DataTransfer();
            transfer.setData('text/plain', t);
            e.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
          }, [selector, text], 1);
        },
        // WebKitWebDriver now and then answers a file's upload with "Could not
        // parse element file upload information" (one upload of the seventy
        // of the cases' test, in one run of several, not again when run
        // alone): the driver's failure, not the page's, so it is asked again.
        async setFiles(selector, files) {
          for (let attempt = 1; ; attempt++) {
            try {
              return await session.findElement(By.css(selector)).sendKeys(files.join('\n'));
            } catch (e) {
              if (attempt === 3 || !/file upload information/.test(e.message)) throw e;
              await sleep(200);
            }
          }
        },
        async reload() {
          if (!this.framed) return session.navigate().refresh();
          await session.switchTo().defaultContent();
          await session.executeScript(() => {
            const f = document.getElementById('page');
            f.src = f.src;
          });
          await sleep(100);
          await session.switchTo().frame(session.findElement(By.id('page')));
          await waitUntil(this, () => document.readyState === 'complete' && Boolean(window.testProblems), null, 10000);
        },
        async screenshot(file) { fs.writeFileSync(file, Buffer.from(await session.takeScreenshot(), 'base64')); },
        close: () => session.quit(),
      });
      await session.manage().window().setRect({ x: 0, y: 0, width: 1400, height: 1100 });
      if (framed) {
        await session.get(frame);
        await tab.resize(viewport.width, viewport.height);
      } else {
        await session.get(url);
        await tab.resize(viewport.width, viewport.height);
      }
      return tab;
    },
    async close() {
      driver.kill();
      x.stop();
    },
  };
}

// The engine NAME, with open(viewport, { framed, init }) giving a tab on
// the page (framed: in WebKit, in a frame whatever its width; init: a
// function run in the page before its scripts). appearance asks for a
// person's display: { dark: true } the dark scheme, { forcedColours: true }
// forced colours (Chromium and Firefox; WebKitGTK has none).
export async function launch(name, page, scratch, appearance = {}) {
  const pageWith = preparePage(page, fs.mkdtempSync(path.join(scratch, name + '-')));
  const engine = name === 'webkit' ? await launchWebKit(scratch, appearance) : await launchPuppeteer(name, scratch, appearance);
  // A tab a failed test left open is closed before the next opens
  // (WebKitWebDriver holds one session at a time).
  const open = engine.open;
  const left = new Set();
  engine.open = async (viewport = { width: 1280, height: 800 }, options = {}) => {
    for (const tab of left) await tab.close().catch(() => {});
    const urls = pageWith(options.init);
    const tab = await open(urls.index, viewport, urls.frame, options);
    tab.scratch = scratch;
    const closeTab = tab.close;
    left.add(tab);
    tab.close = () => {
      left.delete(tab);
      return closeTab();
    };
    return tab;
  };
  const closeEngine = engine.close;
  engine.close = async () => {
    for (const tab of left) await tab.close().catch(() => {});
    await closeEngine();
  };
  return engine;
}

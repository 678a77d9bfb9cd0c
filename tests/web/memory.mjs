// SPDX-License-Identifier: MIT
// What a page costs in memory, through Chromium's own protocol (so in
// Chromium only, a tab of engines.mjs), from /proc (so on Linux only).
import fs from 'node:fs';

// The memory of the page's renderer, in MB: its anonymous resident memory
// (its heaps and the allocator's pages, which are the page's cost), the
// least of three readings, each after a full garbage collection and a
// memory pressure signal, which empty the heaps and the caches the
// renderer would give back anyway. Neither the pages of the browser's own
// files that the renderer has read (its code, more of it as new paths
// run: how much differs from one build of Chromium to the next) nor the
// browser's other renderers (a blank tab's and a spare one, which give
// back memory of their own at times) are the page's, and either alone
// moves the reading by several MB over a hundred runs.
// The page's renderer is the one that has worked the most: the others
// stay idle.
export async function rendererMemory(own, tab) {
  const page = await tab.page.createCDPSession();
  const cdp = await own.browser.target().createCDPSession();
  const readings = [];
  for (let i = 0; i < 3; i++) {
    await page.send('HeapProfiler.collectGarbage');
    await page.send('Memory.simulatePressureNotification', { level: 'critical' });
    await tab.waitForTimeout(200);
    await page.send('HeapProfiler.collectGarbage');
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    const renderer = processInfo.filter((x) => x.type === 'renderer').sort((a, b) => b.cpuTime - a.cpuTime)[0];
    const status = fs.readFileSync('/proc/' + renderer.id + '/status', 'utf8');
    readings.push(Number(/RssAnon:\s+(\d+)/.exec(status)[1]) / 1024);
  }
  await page.detach();
  await cdp.detach();
  return Math.min(...readings);
}

// What a leak of the page's own would keep, after a full garbage
// collection: the JavaScript heap in use (MB), and the DOM's nodes, its
// documents and its listeners. A module instance, a chart or a node kept
// from run to run grows one of these, where the renderer's memory as a
// whole also moves with the engine's own caches and allocator.
export async function pageCounters(tab) {
  const page = await tab.page.createCDPSession();
  await page.send('HeapProfiler.collectGarbage');
  const { usedSize } = await page.send('Runtime.getHeapUsage');
  const { documents, nodes, jsEventListeners } = await page.send('Memory.getDOMCounters');
  await page.detach();
  return { heap: usedSize / 1048576, documents, nodes, listeners: jsEventListeners };
}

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

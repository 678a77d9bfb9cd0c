// SPDX-License-Identifier: MIT
// What a page costs in memory, through Chromium's own protocol (so in
// Chromium only, a tab of engines.mjs), from /proc (so on Linux only).
import fs from 'node:fs';

// The resident memory of a browser's renderer processes, in MB: the least
// of three readings, each after a full garbage collection and a memory
// pressure signal, which empty the heaps and the caches the renderer
// would give back anyway.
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
    let kb = 0;
    for (const p of processInfo.filter((x) => x.type === 'renderer')) {
      kb += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync('/proc/' + p.id + '/status', 'utf8'))[1]);
    }
    readings.push(kb / 1024);
  }
  await page.detach();
  await cdp.detach();
  return Math.min(...readings);
}

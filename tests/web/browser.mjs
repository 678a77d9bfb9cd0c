// SPDX-License-Identifier: MIT
// The system's Chromium: named by CHROMIUM, or found on PATH. Nothing here
// downloads a browser of its own.
import fs from 'node:fs';
import path from 'node:path';

export function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium on PATH: set CHROMIUM');
}

// SPDX-License-Identifier: MIT
// What this machine's program writes for a data file and answers: run in a
// directory of its own under scratch, which it leaves as it found it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export function runNative(program, scratch, data, answers) {
  const dir = fs.mkdtempSync(path.join(scratch, 'run-'));
  fs.writeFileSync(path.join(dir, 'Data.txt'), data);
  const run = spawnSync(program, { cwd: dir, input: answers });
  fs.rmSync(dir, { recursive: true });
  return { stdout: run.stdout, stderr: run.stderr, status: run.status };
}

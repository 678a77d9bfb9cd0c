// SPDX-License-Identifier: MIT
// Coverage-guided fuzzing of the whole program in-process, with libFuzzer,
// through the real console layer. An input is a data file and the console
// input, split at the first NUL byte (without one, all of it is the data
// file). Each run writes Data.txt into a scratch directory, puts the console
// input on descriptor 0 as a pipe that delivers it in uneven chunks, sends
// descriptor 1 to /dev/null, and runs the session; resetconsole then makes
// the console as a new process has it. The process moves into the scratch
// directory at its first run, so the corpus and artifact paths given to
// libFuzzer must be absolute.
//
// No run ends in exit(1): /dev/null takes every write and the pipe gives
// every read, so the console never fails; a run that did exit would be
// reported by libFuzzer as a fault.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "timeseries.h"

namespace {

char scratch[] = "/tmp/timeseries-fuzz-XXXXXX";

void cleanup() {
  unlink("Data.txt");
  rmdir(scratch);
}

[[noreturn]] void fail(const char* what) {
  perror(what);
  abort();
}

// Not in LLVMFuzzerInitialize: with -jobs, the process that starts the jobs
// must stay where it was started.
void setup() {
  if (!mkdtemp(scratch) || chdir(scratch) != 0)
    fail("timeseries fuzz target: scratch directory");
  atexit(cleanup);
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, 1) != 1)
    fail("timeseries fuzz target: /dev/null");
  close(null);
  openconsole();
}

// The console input on descriptor 0: a pipe in packet mode, so that each
// read returns one chunk, of sizes drawn from the input itself (1 to 64
// bytes, now and then a larger one), all written before the run. False when
// the pipe cannot hold that many chunks.
bool feed(const char* text, size_t size) {
  int p[2];
  if (pipe2(p, O_DIRECT) != 0)
    fail("timeseries fuzz target: pipe");
  long capacity = fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
  if (capacity < 0)
    capacity = fcntl(p[1], F_GETPIPE_SZ);
  long slots = capacity / 4096;  // a packet takes a page of the pipe
  uint32_t state = 2166136261u;  // FNV-1a of the input seeds the sizes
  for (size_t i = 0; i < size; i++)
    state = (state ^ (uint8_t)text[i]) * 16777619u;
  bool fits = true;
  for (long chunks = 0; size > 0; chunks++) {
    state = state * 1664525u + 1013904223u;
    size_t n = (state >> 24) % 64 + 1;
    if ((state >> 16) % 16 == 0 || chunks + 2 >= slots)
      n = 4096;
    n = n < size ? n : size;
    if (chunks >= slots) {
      fits = false;
      break;
    }
    if (write(p[1], text, n) != (ssize_t)n)
      fail("timeseries fuzz target: pipe write");
    text += n;
    size -= n;
  }
  close(p[1]);
  if (dup2(p[0], 0) != 0)
    fail("timeseries fuzz target: dup2");
  close(p[0]);
  return fits;
}

}  // namespace

// Messages about Data.txt go to descriptor 2, which -close_fd_mask=2 sends
// to /dev/null to keep libFuzzer's log readable; libFuzzer and the
// sanitizers keep writing to the log through a copy of it. Added to the
// flags here, ahead of the command line's, so that every job has it too.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char mask[] = "-close_fd_mask=2";
  static char* args[256];
  if (*argc < 1 || *argc + 1 >= (int)(sizeof args / sizeof args[0]))
    return 0;
  args[0] = (*argv)[0];
  args[1] = mask;
  for (int i = 1; i < *argc; i++)
    args[i + 1] = (*argv)[i];
  args[++*argc] = nullptr;
  *argv = args;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready)
    setup();
  ready = true;
  const char* text = (const char*)data;
  const void* nul = memchr(data, 0, size);
  size_t split = nul ? (const uint8_t*)nul - data : size;
  FILE* f = fopen("Data.txt", "wb");
  if (!f || fwrite(text, 1, split, f) != split || fclose(f) != 0)
    fail("timeseries fuzz target: Data.txt");
  size_t console = nul ? size - split - 1 : 0;
  if (!feed(text + size - console, console))
    return 0;
  resetconsole();
  int status = session();
  if (status != 0 && status != 1)
    abort();
  return 0;
}

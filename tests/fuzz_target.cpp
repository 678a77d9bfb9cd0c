// SPDX-License-Identifier: MIT
// Coverage-guided fuzzing of the whole program in-process, with libFuzzer.
// An input is a data file and the console input, split at the first NUL
// byte (without one, all of it is the data file). Each run writes Data.txt
// into a scratch directory and runs the session on the console input, its
// output discarded. The process moves into that directory at its first run,
// so the corpus and artifact paths given to libFuzzer must be absolute.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "timeseries.h"

namespace {

class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
} discard;

char scratch[] = "/tmp/timeseries-fuzz-XXXXXX";

void cleanup() {
  unlink("Data.txt");
  rmdir(scratch);
}

// Not in LLVMFuzzerInitialize: with -jobs, the process that starts the jobs
// must stay where it was started.
void setup() {
  if (!mkdtemp(scratch) || chdir(scratch) != 0) {
    perror("timeseries fuzz target: scratch directory");
    exit(1);
  }
  atexit(cleanup);
  std::cout.rdbuf(&discard);
  std::cerr.rdbuf(&discard);
  imbuenumbers(std::cout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready)
    setup();
  ready = true;
  const char* text = (const char*)data;
  const void* nul = memchr(data, 0, size);
  size_t split = nul ? (const uint8_t*)nul - data : size;
  FILE* f = fopen("Data.txt", "wb");
  if (!f || fwrite(text, 1, split, f) != split || fclose(f) != 0) {
    perror("timeseries fuzz target: Data.txt");
    abort();
  }
  std::stringbuf console(nul ? std::string(text + split + 1, size - split - 1) : std::string());
  std::streambuf* saved = std::cin.rdbuf(&console);
  std::cin.clear();
  int status = session();
  std::cin.rdbuf(saved);
  if (status != 0 && status != 1)
    abort();
  return 0;
}

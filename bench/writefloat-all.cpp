// SPDX-License-Identifier: MIT
// Compares writefloat with std::to_chars on every float of both signs, on a
// thread a core: prints how many floats writefloat took and how many of them
// it wrote otherwise than std::to_chars (general format, six digits) does,
// and fails unless that is none. Minutes on a few cores; not run by the tests.
//
//     build/bench/writefloat-all
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <thread>
#include <vector>

#include "timeseries.h"

namespace {

std::atomic<uint64_t> taken{0}, differing{0};

void compare(uint64_t first, uint64_t last) {
  uint64_t mine = 0, wrong = 0;
  char ours[32], theirs[32];
  for (uint64_t b = first; b < last; b++) {
    uint32_t bits = (uint32_t)b;
    float f;
    memcpy(&f, &bits, sizeof f);
    char* end = writefloat(ours, f);
    if (!end)
      continue;
    mine++;
    char* theirend =
        std::to_chars(theirs, theirs + sizeof theirs, (double)f, std::chars_format::general, 6).ptr;
    if (end - ours != theirend - theirs || memcmp(ours, theirs, end - ours) != 0) {
      if (wrong++ < 5)
        printf("0x%08x: %.*s, not %.*s\n", (unsigned)bits, (int)(end - ours), ours,
               (int)(theirend - theirs), theirs);
    }
  }
  taken += mine;
  differing += wrong;
}

}  // namespace

int main() {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const uint64_t all = uint64_t{1} << 32;
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; i++)
    pool.emplace_back(compare, all * i / threads, all * (i + 1) / threads);
  for (auto& t : pool)
    t.join();
  printf("%llu floats written, %llu differ from std::to_chars\n", (unsigned long long)taken,
         (unsigned long long)differing);
  return differing == 0 ? 0 : 1;
}

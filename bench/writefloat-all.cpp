// SPDX-License-Identifier: MIT
// Compares writefloat with std::to_chars (general format, six digits) on all
// 2^32 bit patterns of a float, zeros, subnormals, infinities and NaNs
// ("nan" or "-nan" by the sign bit, as GNU's library spells them) included,
// on a thread a core: prints how many it declined and how many it
// wrote otherwise than std::to_chars does (the first few of each), and fails
// unless both are none. Minutes on a few cores. With STRIDE, only every
// STRIDE-th pattern from 0: the test's sample.
//
//     build/bench/writefloat-all [STRIDE]
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "timeseries.h"

namespace {

std::atomic<uint64_t> declined{0}, differing{0};

// The patterns i * stride for i in [first, last).
void compare(uint64_t first, uint64_t last, uint64_t stride) {
  uint64_t refused = 0, wrong = 0;
  char ours[32], theirs[32];
  for (uint64_t i = first; i < last; i++) {
    uint32_t bits = (uint32_t)(i * stride);
    float f;
    memcpy(&f, &bits, sizeof f);
    char* end = writefloat(ours, f);
    if (!end) {
      if (refused++ < 5)
        printf("0x%08x: declined\n", (unsigned)bits);
      continue;
    }
    char* theirend =
        std::to_chars(theirs, theirs + sizeof theirs, (double)f, std::chars_format::general, 6).ptr;
    if (f != f)  // a NaN: LLVM's library spells some "-nan(ind)"
      theirend = theirs + snprintf(theirs, sizeof theirs, "%snan", signbit(f) ? "-" : "");
    if (end - ours != theirend - theirs || memcmp(ours, theirs, end - ours) != 0) {
      if (wrong++ < 5)
        printf("0x%08x: %.*s, not %.*s\n", (unsigned)bits, (int)(end - ours), ours,
               (int)(theirend - theirs), theirs);
    }
  }
  declined += refused;
  differing += wrong;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t stride = argc > 1 ? strtoull(argv[1], nullptr, 10) : 1;
  if (argc > 2 || stride == 0) {
    fprintf(stderr, "usage: writefloat-all [STRIDE]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const uint64_t all = ((uint64_t{1} << 32) + stride - 1) / stride;
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; i++)
    pool.emplace_back(compare, all * i / threads, all * (i + 1) / threads, stride);
  for (auto& t : pool)
    t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf(
      "%llu bit patterns on %u threads in %.0f s: %llu declined, %llu differ from std::to_chars\n",
      (unsigned long long)all, threads, seconds, (unsigned long long)declined,
      (unsigned long long)differing);
  return declined == 0 && differing == 0 ? 0 : 1;
}

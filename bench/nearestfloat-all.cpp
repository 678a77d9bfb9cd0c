// SPDX-License-Identifier: MIT
// Compares nearestfloat with exactfloat on every input of nearestfloat's
// one-operation path, d * 10^e for d from 1 to 9,999,999 (its digits, as
// Data.txt spells them) and e from -10 to 10, 209,999,979 decimals, and on
// the exponents just beyond, -11 and 11, where the path must give way: on a
// thread a core. Prints how many it gave otherwise (the first few) and
// fails unless none. With STRIDE, only every STRIDE-th d from 1, and the
// last, 9,999,999: the test's sample.
//
//     build/bench/nearestfloat-all [STRIDE]
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "timeseries.h"

namespace {

const uint32_t largest = 9999999;
const int exponents = 11;  // 10 and the one beyond

std::atomic<uint64_t> compared{0}, differing{0};

uint32_t bits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

// Every d of [first, last) that is 1 more than a multiple of stride, or the
// largest.
void compare(uint32_t first, uint32_t last, uint32_t stride) {
  uint64_t done = 0;
  for (uint32_t d = first; d < last; d++) {
    if ((d - 1) % stride != 0 && d != largest)
      continue;
    char digits[8];
    int count = snprintf(digits, sizeof digits, "%u", (unsigned)d);
    for (int e = -exponents; e <= exponents; e++) {
      float ours = nearestfloat(digits, count, e), exact = exactfloat(digits, count, e);
      done++;
      if (bits(ours) != bits(exact) && differing++ < 5)
        printf("%se%d: %a, not %a\n", digits, e, (double)ours, (double)exact);
    }
  }
  compared += done;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t stride = argc > 1 ? (uint32_t)strtoul(argv[1], nullptr, 10) : 1;
  if (argc > 2 || stride == 0) {
    fprintf(stderr, "usage: nearestfloat-all [STRIDE]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; i++)
    pool.emplace_back(compare, 1 + (uint32_t)((uint64_t)largest * i / threads),
                      1 + (uint32_t)((uint64_t)largest * (i + 1) / threads), stride);
  for (auto& t : pool)
    t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("%llu decimals d * 10^e on %u threads in %.0f s: %llu differ from the exact conversion\n",
         (unsigned long long)compared, threads, seconds, (unsigned long long)differing);
  return compared > 0 && differing == 0 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// How far this C library's logf, expf and powf are from the double
// functions rounded to a float, which is what mingw-w64's are: the figures
// of doc/float-functions.md and of the Windows manual, which
// tests/doc-figures.py checks against what this prints. logf over every
// float of [1, 2) and every positive normal float, expf over every float
// whose exponential is a normal float, powf over seeded random pairs; on a
// thread a core.
//
//     build/bench/float-functions
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Through pointers, so that no compiler narrows (float)log((double)x) into
// logf(x).
double (*volatile dlog)(double) = log;
double (*volatile dexp)(double) = exp;
double (*volatile dpow)(double, double) = pow;

float frombits(uint32_t u) {
  float f;
  memcpy(&f, &u, sizeof f);
  return f;
}

uint32_t bits(float f) {
  uint32_t u;
  memcpy(&u, &f, sizeof u);
  return u;
}

// Whether the program's six digits of the two floats differ.
bool printeddiffer(float a, float b) {
  char x[32], y[32];
  snprintf(x, sizeof x, "%g", (double)a);
  snprintf(y, sizeof y, "%g", (double)b);
  return strcmp(x, y) != 0;
}

struct Tally {
  std::atomic<uint64_t> inputs{0}, differing{0}, printed{0}, widest{0};
};

// Compares logf (or expf) with its double rounded, for the bit patterns
// [first, last], counting the inputs for which keep(reference) holds.
void compare(uint64_t first, uint64_t last, bool exponential, Tally& tally) {
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  uint64_t step = (last - first + cores) / cores;
  for (uint64_t start = first; start <= last; start += step) {
    uint64_t end = std::min(last, start + step - 1);
    threads.emplace_back([=, &tally] {
      uint64_t inputs = 0, differing = 0, printed = 0, widest = 0;
      for (uint64_t u = start; u <= end; u++) {
        float x = frombits((uint32_t)u);
        float ours, theirs;
        if (exponential) {
          theirs = (float)dexp((double)x);
          if (!isnormal(theirs))
            continue;
          ours = expf(x);
        } else {
          theirs = (float)dlog((double)x);
          ours = logf(x);
        }
        inputs++;
        if (bits(ours) == bits(theirs))
          continue;
        differing++;
        // Both have the same sign here: the distance in units in the last
        // place is that of the bit patterns.
        uint32_t a = bits(ours), b = bits(theirs);
        widest = std::max<uint64_t>(widest, a > b ? a - b : b - a);
        printed += printeddiffer(ours, theirs);
      }
      tally.inputs += inputs;
      tally.differing += differing;
      tally.printed += printed;
      uint64_t seen = tally.widest;
      while (widest > seen && !tally.widest.compare_exchange_weak(seen, widest)) {
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
}

double percent(uint64_t part, uint64_t whole) { return 100.0 * (double)part / (double)whole; }

// splitmix64: a seeded stream of 64-bit numbers.
uint64_t next(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

double uniform(uint64_t& state, double low, double high) {
  return low + (high - low) * (double)(next(state) >> 11) * 0x1p-53;
}

}  // namespace

int main() {
  Tally unit;
  compare(bits(1.0f), bits(2.0f) - 1, false, unit);
  printf(
      "logf on [1, 2): %llu of %llu floats differ (%.2f %%), by at most %llu ulp; %llu in the "
      "six digits\n",
      (unsigned long long)unit.differing, (unsigned long long)unit.inputs,
      percent(unit.differing, unit.inputs), (unsigned long long)unit.widest,
      (unsigned long long)unit.printed);

  Tally normal;
  compare(bits(FLT_MIN), bits(FLT_MAX), false, normal);
  printf(
      "logf on the positive normal floats: %llu of %llu differ (%.4f %%); %llu in the six "
      "digits\n",
      (unsigned long long)normal.differing, (unsigned long long)normal.inputs,
      percent(normal.differing, normal.inputs), (unsigned long long)normal.printed);

  Tally exponential;
  compare(0, UINT32_MAX, true, exponential);
  printf("expf on the floats whose exponential is a normal float: %llu of %llu differ (%.4f %%)\n",
         (unsigned long long)exponential.differing, (unsigned long long)exponential.inputs,
         percent(exponential.differing, exponential.inputs));

  // powf on pairs drawn at random: base 0.5 to 2.5, exponent -500 to 500,
  // those with a finite result.
  uint64_t state = 1, pairs = 0, differing = 0;
  while (pairs < 10000000) {
    float b = (float)uniform(state, 0.5, 2.5), e = (float)uniform(state, -500, 500);
    float theirs = (float)dpow((double)b, (double)e);
    if (!isfinite(theirs))
      continue;
    pairs++;
    differing += bits(powf(b, e)) != bits(theirs);
  }
  printf("powf on %llu random pairs with a finite result: %llu differ (%.1f %%)\n",
         (unsigned long long)pairs, (unsigned long long)differing, percent(differing, pairs));
  return 0;
}

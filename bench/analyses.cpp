// SPDX-License-Identifier: MIT
// The three analyses on a 100-observation monthly series, their output sent
// to a null stream and the forecast question answered "n".
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <streambuf>

#include "timeseries.h"

namespace {

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Series {
  int n = capacity, period = 12, years = 8;
  float times[capacity], values[capacity], trendvalues[capacity] = {}, seasonalavg[capacity] = {};
  Series() {
    const float season[12] = {1.18f, 1.10f, 0.98f, 0.90f, 0.86f, 0.95f,
                              1.08f, 1.12f, 0.97f, 0.92f, 0.99f, 1.15f};
    for (int i = 0; i < n; i++) {
      times[i] = (float)((double)i / period + 2015);
      values[i] = (310 + 1.9f * i) * season[i % 12] + (float)((i * 37) % 11 - 5);
    }
  }
};

// Silences standard output, formats its numbers as the program does, and
// feeds "n" to each forecast question.
class Console {
 public:
  Console() : out_(std::cout.rdbuf(&null_)), in_(std::cin.rdbuf(&answers_)) {
    imbuenumbers(std::cout);
  }
  ~Console() {
    std::cout.rdbuf(out_);
    std::cin.rdbuf(in_);
  }
  void rewind() {
    answers_.str("n\n");
    std::cin.clear();
  }

 private:
  NullBuffer null_;
  std::stringbuf answers_;
  std::streambuf* out_;
  std::streambuf* in_;
};

void Trend(benchmark::State& state) {
  Series s;
  Console console;
  for (auto _ : state) {
    console.rewind();
    trend(s.values, s.times, s.trendvalues, s.n);
  }
}
BENCHMARK(Trend);

void Seasonal(benchmark::State& state) {
  Series s;
  Console console;
  for (auto _ : state)
    seasonal(s.values, s.seasonalavg, s.n, s.period, s.years);
}
BENCHMARK(Seasonal);

void Error(benchmark::State& state) {
  Series s;
  Console console;
  console.rewind();
  trend(s.values, s.times, s.trendvalues, s.n);
  seasonal(s.values, s.seasonalavg, s.n, s.period, s.years);
  for (auto _ : state)
    error(s.values, s.trendvalues, s.seasonalavg, s.n, s.period);
}
BENCHMARK(Error);

}  // namespace

BENCHMARK_MAIN();

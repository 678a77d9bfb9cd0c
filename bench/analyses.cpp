// SPDX-License-Identifier: MIT
// The three analyses on a 100-observation monthly series, their output sent
// to /dev/null and the forecast question answered "n".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "timeseries.h"

namespace {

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

// Sends standard output to /dev/null, as lines written through the console,
// and puts "n" on the console input for each forecast question.
class Console {
 public:
  Console() : saved_(dup(1)) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Console() {
    dup2(saved_, 1);
    close(saved_);
    resetconsole();
  }
  void rewind() {
    resetconsole();
    input.text[0] = 'n';
    input.text[1] = '\n';
    input.end = 2;
    input.ended = true;
  }

 private:
  int saved_;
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

// SPDX-License-Identifier: MIT
// The three SADs of the trend of Data.txt in the working directory, as the
// program computes them: read by the program's own reader (whose echoes of
// the logarithms come first on standard output, as in a run), then one line
//     sads LINE PARABOLA CURVE
// each SAD as the decimal digits of its float's bits, so that the browser
// test can compare the page's SAD table with the native floats exactly.
#include <string.h>

#include "timeseries.h"

int main() {
  int period = 1, count = 0, years = 0;
  float times[capacity], values[capacity], seasonalavg[capacity];
  openconsole();
  if (!opendata())
    return 1;
  bool loaded = load(period, count, years, times, values, seasonalavg);
  closefile();
  if (!loaded)
    return 1;
  float X[capacity], coef[MODELS][3], fitted[MODELS][capacity], sad[MODELS];
  codetime(times, X, count);
  fitmodels(values, X, coef, fitted, sad, count);
  long long bits[MODELS];
  for (int m = LINE; m < MODELS; m++) {
    unsigned int b;
    memcpy(&b, &sad[m], sizeof b);
    bits[m] = b;
  }
  say("sads ", bits[LINE], " ", bits[PARABOLA], " ", bits[CURVE]);
  return 0;
}

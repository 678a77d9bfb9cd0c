// SPDX-License-Identifier: MIT
// Residual listing of the complete analysis.
#include "timeseries.h"

// The error of each observation: its value less the mean of its trend value
// and its season's unscaled average. Seasons run 0, 1, ..., k - 1, 0, ...
// from the first observation.
void error(const float values[], const float trendvalues[], const float seasonalavg[], int n,
           int k) {
  float e[capacity];
  int p = 0;
  for (int i = 0; i < n; i++) {
    e[i] = (float)((double)values[i] - ((double)trendvalues[i] + seasonalavg[p]) / 2);
    p = p < k - 1 ? p + 1 : 0;
  }
  say("\nThe error present in the given data is as follows:");
  for (int i = 0; i < n; i++)
    say(e[i]);
}

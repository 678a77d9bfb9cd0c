// SPDX-License-Identifier: MIT
// Centred moving averages over one year of periods, and seasonal indices.
#include "timeseries.h"

// Centred k-term moving averages of y[0..n-1]: the plain averages ma[i] are
// centred by averaging neighbours and placed from position k/2 on. Only the
// n - k centred positions are written.
void movingaverage(const float y[], float out[], int n, int k) {
  float ma[capacity];
  for (int i = 0; i <= n - k; i++) {
    float sum = 0;
    for (int j = i; j < i + k; j++)
      sum = (float)((double)sum + y[j]);
    ma[i] = (float)((double)sum / k);
  }
  for (int i = 0; i < n - k; i++)
    out[i + k / 2] = (float)(((double)ma[i] + ma[i + 1]) / 2);
}

// Averages the centred moving averages season by season into seasonalavg
// (kept unscaled for the residual listing) and returns their total. Each
// season has one position left unsmoothed, hence the divisor years - 1.
static float seasonavgs(const float cma[], float seasonalavg[], int n, int k, int years) {
  float total = 0;
  for (int s = 0; s < k; s++) {
    float sum = 0;
    for (int j = s; j < n; j += k)
      sum = (float)((double)sum + cma[j]);
    seasonalavg[s] = (float)((double)sum / ((double)years - 1));
    total = (float)((double)total + seasonalavg[s]);
  }
  return total;
}

void seasonal(const float values[], float seasonalavg[], int n, int k, int years) {
  float cma[capacity] = {};
  movingaverage(values, cma, n, k);
  say("\n", k, " Month Moving Averages are as follows: ");
  for (int i = 0; i < n; i++)
    say(cma[i]);
  float total = seasonavgs(cma, seasonalavg, n, k, years);
  // Scaled so that the indices add up to 100 times the period: 100 a season
  // on average.
  float factor = (float)((double)(100 * k) / total);
  say();
  say("\nThe computed seasonal indices are:");
  for (int s = 0; s < k; s++)
    say((float)((double)seasonalavg[s] * factor));
}

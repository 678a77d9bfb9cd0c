// SPDX-License-Identifier: MIT
// Trend analysis: codes time, fits the line, the parabola and the exponential
// curve, reports the one with the smallest SAD and forecasts on request.
#include <math.h>

#include <limits>

#include "timeseries.h"

// Coded time X = (t - mean) * 12 counts months from the mean time.
float code(float t, float mean) { return (float)(((double)t - mean) * 12); }

float codetime(const float times[], float codedtime[], int n) {
  float sum = 0;
  for (int i = 0; i < n; i++)
    sum = (float)((double)sum + times[i]);
  float mean = (float)((double)sum / n);
  for (int i = 0; i < n; i++)
    codedtime[i] = code(times[i], mean);
  return mean;
}

void fitmodels(const float values[], const float codedtime[], float coef[][3],
               float fitted[][capacity], float sad[], int n) {
  linear(values, fitted[LINE], codedtime, coef[LINE], n);
  quadratic(values, fitted[PARABOLA], codedtime, coef[PARABOLA], n);
  exponential(values, fitted[CURVE], codedtime, coef[CURVE], n);
  for (int model = LINE; model < MODELS; model++)
    sad[model] = calc(values, fitted[model], n);
}

// A comparison with NaN is false, so a NaN SAD of the parabola or curve
// never wins, and a NaN line SAD leaves the minimum NaN.
float smallest(const float sad[]) {
  float min = sad[LINE];
  if (min > sad[PARABOLA])
    min = sad[PARABOLA];
  if (min > sad[CURVE])
    min = sad[CURVE];
  return min;
}

// Every model tied at the minimum is evaluated in turn, so on a tie the last
// of them supplies the value; with no model at the minimum the forecast is
// NaN.
float forecast(const float coef[][3], const float sad[], float min, float h) {
  float F = nansign(std::numeric_limits<float>::quiet_NaN());
  const float* c = coef[LINE];
  if (sad[LINE] == min)
    F = (float)((double)c[1] * h + c[0]);
  c = coef[PARABOLA];
  if (sad[PARABOLA] == min)
    F = (float)((double)c[2] * h * h + (double)c[1] * h + c[0]);
  c = coef[CURVE];
  if (sad[CURVE] == min)
    F = (float)((double)powf(c[1], h) * c[0]);
  return F;
}

namespace {

void printequation(int model, const float coef[], float mean) {
  if (model == LINE)
    say("\n\nThe fitted trend equation is Y=", coef[0], "+", coef[1], "*(t-", mean, ")*12");
  else if (model == PARABOLA)
    say("\n\nThe fitted trend eqn is T=", coef[0], " + ", coef[1], "*(t-", mean, ")*12 + ", coef[2],
        "*((t-", mean, ")*12)^2");
  else
    say("\n\n The fitted trend equation is Y=(", coef[0], ") * (", coef[1], ")^(t-", mean, ")*12");
  say();
}

// Reports the first model whose SAD equals the minimum (the earlier model wins
// a tie); when none does, trendvalues keep what they held.
void report(const float coef[][3], const float fitted[][capacity], const float sad[], float min,
            float mean, float trendvalues[], int n) {
  for (int model = LINE; model < MODELS; model++) {
    if (sad[model] != min)
      continue;
    printequation(model, coef[model], mean);
    for (int i = 0; i < n; i++)
      trendvalues[i] = fitted[model][i];
    break;
  }
  say("The forecasted values are :-");
  for (int i = 0; i < n; i++)
    say(trendvalues[i]);
}

// The forecast dialogue. At end of input it returns with the console failed,
// which ends the run; a time that is not a number ends only this analysis.
void askforecast(const float coef[][3], const float sad[], float min, float mean) {
  say("\nDo you want forecast trend value. Press  'y' for yes else any key for no");
  char answer;
  if (!readchar(answer) || (answer != 'y' && answer != 'Y'))
    return;
  say("Enter the time for which you want the forecast");
  if (endofinput())
    return;
  float t;
  if (!readreal(t)) {
    say("The forecast time must be a number");
    dropline();
    return;
  }
  float h = code(t, mean);
  // The trace line of the exponential coefficients and the coded time, when
  // the curve is at the minimum, comes before the value.
  const float* c = coef[CURVE];
  if (sad[CURVE] == min)
    say(c[0], "h3[0] a ", c[1], " h3[1] b ", h, " f ");
  say("The forecasted value is ", forecast(coef, sad, min, h));
}

}  // namespace

void trend(const float values[], const float times[], float trendvalues[], int n) {
  float codedtime[capacity];
  float mean = codetime(times, codedtime, n);
  float coef[MODELS][3], fitted[MODELS][capacity], sad[MODELS];
  fitmodels(values, codedtime, coef, fitted, sad, n);
  float min = smallest(sad);
  report(coef, fitted, sad, min, mean, trendvalues, n);
  askforecast(coef, sad, min, mean);
}

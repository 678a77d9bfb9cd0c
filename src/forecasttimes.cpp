// SPDX-License-Identifier: MIT
// The typed times that give a forecast as a transcript prints it. A saved
// transcript holds the forecast's six digits and, when the exponential
// curve is at the least SAD, the coded time on its trace line, but not the
// time typed: the times that print those digits are found here, from the
// same forecast as the dialogue's, so that a time is drawn only where the
// digits pin it down.
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "timeseries.h"

namespace {

// Floats in order as integers: key(t) < key(u) exactly when t < u, the two
// zeros alike.
int32_t key(float t) {
  int32_t k;
  memcpy(&k, &t, sizeof k);
  return k < 0 ? INT32_MIN - k : k;
}

float unkey(int64_t k) {
  int32_t bits = k < 0 ? (int32_t)(INT32_MIN - k) : (int32_t)k;
  float t;
  memcpy(&t, &bits, sizeof t);
  return t;
}

// How v as printed stands to the text printed: 0 the same text, -1 below
// it, 1 above it. The six digits round monotonically, so the floats that
// print as one text lie side by side.
int side(float v, const char text[], float printed) {
  char own[16];
  *writefloat(own, v) = '\0';
  if (strcmp(own, text) == 0)
    return 0;
  return v < printed || (v == printed && signbit(v)) ? -1 : 1;
}

struct Forecast {
  const float (*coef)[3];
  const float* sad;
  float min, mean;
  const char* value;
  float printed;
};

// Whether the forecast at t is at or past (strict: past) the value printed,
// going in direction d. Only a coded time beyond the float range (t near
// the range's ends) makes a parabola's forecast NaN, where its arms point
// away from the value.
bool past(const Forecast& f, float t, int d, bool strict) {
  float F = forecast(f.coef, f.sad, f.min, code(t, f.mean));
  int s = isnan(F) ? (t > f.mean ? 1 : -1) : d * side(F, f.value, f.printed);
  return strict ? s > 0 : s >= 0;
}

// The first key in [from, to] where pred holds, to + 1 where it never
// does; pred turns from false to true once.
template <typename Pred>
int64_t first(int64_t from, int64_t to, Pred pred) {
  int64_t hi = to + 1;
  while (from < hi) {
    int64_t mid = from + (hi - from) / 2;
    if (pred(unkey(mid)))
      hi = mid;
    else
      from = mid + 1;
  }
  return from;
}

int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The times in [from, to] that print the value, where the forecast goes
// one way (d = 1 up, -1 down, 0 flat): [lo, hi], empty when lo > hi.
void stretch(const Forecast& f, int64_t from, int64_t to, int d, int64_t& lo, int64_t& hi) {
  if (d == 0) {
    float t = unkey(from + (to - from) / 2);
    bool all = side(forecast(f.coef, f.sad, f.min, code(t, f.mean)), f.value, f.printed) == 0;
    lo = all ? from : to + 1;
    hi = to;
    return;
  }
  lo = first(from, to, [&](float t) { return past(f, t, d, false); });
  hi = first(from, to, [&](float t) { return past(f, t, d, true); }) - 1;
}

}  // namespace

int forecasttimes(const float coef[][3], const float sad[], float min, float mean,
                  const char value[], const char coded[], float lo[2], float hi[2]) {
  Forecast f = {coef, sad, min, mean, value, 0};
  float codedprinted = 0;
  if (!readnumber(value, f.printed) || !isfinite(f.printed) ||
      (coded && !readnumber(coded, codedprinted)))
    return 0;
  int model = -1;  // the last model at the least SAD gives the forecast
  for (int m = LINE; m < MODELS; m++)
    if (sad[m] == min)
      model = m;
  if (model < 0)
    return 0;
  // The forecast's direction before and after its turning point: a
  // parabola's two arms, a line's or a curve's one way throughout.
  const float* c = coef[model];
  double turn = mean;
  int before, after;
  if (model == CURVE) {
    before = after = sign(c[0]) * sign((double)c[1] - 1);
  } else if (model == PARABOLA && c[2] != 0) {
    turn = mean - (double)c[1] / (2.0 * c[2]) / 12;
    before = -sign(c[2]);
    after = sign(c[2]);
  } else {
    before = after = sign(c[1]);
  }
  int64_t from = key(-FLT_MAX), to = key(FLT_MAX);
  int64_t middle = isnan(turn)        ? key(mean)
                   : turn <= -FLT_MAX ? from
                   : turn >= FLT_MAX  ? to
                                      : key((float)turn);
  int64_t los[2], his[2];
  int pieces = 1;
  if (before == after) {
    stretch(f, from, to, before, los[0], his[0]);
  } else {
    stretch(f, from, middle, before, los[0], his[0]);
    stretch(f, middle + 1, to, after, los[1], his[1]);
    pieces = 2;
  }
  // The coded time printed on the trace line rises with t.
  int64_t codedlo = from, codedhi = to;
  if (coded) {
    auto at = [&](float t, bool strict) {
      int s = side(code(t, mean), coded, codedprinted);
      return strict ? s > 0 : s >= 0;
    };
    codedlo = first(from, to, [&](float t) { return at(t, false); });
    codedhi = first(from, to, [&](float t) { return at(t, true); }) - 1;
  }
  int k = 0;
  for (int p = 0; p < pieces; p++) {
    int64_t l = los[p] > codedlo ? los[p] : codedlo;
    int64_t h = his[p] < codedhi ? his[p] : codedhi;
    if (l > h)
      continue;
    if (k > 0 && l == key(hi[k - 1]) + 1) {  // the two arms meet at the turn
      hi[k - 1] = unkey(h);
      continue;
    }
    lo[k] = unkey(l);
    hi[k] = unkey(h);
    k++;
  }
  return k;
}

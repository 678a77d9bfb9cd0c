// SPDX-License-Identifier: MIT
// The fits and the SAD against hand-made coded times.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "timeseries.h"

namespace {

using Series = std::vector<float>;

struct Fit {
  float coef[3];
  float F[capacity];
};

using Model = void (*)(const float y[], float F[], const float X[], float coef[], int n);

Fit fit(Model model, const Series& y, const Series& X) {
  Fit f{};
  model(y.data(), f.F, X.data(), f.coef, (int)y.size());
  return f;
}

// Data exactly on a curve, against coded times; the fit must give back its
// coefficients (to the float rounding stated per case) and fit every point.
struct Exact {
  const char* name;
  Series X;
  float a, b, c;  // y = a + bX + cX^2
  float ulps;     // allowed distance of each coefficient, in units of the last place
};

float ulpsapart(float x, float want) {
  return std::fabs(x - want) / (std::nextafter(std::fabs(want), INFINITY) - std::fabs(want));
}

Series polynomial(const Exact& e) {
  Series y;
  for (float x : e.X)
    y.push_back(e.a + e.b * x + e.c * x * x);
  return y;
}

TEST(Linear, RecoversExactLines) {
  const Exact cases[] = {
      {"yearly", {-12, 0, 12}, 20, 0.75f, 0, 0},
      {"quarterly", {-4.5f, -1.5f, 1.5f, 4.5f}, 100, -2, 0, 0},
      {"uncentred", {0, 12, 24, 36, 48}, 3, 0.5f, 0, 0},
      {"monthly",
       {-5.5f, -4.5f, -3.5f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f},
       7.25f,
       1.125f,
       0,
       0},
  };
  for (const auto& e : cases) {
    Series y = polynomial(e);
    Fit f = fit(linear, y, e.X);
    EXPECT_EQ(f.coef[0], e.a) << e.name;
    EXPECT_EQ(f.coef[1], e.b) << e.name;
    EXPECT_EQ(calc(y.data(), f.F, (int)y.size()), 0) << e.name;
  }
}

// Coded times far from centred (sum 0.6, squares summing to 0.14): the
// products SX*SX, SX*SXY and SX*SY then weigh in the line's coefficients,
// and each must be formed in double. Worked out exactly from the float sums.
TEST(Linear, UncentredTimesNeedDoubleProducts) {
  Series X = {0.1f, 0.2f, 0.3f}, y = {1, 2, 4};
  Fit f = fit(linear, y, X);
  EXPECT_EQ(f.coef[0], -0x1.555584p-1f);
  EXPECT_EQ(f.coef[1], 0x1.e0000ep+3f);
}

TEST(Quadratic, RecoversExactParabolas) {
  const Exact cases[] = {
      {"parabola, yearly", {-24, -12, 0, 12, 24}, 50, 1.5f, 0.25f, 0},
      {"parabola, quarterly", {-4.5f, -1.5f, 1.5f, 4.5f}, 10, 2, -0.5f, 0},
      // A line against symmetric times: c = 0 and the line's a and b.
      {"line, yearly", {-18, -6, 6, 18}, 4, 0.5f, 0, 1},
  };
  for (const auto& e : cases) {
    Series y = polynomial(e);
    Fit f = fit(quadratic, y, e.X);
    EXPECT_LE(ulpsapart(f.coef[0], e.a), e.ulps) << e.name;
    EXPECT_LE(ulpsapart(f.coef[1], e.b), e.ulps) << e.name;
    EXPECT_EQ(f.coef[2], e.c) << e.name;
    for (size_t i = 0; i < y.size(); i++)
      EXPECT_EQ(f.F[i], y[i]) << e.name << " at " << i;
  }
}

// Sum of X is 0 but sum of X^3 is not: the shortened normal equations no
// longer give the line back, so the parabola is not the line.
TEST(Quadratic, SkewedTimesDoNotGiveTheLineBack) {
  Series X = {-3, 1, 2}, y = {1, 5, 6};  // y = 4 + X, exactly
  Fit line = fit(linear, y, X), parabola = fit(quadratic, y, X);
  EXPECT_EQ(line.coef[0], 4);
  EXPECT_EQ(line.coef[1], 1);
  EXPECT_NE(parabola.coef[2], 0);
  EXPECT_GT(calc(y.data(), parabola.F, 3), 0);
}

TEST(Quadratic, TwoObservationsAreSingular) {
  for (Series X : {Series{-6, 6}, Series{-1.5f, 1.5f}}) {
    Series y = {10, 20};
    Fit f = fit(quadratic, y, X);
    EXPECT_TRUE(std::isnan(f.F[0]) && std::isnan(f.F[1]));
    EXPECT_TRUE(std::isnan(calc(y.data(), f.F, 2)));
    Fit line = fit(linear, y, X);
    EXPECT_EQ(line.F[0], 10);
    EXPECT_EQ(line.F[1], 20);
  }
}

// Two monthly observations whose coded times are not exact opposites (start
// 2000.3): D is only a rounding residue, the coefficients are finite and c is
// very large. Evaluating in float instead of double changes all three. The
// expected floats were worked out with an independent model of the roundings.
TEST(Quadratic, RoundingResidueOfD) {
  Series X = {-0x1.008p-1f, 0x1.ff8p-2f};
  struct {
    Series y;
    float a, b, c;
  } cases[] = {
      {{10, 20}, 0x1.af466ep+10f, 0x1.3e7032p+3f, -0x1.ab1b66p+12f},
      {{3.5f, 1.25f}, -0x1.7e623ap+8f, -0x1.20bfa4p+1f, 0x1.8061e6p+10f},
  };
  for (const auto& e : cases) {
    Fit f = fit(quadratic, e.y, X);
    EXPECT_EQ(f.coef[0], e.a);
    EXPECT_EQ(f.coef[1], e.b);
    EXPECT_EQ(f.coef[2], e.c);
  }
}

TEST(Exponential, RecoversExactCurves) {
  struct Case {
    Series X;
    float A, B;
  } cases[] = {
      {{-12, 0, 12}, 100, 1.01f},
      {{-4.5f, -1.5f, 1.5f, 4.5f}, 3.5f, 0.9f},
      {{-30, -18, -6, 6, 18, 30}, 250, 1.002f},
  };
  for (const auto& c : cases) {
    Series y;
    for (float x : c.X)
      y.push_back(c.A * std::pow(c.B, x));
    Fit f = fit(exponential, y, c.X);
    EXPECT_NEAR(f.coef[0], c.A, 4e-6 * c.A);
    EXPECT_NEAR(f.coef[1], c.B, 4e-7);
    EXPECT_LT(calc(y.data(), f.F, (int)y.size()), 1e-4 * c.A * y.size());
  }
}

TEST(Exponential, NonPositiveObservationsGiveNoNumber) {
  Series X = {-6, 6}, y = {0, -1};
  Fit f = fit(exponential, y, X);
  EXPECT_FALSE(std::isfinite(calc(y.data(), f.F, 2)));
}

TEST(Calc, SumsAbsoluteDeviations) {
  Series y = {1, 2, 3}, F = {1.5f, 1, 3.25f};
  EXPECT_EQ(calc(y.data(), F.data(), 3), 1.75f);
  EXPECT_EQ(calc(y.data(), F.data(), 0), 0);
  EXPECT_EQ(calc(y.data(), F.data(), -1), 0);
}

TEST(Linear, OneObservationHasNoLine) {
  Series y = {5}, X = {0};
  Fit f = fit(linear, y, X);
  EXPECT_TRUE(std::isnan(calc(y.data(), f.F, 1)));
}

// The times typed that print a forecast, against a search of the floats
// around each end of every stretch found: the ends print the value, and the
// floats just beyond them do not.
struct Trended {
  float mean, coef[MODELS][3], sad[MODELS], min;
};

Trended trended(const Series& y, float start, int period) {
  Trended t{};
  float times[capacity], X[capacity], fitted[MODELS][capacity];
  int n = (int)y.size();
  for (int i = 0; i < n; i++)
    times[i] = (float)((double)i / period + start);
  t.mean = codetime(times, X, n);
  fitmodels(y.data(), X, t.coef, fitted, t.sad, n);
  t.min = smallest(t.sad);
  return t;
}

std::string printed(float v) {
  char text[16];
  *writefloat(text, v) = '\0';
  return text;
}

std::string forecastat(const Trended& t, float time) {
  return printed(forecast(t.coef, t.sad, t.min, code(time, t.mean)));
}

TEST(ForecastTimes, EndsPrintTheValueAndTheFloatsBeyondDoNot) {
  struct Case {
    const char* name;
    Series y;
    float start;
    int period;
    float typed;
    int model;      // the last at the least SAD, which gives the forecast
    int stretches;  // 2 for a parabola's two arms
    float widest;   // years
  };
  const Case cases[] = {
      {"a rising line", {11, 16, 23, 22, 28, 38, 39}, 2000, 1, 2020, LINE, 1, 1e-3f},
      {"a nearly flat line, monthly",
       {5000, 5000.2f, 4999.6f, 5000.5f, 4999.5f, 5000.2f},
       2000,
       12,
       2000.3f,
       LINE,
       1,
       INFINITY},
      // Near year 0 the floats are fine enough for both arms to print the
      // value; near 2000 a step of one float moves this forecast by more
      // than its last digit, and one arm alone may hold it.
      {"a parabola", {40, 22, 9, 3, 1, 4, 10, 21, 42}, 0, 4, 4.5f, PARABOLA, 2, 1e-3f},
      {"the flat series: all tied, the flat curve gives it",
       {5, 5, 5, 5},
       2000,
       1,
       2030,
       CURVE,
       1,
       INFINITY},
  };
  for (const auto& c : cases) {
    Trended t = trended(c.y, c.start, c.period);
    int model = -1;
    for (int m = LINE; m < MODELS; m++)
      if (t.sad[m] == t.min)
        model = m;
    ASSERT_EQ(model, c.model) << c.name;
    std::string value = forecastat(t, c.typed);
    float lo[2], hi[2];
    int k = forecasttimes(t.coef, t.sad, t.min, t.mean, value.c_str(), nullptr, lo, hi);
    ASSERT_EQ(k, c.stretches) << c.name << ": " << value;
    bool typed = false;
    for (int i = 0; i < k; i++) {
      EXPECT_LE(lo[i], hi[i]) << c.name;
      EXPECT_LE(hi[i] - lo[i], c.widest) << c.name;
      typed = typed || (lo[i] <= c.typed && c.typed <= hi[i]);
      EXPECT_EQ(forecastat(t, lo[i]), value) << c.name;
      EXPECT_EQ(forecastat(t, hi[i]), value) << c.name;
      if (lo[i] > -FLT_MAX) {
        EXPECT_NE(forecastat(t, std::nextafter(lo[i], -INFINITY)), value) << c.name;
      }
      if (hi[i] < FLT_MAX) {
        EXPECT_NE(forecastat(t, std::nextafter(hi[i], INFINITY)), value) << c.name;
      }
    }
    EXPECT_TRUE(typed) << c.name << ": " << c.typed << " among the times found";
    if (c.widest == INFINITY) {  // more than a tenth of an observation interval
      EXPECT_GT(hi[0] - lo[0], 0.1f / c.period) << c.name;
    }
  }
}

// The curve's trace line prints the coded time too, which narrows the
// times; a value that no time gives, and a forecast with no model at the
// least SAD (a NaN line SAD), give none.
TEST(ForecastTimes, TheTraceLineNarrowsAndNoTimeGivesNone) {
  Series y = {1, 2.1f, 3.9f, 8.2f, 15.8f, 32.5f, 63, 130};
  Trended t = trended(y, 2000, 4);
  ASSERT_EQ(smallest(t.sad), t.sad[CURVE]);
  float typed = 2003.2f;
  std::string value = forecastat(t, typed), coded = printed(code(typed, t.mean));
  float lo[2], hi[2], clo[2], chi[2];
  ASSERT_EQ(forecasttimes(t.coef, t.sad, t.min, t.mean, value.c_str(), nullptr, lo, hi), 1);
  ASSERT_EQ(forecasttimes(t.coef, t.sad, t.min, t.mean, value.c_str(), coded.c_str(), clo, chi), 1);
  EXPECT_LE(lo[0], clo[0]);
  EXPECT_GE(hi[0], chi[0]);
  EXPECT_TRUE(clo[0] <= typed && typed <= chi[0]);
  EXPECT_EQ(printed(code(clo[0], t.mean)), coded);
  EXPECT_NE(printed(code(std::nextafter(clo[0], -INFINITY), t.mean)), coded);
  EXPECT_EQ(forecasttimes(t.coef, t.sad, t.min, t.mean, "-5", nullptr, lo, hi), 0);
  EXPECT_EQ(forecasttimes(t.coef, t.sad, t.min, t.mean, "nan", nullptr, lo, hi), 0);
  Trended one = trended({7}, 2000, 1);
  ASSERT_TRUE(std::isnan(one.min));
  EXPECT_EQ(forecasttimes(one.coef, one.sad, one.min, one.mean, "7", nullptr, lo, hi), 0);
}

}  // namespace

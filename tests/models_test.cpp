// SPDX-License-Identifier: MIT
// The fits and the SAD against hand-made coded times.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace

// SPDX-License-Identifier: MIT
// Least-squares trend models against coded time, and their SAD.
//
// Each sum is a float rounded after every addition; its term is formed in
// double. Coefficients are evaluated in double and rounded once when stored:
// float evaluation moves them in the fifth digit and can swap the chosen model.
#include <math.h>

#include "timeseries.h"

// Line Y = a + b*X from the full normal equations.
void linear(const float y[], float F[], const float X[], float coef[], int n) {
  float SX = 0, SXX = 0, SY = 0, SXY = 0;
  for (int i = 0; i < n; i++) {
    SX = (float)((double)SX + X[i]);
    SXX = (float)((double)SXX + (double)X[i] * X[i]);
    SY = (float)((double)SY + y[i]);
    SXY = (float)((double)SXY + (double)X[i] * y[i]);
  }
  double den = (double)n * SXX - (double)SX * SX;
  float a = (float)(((double)SXX * SY - (double)SX * SXY) / den);
  float b = (float)(((double)n * SXY - (double)SX * SY) / den);
  coef[0] = a;
  coef[1] = b;
  for (int i = 0; i < n; i++)
    F[i] = (float)((double)X[i] * b + a);
}

// Parabola Y = a + b*X + c*X^2 by Cramer's rule on the normal equations
// shortened for centred time (sum of X and of X^3 taken as 0). The powers
// X^2 and X^4 are rounded to floats before they are summed.
void quadratic(const float y[], float F[], const float X[], float coef[], int n) {
  float S2 = 0, S4 = 0, SY = 0, SXY = 0, SX2Y = 0;
  for (int i = 0; i < n; i++) {
    float X2 = (float)((double)X[i] * X[i]);
    float X4 = (float)((double)X2 * X2);
    S2 = (float)((double)S2 + X2);
    S4 = (float)((double)S4 + X4);
    SY = (float)((double)SY + y[i]);
    SXY = (float)((double)SXY + (double)X[i] * y[i]);
    SX2Y = (float)((double)SX2Y + (double)X2 * y[i]);
  }
  double N = n, s2 = S2, s4 = S4;
  float D = (float)(N * s2 * s4 - s2 * s2 * s2);
  float a = (float)((SY * s2 * s4 - s2 * s2 * SX2Y) / D);
  float b = (float)((N * SXY * s4 - SXY * s2 * s2) / D);
  float c = (float)((N * s2 * SX2Y - SY * s2 * s2) / D);
  coef[0] = a;
  coef[1] = b;
  coef[2] = c;
  for (int i = 0; i < n; i++)
    F[i] = (float)((double)X[i] * b + a + (double)X[i] * c * X[i]);
}

// Exponential curve Y = A*B^X: a line through ln y against centred time
// (sum of X taken as 0), turned back with exp.
void exponential(const float y[], float F[], const float X[], float coef[], int n) {
  float L[capacity];
  for (int i = 0; i < n; i++)
    L[i] = logf(y[i]);
  float SL = 0, SXL = 0, SXX = 0;
  for (int i = 0; i < n; i++) {
    SL = (float)((double)SL + L[i]);
    SXL = (float)((double)SXL + (double)X[i] * L[i]);
    SXX = (float)((double)SXX + (double)X[i] * X[i]);
  }
  float alpha = (float)((double)SL / n);
  // On the empty series SXL and SXX stay 0, and where the compiler may take
  // 0/0 for any NaN (WebAssembly has no trapping math to forbid it) it folds
  // that path into a NaN of another sign than the division gives: SXX is
  // read at run time, so the division is made there on every target.
  volatile float sxx = SXX;
  float beta = (float)((double)SXL / sxx);
  float A = expf(alpha);
  float B = expf(beta);
  coef[0] = A;
  coef[1] = B;
  for (int i = 0; i < n; i++)
    F[i] = (float)((double)powf(B, X[i]) * A);
}

// SAD: sum of absolute deviations of the observations from a fit.
float calc(const float y[], const float F[], int n) {
  float sad = 0;
  for (int i = 0; i < n; i++) {
    float d = (float)((double)y[i] - F[i]);
    sad = (float)((double)sad + fabsf(d));
  }
  return sad;
}

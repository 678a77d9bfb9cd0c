// Classical decomposition of a time series into trend, seasonal variation and
// residual. All reals are 32-bit floats; expressions between stored floats are
// evaluated in double and rounded once when stored, and every running sum is
// rounded to a float after each addition.
#ifndef TIMESERIES_H
#define TIMESERIES_H

// Capacity of every float array: observations, fitted values, season averages.
constexpr int capacity = 100;

// Fits against coded time X (trendmodels.cpp). Coefficients go to coef,
// fitted values to F.
void linear(const float y[], float F[], const float X[], float coef[], int n);
void quadratic(const float y[], float F[], const float X[], float coef[], int n);
void exponential(const float y[], float F[], const float X[], float coef[], int n);
float calc(const float y[], const float F[], int n);

// Trend analysis and forecast dialogue (trendanalysis.cpp).
void trend(const float values[], const float times[], float trendvalues[], int n);

// Centred moving averages and seasonal indices (seasonalindex.cpp).
void movingaverage(const float y[], float out[], int n, int k);
void seasonal(const float values[], float seasonalavg[], int n, int k, int years);

// Residual listing (residuals.cpp).
void error(const float values[], const float trendvalues[], const float seasonalavg[], int n,
           int k);

// Console helpers shared by the dialogues. endofinput skips white space and
// tells whether the console input has ended, leaving the console failed so
// that the run ends; dropline clears a failed read and discards the rest of
// its line.
bool endofinput();
void dropline();

#endif

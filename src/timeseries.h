// SPDX-License-Identifier: MIT
// Classical decomposition of a time series into trend, seasonal variation and
// residual. All reals are 32-bit floats; expressions between stored floats are
// evaluated in double and rounded once when stored, and every running sum is
// rounded to a float after each addition.
#ifndef TIMESERIES_H
#define TIMESERIES_H

#include <stdio.h>

#include <iosfwd>

// Capacity of every float array: observations, fitted values, season averages.
constexpr int capacity = 100;

// Loads Data.txt, echoes and lists the observations and runs the menu loop
// on std::cin and std::cout (project.cpp); returns the exit status.
int session();

// Data.txt (datafile.cpp). opendata opens it; load reads the header and the
// observations of the open file into the store, echoing the logarithm of
// each observation, and sets times[i] = start + i / period. When the file
// cannot be used, both write "timeseries: Data.txt:LINE: ..." to standard
// error and return nullptr or false.
FILE* opendata();
bool load(FILE* f, int& period, int& count, int& years, float times[], float values[],
          float seasonalavg[]);

// Reads text, one whole item of Data.txt (at most 128 bytes), as a real: an
// optional sign, then digits with at most one decimal point and at least one
// digit and an optional exponent (e or E, an optional sign and digits),
// rounded to the nearest float (ties to even) by the program's own exact
// conversion, or inf, infinity or nan in any case. False where the text is
// anything else.
bool readnumber(const char text[], float& v);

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

// The console (console.cpp). openconsole attaches standard input and output
// to the streams through their descriptors, so that a failure to read or
// write ends the run with a message and status 1, and formats numbers with
// std::to_chars; imbuenumbers gives another stream that number format alone.
// nansign turns a NaN's sign between its x86-64 spelling and this
// processor's own, so that NaNs print alike on every processor.
void openconsole();
void imbuenumbers(std::ostream& out);
float nansign(float v);

// Makes the console as a new process has it, for another run in the same
// process (the fuzzer's): unread input and the end of input are forgotten.
void resetconsole();

// The console's descriptors, one file per platform (console-posix.cpp,
// console-win32.cpp), chosen by the build. openstandard makes standard
// input, output and error fit for use before Data.txt is opened; readinput
// reads what standard input has, at most size bytes, and returns 0 at its
// end; writeoutput writes all n bytes, a line end as the platform ends a
// line. A failure ends the run through stop: "timeseries: WHAT: reason" on
// standard error, status 1.
void openstandard();
size_t readinput(char buffer[], size_t size);
void writeoutput(const char text[], size_t n);
[[noreturn]] void stop(const char* what, int err);

// Writes f as std::to_chars(text, end, (double)f, std::chars_format::general,
// 6) does, for zeros and magnitudes from 1e-5 up to 1e6, and returns the end
// of the text: at most 12 characters. Returns nullptr for every other value,
// which is then std::to_chars's (console-numbers.cpp).
char* writefloat(char* text, float f);

// Console input under the program's own grammar, the same with every C++
// library. endofinput skips white space and tells whether the input has
// ended, leaving the console failed so that the run ends; dropline clears a
// failed read and discards the rest of its line. readchar takes the next
// character that is not white space (false at the end of input); readint an
// optional sign and digits within the int range, readreal an optional sign,
// digits with at most one decimal point and an exponent after a digit, within
// the float range. On false the characters scanned are gone.
bool endofinput();
void dropline();
bool readchar(char& c);
bool readint(int& v);
bool readreal(float& v);

#endif

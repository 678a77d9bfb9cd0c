// SPDX-License-Identifier: MIT
// Classical decomposition of a time series into trend, seasonal variation and
// residual. All reals are 32-bit floats; expressions between stored floats are
// evaluated in double and rounded once when stored, and every running sum is
// rounded to a float after each addition.
#ifndef TIMESERIES_H
#define TIMESERIES_H

#include <stddef.h>

// Capacity of every float array: observations, fitted values, season averages.
constexpr int capacity = 100;

// Loads Data.txt, echoes and lists the observations and runs the menu loop
// on the console (project.cpp); returns the exit status.
int session();

// Data.txt (datafile.cpp). opendata opens it; load reads the header and the
// observations of the open file into the store, echoing the logarithm of
// each observation, and sets times[i] = start + i / period. When the file
// cannot be used, both write "timeseries: Data.txt:LINE: ..." to standard
// error and return false.
bool opendata();
bool load(int& period, int& count, int& years, float times[], float values[], float seasonalavg[]);

// Reads text, one whole item of Data.txt (at most longestitem bytes), as a
// real: an optional sign, then digits with at most one decimal point and at
// least one digit and an optional exponent (e or E, an optional sign and
// digits), rounded to the nearest float (ties to even) by the program's own
// exact conversion, or inf, infinity or nan in any case. False where the
// text is anything else, a longer one included.
constexpr int longestitem = 128;
bool readnumber(const char text[], float& v);

// The grammar's pieces, for the hints: where the digits from s end, s past
// an optional sign, and where the decimal number that starts at s ends (s
// itself where none starts).
const char* skipdigits(const char* s);
const char* skipsign(const char* s);
const char* decimalend(const char* s);

// The hint that ends the message about item k of Data.txt, which is not
// what its place asks for (datafile-hints.cpp): what the whole item, with no
// NUL byte, certainly is, after a semicolon, or "" (numbers joined by
// semicolons or commas, in quotes, with thousands separators or a decimal
// comma, a title above the header, a no-break or thin space, a byte-order
// mark, a Ctrl-Z). k is its place: 0 to 2 the header's
// integers, 3 its start, then the observations. before is the item before
// it; where that starts on the same line and has one to three digits, a
// comma after three digits may be the thousands of a number split by a
// blank (1 234,5) and gets no hint.
void itemhint(int k, const char item[], const char before[], bool sameline, char out[],
              size_t size);

// Layouts of Data.txt read otherwise than their writer meant, for the
// reader's warnings (datafile-layout.cpp). yearcolumn: the observations are
// a column of years beside the values: two on each line, none on the line
// of the header's start (startline), and the first of each line a whole
// year, the start's on the first line, then the same year (a season of it:
// on at most period lines) or the next. swapped: the header's count and
// years look swapped, where following numbers follow the counted ones, and
// then nothing: together they are the years' number of observations, at
// most the capacity, which fill count years of period observations (more
// than count - 2 of them, as a series that starts within a year spans one
// more).
bool yearcolumn(const float values[], const long long lines[], int count, long long startline,
                float start, int period);
bool swapped(int period, int count, int years, int following);

// The nearest float to digits * 10^exponent10, ties to even, where digits
// are count significant decimal digits (at most 128, the first not 0)
// (decimal.cpp): by one float operation where the digits and the power of
// ten are floats exactly, else by exactfloat, worked out exactly in
// integers.
float nearestfloat(const char digits[], int count, int exponent10);
float exactfloat(const char digits[], int count, int exponent10);

// Fits against coded time X (trendmodels.cpp). Coefficients go to coef,
// fitted values to F.
void linear(const float y[], float F[], const float X[], float coef[], int n);
void quadratic(const float y[], float F[], const float X[], float coef[], int n);
void exponential(const float y[], float F[], const float X[], float coef[], int n);
float calc(const float y[], const float F[], int n);

// Trend analysis and forecast dialogue (trendanalysis.cpp). The models in
// the order that settles a tie: the first at the least SAD is reported, the
// last gives the forecast. code gives the coded time of t, codetime that of
// every time, returning the mean time; fitmodels fits the three models
// against coded time, each into its coefficients (line a, b; parabola a, b,
// c; curve A, B) and fitted values, and their SADs; smallest is the least
// SAD, which a NaN never replaces (a NaN line SAD leaves it NaN); forecast
// is the value at coded time h, from the last model at that SAD, NaN when
// none is.
enum { LINE, PARABOLA, CURVE, MODELS };
float code(float t, float mean);
float codetime(const float times[], float codedtime[], int n);
void fitmodels(const float values[], const float codedtime[], float coef[][3],
               float fitted[][capacity], float sad[], int n);
float smallest(const float sad[]);
float forecast(const float coef[][3], const float sad[], float min, float h);
void trend(const float values[], const float times[], float trendvalues[], int n);

// The times t (floats) whose forecast prints as the text value and, when
// coded is not null, whose coded time prints as the text coded (the
// exponential curve's trace line) (forecasttimes.cpp): from lo[k] to hi[k]
// for each of the k stretches returned, at most two (a parabola's two
// sides), in order; 0 when no time gives them.
int forecasttimes(const float coef[][3], const float sad[], float min, float mean,
                  const char value[], const char coded[], float lo[2], float hi[2]);

// Centred moving averages and seasonal indices (seasonalindex.cpp).
void movingaverage(const float y[], float out[], int n, int k);
void seasonal(const float values[], float seasonalavg[], int n, int k, int years);

// Residual listing (residuals.cpp).
void error(const float values[], const float trendvalues[], const float seasonalavg[], int n,
           int k);

// The console (console.cpp). openconsole makes standard input, output and
// error fit for use (openstandard) before Data.txt is opened. nansign turns
// a NaN's sign between its x86-64 spelling and this processor's own, so
// that NaNs print alike on every processor.
void openconsole();
float nansign(float v);

// Makes the console as a new process has it, for another run in the same
// process (the fuzzer's): unread input and the end of input are forgotten.
void resetconsole();

// Lines of output. say writes one line of standard output: its pieces in
// order (texts, integers in decimal, reals in the general format with six
// significant digits by writefloat), then the line end, the whole line in
// one write; sayerror writes a line of standard error so. A line longer
// than the console's line buffer (4096 bytes) leaves in buffers' worths.
// Every real printed is a float: a double piece does not compile.
enum Stream { standardoutput, standarderror };
void put(Stream s, const char* text);
void put(Stream s, int v);
void put(Stream s, long long v);
void put(Stream s, float v);
void put(Stream s, double v) = delete;
void endline(Stream s);

template <typename... Pieces>
void say(Pieces... pieces) {
  (put(standardoutput, pieces), ...);
  endline(standardoutput);
}

template <typename... Pieces>
void sayerror(Pieces... pieces) {
  (put(standarderror, pieces), ...);
  endline(standarderror);
}

// The console's descriptors, one file per platform (console-posix.cpp,
// console-win32.cpp, console-web.cpp), chosen by the build. openstandard
// makes standard input, output and error fit for use; readinput reads what
// standard input has, at most size bytes, and returns 0 at its end;
// writeoutput and writeerror write all n bytes, a line end as the platform
// ends a line. A failure to read or to write standard output ends the run
// through stop: "timeseries: WHAT: reason" on standard error, status 1; a
// failure to write standard error is not reported anywhere.
void openstandard();
size_t readinput(char buffer[], size_t size);
void writeoutput(const char text[], size_t n);
void writeerror(const char text[], size_t n);
[[noreturn]] void stop(const char* what, int err);

// Data.txt through the same platform files: openfile opens the named file
// for reading, as its bytes; readfile reads what it has now, at most size
// bytes (a pipe or a terminal as its data come, not a buffer's worth), and
// returns how many, 0 at its end, after which the reader reads no more;
// closefile closes it. On failure openfile returns false and readfile -1,
// with errno set.
bool openfile(const char* name);
long readfile(char buffer[], size_t size);
void closefile();

// How many bytes of the open Data.txt are left to read where it is a
// regular file, whose end comes without waiting, or -1 where it is a pipe,
// a terminal or a device, which a read past its data may wait on for ever.
// The page's data is always a file the person chose, whose size the
// program is not told: LLONG_MAX there.
long long fileleft();

// After the message that there is no Data.txt, what the platform tells a
// person who reads it: where the program looked, and how to run it on a
// sample. Nothing where the messages go to a file or a pipe, whose readers
// see them as they always were.
void nodatafile();

// Writes the n bytes of text as the messages show a name or an item that
// came from outside the program (datafile.cpp): printable ASCII as it is, a
// quote and a backslash after a backslash, as in a C string, and every other
// byte as \xNN, so that no control code reaches the terminal; returns the
// end of what it wrote, at most 4 n bytes.
char* escaped(char* out, const char* text, size_t n);

// Writes f as std::to_chars(text, end, (double)f, std::chars_format::general,
// 6) does, for every float: zeros, subnormals, infinities and NaNs ("nan",
// "-nan" by the sign bit) included; returns the end of the text, at most 12
// characters, and writes nothing beyond the first 12 (console-numbers.cpp).
char* writefloat(char* text, float f);

// The console input's buffer: text[next, end) is read and not yet taken;
// ended once standard input has ended (the end of input is final, as with a
// C stream: a terminal is not read again after it); failed once an answer
// met that end, which ends the run.
struct Input {
  char text[4096];
  size_t next, end;
  bool ended, failed;
};
extern Input input;

// Console input under the program's own grammar, read from input.
// endofinput skips white space and tells whether the input has ended,
// leaving the console failed so that the run ends (inputfailed). dropline
// discards the rest of the line of a failed read. readchar takes the next
// character that is not white space (false at the end of input); readint an
// optional sign and digits within the int range, readreal an optional sign,
// digits with at most one decimal point and an exponent after a digit,
// within the float range, with at most ten million digits from the first
// that is not 0 to the point, or zeros from the point to that digit. On
// false the characters scanned are gone.
bool endofinput();
bool inputfailed();
void dropline();
bool readchar(char& c);
bool readint(int& v);
bool readreal(float& v);

#endif

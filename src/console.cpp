// SPDX-License-Identifier: MIT
// The console: lines built in the console's own line buffers and written a
// line at a time through the descriptors, numbers by the program's own
// writer (console-numbers.cpp), and answers read under the program's own
// grammar from the console's input buffer. A transcript is thus the same
// with every C library, and a console that cannot be read or written ends
// the run with a message rather than in silence.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "timeseries.h"

Input input;

void stop(const char* what, int err) {
  sayerror("timeseries: ", what, ": ", strerror(err));
  exit(1);
}

namespace {

// A line being written to standard output or error, and where it goes. A
// line leaves in pieces of the buffer's size where it is longer; the room
// beyond takes a number that starts at the buffer's end.
constexpr size_t linebuffer = 4096;
struct Line {
  char text[linebuffer + 16];
  size_t n;
  void (*write)(const char text[], size_t n);
};

Line outputline = {{}, 0, writeoutput}, errorline = {{}, 0, writeerror};

// The line of a stream, by the stream's number: one load.
Line* const lines[] = {&outputline, &errorline};

// Writes the first piece of a line that has filled the buffer, and keeps the
// rest.
void spill(Line& line) {
  line.n -= linebuffer;
  line.write(line.text, linebuffer);
  memmove(line.text, line.text + linebuffer, line.n);
}

// NaNs that an invalid operation makes (0/0, inf - inf, the logarithm of a
// negative number) have the sign bit set on x86-64 and a clear sign on other
// processors such as aarch64. Taking every NaN's sign relative to this
// processor's own makes a NaN print alike everywhere.
bool invalidnan() {
  volatile float zero = 0;
  return !signbit(zero / zero);
}
const bool nanflipped = invalidnan();

}  // namespace

// A text is copied whole where it fits, else in the pieces that fill the
// buffer, each full buffer written as it fills.
void put(Stream s, const char* text) {
  Line& line = *lines[s];
  size_t n = strlen(text);
  while (line.n + n > linebuffer) {
    size_t room = linebuffer - line.n;
    memcpy(line.text + line.n, text, room);
    line.n = linebuffer;
    text += room;
    n -= room;
    spill(line);
  }
  memcpy(line.text + line.n, text, n);
  line.n += n;
}

void put(Stream s, int v) { put(s, (long long)v); }

void put(Stream s, long long v) {
  char text[24], *p = text + sizeof text;
  *--p = '\0';
  unsigned long long magnitude = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
  do {
    *--p = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (v < 0)
    *--p = '-';
  put(s, p);
}

void put(Stream s, float v) {
  Line& line = *lines[s];
  line.n = writefloat(line.text + line.n, nansign(v)) - line.text;
  if (line.n > linebuffer)
    spill(line);
}

// The line, emptied first: a failed write ends the run. Where the text has
// filled the buffer, the buffer leaves first and the line end alone after.
void endline(Stream s) {
  Line& line = *lines[s];
  size_t n = line.n;
  line.n = 0;
  if (n == linebuffer) {
    line.write(line.text, linebuffer);
    n = 0;
  }
  line.text[n] = '\n';
  line.write(line.text, n + 1);
}

void openconsole() { openstandard(); }

void resetconsole() {
  input.next = input.end = 0;
  input.ended = input.failed = false;
}

float nansign(float v) { return nanflipped && isnan(v) ? -v : v; }

namespace {

// The next character of the console input without taking it, or EOF.
int peek() {
  if (input.next == input.end && !input.ended) {
    input.next = input.end = 0;
    input.end = readinput(input.text, sizeof input.text);
    input.ended = input.end == 0;
  }
  return input.next < input.end ? (unsigned char)input.text[input.next] : EOF;
}

int take() {
  int c = peek();
  if (c != EOF)
    input.next++;
  return c;
}

bool blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(int c) { return c >= '0' && c <= '9'; }

// Significant digits of a typed real that its conversion is given (it takes
// at most 128). No halfway point between two floats has more than 112
// significant digits, so any digits beyond these can stand as one non-zero
// digit when they are not all zeros, without moving the value across one.
constexpr int kept = 120;

// The digits' position, a digit or a leading zero at a time, is counted up
// to `farthest` either way: a real typed with more digits than that before
// its point, or more zeros after it, is refused, since its value is then
// not known. The exponent saturates at `beyond`, far past that plus any
// float's range, so that a saturated one still gives 0 or infinity against
// any position counted; so does their sum.
constexpr long long farthest = 10000000, beyond = 1000000000;

long long saturated(long long v) { return v > beyond ? beyond : v < -beyond ? -beyond : v; }

// A typed real as its significant digits, the first not 0: the value is
// 0.DIGITS * 10^scale, with the sign.
struct Decimal {
  char digits[kept + 1];
  int count;
  long long scale;
  bool negative;
};

// Takes the characters of a real, the longest run of an optional sign,
// digits with at most one decimal point, then, after a digit, an exponent e
// or E with an optional sign and digits, complete or not. Keeps at most
// kept + 1 digits of its value in d, and returns whether the run is a
// complete number whose digits' position was counted.
bool realdigits(Decimal& d) {
  d.count = 0;
  d.negative = false;
  if (peek() == '+' || peek() == '-')
    d.negative = take() == '-';
  bool point = false, mantissa = false, dropped = false, far = false;
  long long position = 0;  // the value is 0.DIGITS * 10^position
  int c;
  for (c = peek(); digit(c) || (c == '.' && !point); c = peek()) {
    take();
    if (c == '.') {
      point = true;
      continue;
    }
    mantissa = true;
    bool leading = d.count == 0 && c == '0';
    int step = leading ? -point : !point;  // a leading zero after the point, a digit before it
    if (step != 0 && (position == farthest || position == -farthest))
      far = true;
    else
      position += step;
    if (leading)
      continue;
    if (d.count < kept)
      d.digits[d.count++] = (char)c;
    else
      dropped = dropped || c != '0';
  }
  if (dropped)
    d.digits[d.count++] = '1';
  if (!mantissa)
    return false;
  long long exponent = 0;
  if (c == 'e' || c == 'E') {
    take();
    bool negative = peek() == '-';
    if (peek() == '+' || peek() == '-')
      take();
    if (!digit(peek()))
      return false;
    while (digit(peek()))
      exponent = saturated(exponent * 10 + (take() - '0'));
    exponent = negative ? -exponent : exponent;
  }
  d.scale = saturated(position + exponent);
  return !far;
}

}  // namespace

bool endofinput() {
  while (blank(peek()))
    take();
  if (peek() == EOF) {
    input.failed = true;
    return true;
  }
  return false;
}

bool inputfailed() { return input.failed; }

void dropline() {
  for (int c = take(); c != '\n' && c != EOF; c = take()) {
  }
}

bool readchar(char& c) {
  if (endofinput())
    return false;
  c = (char)take();
  return true;
}

bool readint(int& v) {
  bool negative = peek() == '-';
  if (peek() == '+' || peek() == '-')
    take();
  if (!digit(peek()))
    return false;
  long long magnitude = 0;  // saturates well above the int range
  while (digit(peek())) {
    magnitude = magnitude * 10 + (take() - '0');
    if (magnitude > 1LL << 40)
      magnitude = 1LL << 40;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value < INT_MIN || value > INT_MAX)
    return false;
  v = (int)value;
  return true;
}

// The nearest float by the same exact conversion as Data.txt's numbers, so
// that a typed time rounds alike with every C library.
bool readreal(float& v) {
  Decimal d;
  if (!realdigits(d))
    return false;
  float magnitude = d.count > 0 ? nearestfloat(d.digits, d.count, (int)(d.scale - d.count)) : 0;
  if (isinf(magnitude))
    return false;
  v = d.negative ? -magnitude : magnitude;
  return true;
}

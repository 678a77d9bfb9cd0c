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

Line lines[] = {{{}, 0, writeoutput}, {{}, 0, writeerror}};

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

void put(Stream s, const char* text) {
  Line& line = lines[s];
  for (; *text; text++) {
    if (line.n >= linebuffer)
      spill(line);
    line.text[line.n++] = *text;
  }
}

void put(Stream s, int v) {
  char text[16], *p = text + sizeof text;
  *--p = '\0';
  unsigned magnitude = v < 0 ? 0u - (unsigned)v : (unsigned)v;
  do {
    *--p = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (v < 0)
    *--p = '-';
  put(s, p);
}

void put(Stream s, float v) {
  Line& line = lines[s];
  line.n = writefloat(line.text + line.n, nansign(v)) - line.text;
  if (line.n > linebuffer)
    spill(line);
}

// The line, emptied first: a failed write ends the run.
void endline(Stream s) {
  Line& line = lines[s];
  line.text[line.n++] = '\n';
  if (line.n > linebuffer)
    spill(line);
  size_t n = line.n;
  line.n = 0;
  line.write(line.text, n);
}

void openconsole() { openstandard(); }

void resetconsole() {
  input.next = input.end = 0;
  input.ended = input.failed = false;
}

float nansign(float v) { return isnan(v) && nanflipped ? -v : v; }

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

// The exponents, saturated far beyond the float range in either direction.
constexpr long long huge = 1000000;

long long saturated(long long v) { return v > huge ? huge : v < -huge ? -huge : v; }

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
// complete number.
bool realdigits(Decimal& d) {
  d.count = 0;
  d.negative = false;
  if (peek() == '+' || peek() == '-')
    d.negative = take() == '-';
  bool point = false, mantissa = false, dropped = false;
  long long position = 0;  // the value is 0.DIGITS * 10^position (at most a digit a byte typed)
  int c;
  for (c = peek(); digit(c) || (c == '.' && !point); c = peek()) {
    take();
    if (c == '.') {
      point = true;
      continue;
    }
    mantissa = true;
    if (d.count == 0 && c == '0') {  // a leading zero
      position -= point;
      continue;
    }
    position += !point;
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
  return true;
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

// SPDX-License-Identifier: MIT
// The console: answers read under the program's own grammar, numbers written
// by the program's own writer (console-numbers.cpp) or std::to_chars, and
// standard input and output used through their descriptors. A transcript is thus the same
// with every C++ library, and a console that cannot be read or written ends
// the run with a message rather than in silence.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <limits>
#include <locale>
#include <string>

#include "timeseries.h"

void stop(const char* what, int err) {
  std::cerr << "timeseries: " << what << ": " << strerror(err) << std::endl;
  exit(1);
}

namespace {

// Standard output. Every line end flushes, so each line leaves in one
// write; the first write that fails ends the run.
class Output : public std::streambuf {
 public:
  Output() { setp(buffer, buffer + sizeof buffer); }

 protected:
  int overflow(int c) override {
    sync();
    if (c != traits_type::eof()) {
      *pptr() = (char)c;
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    const char* p = pbase();
    const char* end = pptr();
    setp(buffer, buffer + sizeof buffer);  // a failure must not be written again at exit
    writeoutput(p, end - p);
    return 0;
  }

 private:
  char buffer[4096];
};

// Standard input. The end of input is final, as with a C stream: a terminal
// is not read again after it.
class Input : public std::streambuf {
 public:
  // Forgets the unread bytes and the end of input, as a new process would.
  void reset() {
    setg(buffer, buffer, buffer);
    ended = false;
  }

 protected:
  int underflow() override {
    if (ended)
      return traits_type::eof();
    size_t k = readinput(buffer, sizeof buffer);
    if (k == 0) {
      ended = true;
      return traits_type::eof();
    }
    setg(buffer, buffer, buffer + k);
    return traits_type::to_int_type(buffer[0]);
  }

 private:
  char buffer[4096];
  bool ended = false;
};

// Both attached to the standard streams for the run, and detached again when
// the program ends, before the streams' own last flush.
struct Console {
  Input input;
  Output output;
  std::streambuf* savedin = nullptr;
  std::streambuf* savedout = nullptr;
  ~Console() {
    if (savedout)
      std::cout.rdbuf(savedout);
    if (savedin)
      std::cin.rdbuf(savedin);
  }
} console;

// NaNs that an invalid operation makes (0/0, inf - inf, the logarithm of a
// negative number) have the sign bit set on x86-64 and a clear sign on other
// processors such as aarch64. Taking every NaN's sign relative to this
// processor's own makes a NaN print alike everywhere.
bool nanflipped() {
  static const bool flipped = [] {
    volatile float zero = 0;
    return !signbit(zero / zero);
  }();
  return flipped;
}

// A real in the general format with six significant digits. LLVM's C++
// library for WebAssembly has no std::to_chars for reals; there snprintf's
// "%g" writes the same characters for every finite value.
char* general(char* text, size_t size, double v) {
#ifdef __EMSCRIPTEN__
  return text + snprintf(text, size, "%g", v);
#else
  return std::to_chars(text, text + size, v, std::chars_format::general, 6).ptr;
#endif
}

// Reals in the general format with six significant digits and integers in
// decimal: a float of the common range by writefloat, every other real by
// general, every integer by std::to_chars; infinities and NaNs are spelled
// here.
class Numbers : public std::num_put<char> {
 protected:
  iter_type do_put(iter_type out, std::ios_base& io, char fill, double v) const override {
    if (!plain(io))
      return std::num_put<char>::do_put(out, io, fill, v);
    char text[32];
    const char* end = text;
    if (isnan(v))
      end = spell(text, (signbit(v) != nanflipped()) ? "-nan" : "nan");
    else if (isinf(v))
      end = spell(text, v < 0 ? "-inf" : "inf");
    else if (char* digits = (double)(float)v == v ? writefloat(text, (float)v) : nullptr)
      end = digits;
    else
      end = general(text, sizeof text, v);
    return copy(text, end, out);
  }

  iter_type do_put(iter_type out, std::ios_base& io, char fill, long v) const override {
    if (!plain(io))
      return std::num_put<char>::do_put(out, io, fill, v);
    char text[24];
    return copy(text, std::to_chars(text, text + sizeof text, v).ptr, out);
  }

 private:
  // The stream's defaults, which the program never changes.
  static bool plain(const std::ios_base& io) {
    return io.flags() == (std::ios_base::skipws | std::ios_base::dec) && io.precision() == 6 &&
           io.width() == 0;
  }
  static char* spell(char* text, const char* word) {
    size_t n = strlen(word);
    memcpy(text, word, n);
    return text + n;
  }
  // In one piece: the C++ library copies into a stream buffer's iterator
  // through the buffer's sputn where it can.
  static iter_type copy(const char* first, const char* last, iter_type out) {
    return std::copy(first, last, out);
  }
};

// The console input is read character by character from std::cin's buffer;
// the stream's failed state marks the end of input, which ends the run.
int peek() { return std::cin.rdbuf()->sgetc(); }
int take() { return std::cin.rdbuf()->sbumpc(); }
bool blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(int c) { return c >= '0' && c <= '9'; }

// The characters of a real: an optional sign, digits with at most one
// decimal point, then, after a digit, an exponent e or E with an optional
// sign and digits. The longest such run is taken, complete or not.
std::string realtext() {
  std::string text;
  if (peek() == '+' || peek() == '-')
    text += (char)take();
  bool point = false, digits = false, exponent = false;
  for (int c = peek();; c = peek()) {
    if (digit(c)) {
      digits = true;
    } else if (c == '.' && !point && !exponent) {
      point = true;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      text += (char)take();
      if (peek() != '+' && peek() != '-')
        continue;
    } else {
      break;
    }
    text += (char)take();
  }
  return text;
}

}  // namespace

void openconsole() {
  openstandard();
  console.savedin = std::cin.rdbuf(&console.input);
  console.savedout = std::cout.rdbuf(&console.output);
  imbuenumbers(std::cout);
}

void resetconsole() {
  std::cout.flush();
  console.input.reset();
  std::cin.clear();
}

void imbuenumbers(std::ostream& out) { out.imbue(std::locale(out.getloc(), new Numbers)); }

float nansign(float v) { return isnan(v) && nanflipped() ? -v : v; }

bool endofinput() {
  while (blank(peek()))
    take();
  if (peek() == std::char_traits<char>::eof()) {
    std::cin.setstate(std::ios::failbit);
    return true;
  }
  return false;
}

void dropline() {
  std::cin.clear();
  for (int c = take(); c != '\n' && c != std::char_traits<char>::eof(); c = take()) {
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
  while (digit(peek()))
    magnitude = std::min(magnitude * 10 + (take() - '0'), 1LL << 40);
  long long value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return false;
  v = (int)value;
  return true;
}

bool readreal(float& v) {
  std::string text = realtext();
  char* end;
  float value = strtof(text.c_str(), &end);
  if (text.empty() || *end != '\0' || isinf(value))
    return false;
  v = value;
  return true;
}

// SPDX-License-Identifier: MIT
// The console's own grammar for answers and its number output, which must be
// the same with every C++ library and on every processor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <charconv>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "timeseries.h"

namespace {

// Puts text on the console input for one test.
class Typed {
 public:
  explicit Typed(const std::string& text) : buffer_(text), saved_(std::cin.rdbuf(&buffer_)) {
    std::cin.clear();
  }
  ~Typed() {
    std::cin.rdbuf(saved_);
    std::cin.clear();
  }
  std::string rest() {
    std::string s;
    for (int c = buffer_.sbumpc(); c != EOF; c = buffer_.sbumpc())
      s += (char)c;
    return s;
  }

 private:
  std::stringbuf buffer_;
  std::streambuf* saved_;
};

uint32_t bits(float v) {
  uint32_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

struct Real {
  const char* typed;
  bool number;
  float value;
  const char* rest;  // what stays for the next prompt
};

// The forecast time as scripts type it; infinities, NaNs and hexadecimal are
// not numbers, a value beyond the float range is none either, and an
// underflow is read as the nearest float.
const Real reals[] = {
    {"2020", true, 2020, ""},
    {"2020abc", true, 2020, "abc"},
    {"1e5x", true, 1e5f, "x"},
    {"1E+2x", true, 100, "x"},
    {"-1.5e-3\n", true, -1.5e-3f, "\n"},
    {"+.5", true, 0.5f, ""},
    {"5.", true, 5, ""},
    {"1.2.3", true, 1.2f, ".3"},
    {"1e5.5", true, 1e5f, ".5"},
    {"1e5e3", true, 1e5f, "e3"},
    {"0x1p3", true, 0, "x1p3"},
    {"0x10", true, 0, "x10"},
    {"1e-50", true, 0, ""},
    {"1e-40", true, 1e-40f, ""},
    {"340282346638528859811704183484516925440", true, std::numeric_limits<float>::max(), ""},
    {"340282356779733661637539395458142568448", false, 0, ""},  // rounds to infinity
    {"1e39", false, 0, ""},
    {"-1e39", false, 0, ""},
    {"inf", false, 0, "inf"},
    {"-inf", false, 0, "inf"},
    {"nan", false, 0, "nan"},
    {"NAN", false, 0, "NAN"},
    {"1e", false, 0, ""},
    {"1e+x", false, 0, "x"},
    {"-", false, 0, ""},
    {".", false, 0, ""},
    {"e5", false, 0, "e5"},
    {"", false, 0, ""},
};

TEST(Console, RealsFollowTheProgramsGrammar) {
  for (const Real& r : reals) {
    Typed typed(r.typed);
    float v = -7;
    EXPECT_EQ(readreal(v), r.number) << r.typed;
    EXPECT_EQ(bits(v), bits(r.number ? r.value : -7)) << r.typed;
    EXPECT_EQ(typed.rest(), r.rest) << r.typed;
  }
}

struct Integer {
  const char* typed;
  bool number;
  int value;
  const char* rest;
};

const Integer integers[] = {
    {"3", true, 3, ""},
    {"+1", true, 1, ""},
    {"007", true, 7, ""},
    {"-0", true, 0, ""},
    {"2x", true, 2, "x"},
    {"1.5", true, 1, ".5"},
    {"0x10", true, 0, "x10"},
    {"2147483647 y", true, 2147483647, " y"},
    {"-2147483648", true, -2147483647 - 1, ""},
    {"2147483648 y", false, 0, " y"},
    {"-2147483649", false, 0, ""},
    {"99999999999999999999999", false, 0, ""},
    {"- 3", false, 0, " 3"},
    {"abc", false, 0, "abc"},
};

TEST(Console, MenuChoicesAreIntegersInRange) {
  for (const Integer& r : integers) {
    Typed typed(r.typed);
    int v = -7;
    EXPECT_EQ(readint(v), r.number) << r.typed;
    EXPECT_EQ(v, r.number ? r.value : -7) << r.typed;
    EXPECT_EQ(typed.rest(), r.rest) << r.typed;
  }
}

TEST(Console, AnswersSkipEveryKindOfWhiteSpace) {
  Typed typed(" \t\v\f\r\nyes");
  char c = 0;
  EXPECT_TRUE(readchar(c));
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(typed.rest(), "es");
}

TEST(Console, EndOfInputFailsTheConsole) {
  Typed typed(" \n\t");
  char c = 'q';
  EXPECT_FALSE(readchar(c));
  EXPECT_EQ(c, 'q');
  EXPECT_TRUE(std::cin.fail());
}

TEST(Console, DroplineDiscardsTheRestOfTheLine) {
  Typed typed("soon 2\n3\n");
  float t;
  EXPECT_FALSE(readreal(t));
  dropline();
  EXPECT_FALSE(std::cin.fail());
  EXPECT_EQ(typed.rest(), "3\n");
}

std::string printed(float v) {
  std::ostringstream out;
  imbuenumbers(out);
  out << v;
  return out.str();
}

TEST(Console, NumbersInTheGeneralFormat) {
  const struct {
    float v;
    const char* text;
  } table[] = {
      {12, "12"},
      {2.5f, "2.5"},
      {-0.0f, "-0"},
      {1234567, "1.23457e+06"},
      {999999.5f, "1e+06"},
      {0.000123456f, "0.000123456"},
      {0.0000123456f, "1.23456e-05"},
      {1e-45f, "1.4013e-45"},
      {3.4e38f, "3.4e+38"},
      {HUGE_VALF, "inf"},
      {-HUGE_VALF, "-inf"},
  };
  for (const auto& row : table)
    EXPECT_EQ(printed(row.v), row.text);
}

float floatof(uint32_t b) {
  float v;
  memcpy(&v, &b, sizeof v);
  return v;
}

// writefloat gives std::to_chars's text for f, or declines where f lies
// outside zeros and [1e-5, 1e6). Returns whether it took f.
bool writesasto_chars(float f) {
  char ours[32], theirs[32];
  char* end = writefloat(ours, f);
  double a = fabs((double)f);
  bool inrange = a == 0 || (a >= 1e-5 && a < 1e6);
  EXPECT_EQ(end != nullptr, inrange) << std::hexfloat << f;
  if (!end)
    return false;
  char* theirend =
      std::to_chars(theirs, theirs + sizeof theirs, (double)f, std::chars_format::general, 6).ptr;
  EXPECT_EQ(std::string(ours, end), std::string(theirs, theirend)) << std::hexfloat << f;
  return true;
}

// The float and its neighbours, k steps either way, of both signs.
void aroundfloat(float f, int k) {
  for (int i = -k; i <= k; i++) {
    float g = floatof(bits(f) + i);
    writesasto_chars(g);
    writesasto_chars(-g);
  }
}

// Where rounding to six digits is hardest: the powers of ten, the values that
// round up into the next decade, the edges of the range, and every exact tie.
TEST(WriteFloat, HardCasesAsToChars) {
  for (double p = 1e-6; p <= 1e7; p *= 10)
    aroundfloat((float)p, 3);
  for (float f : {999999.5f, 9.999995e-05f, 99999.95f, 9.999995f, 0.9999995f, 1e-5f, 1e6f,
                  std::nextafter(1e6f, 0.0f), 1.17549435e-38f})
    aroundfloat(f, 3);
  EXPECT_FALSE(writesasto_chars(std::nextafter(1e-5f, 0.0f)));
  EXPECT_TRUE(writesasto_chars(std::nextafter(1e-5f, 1.0f)));
  EXPECT_FALSE(writesasto_chars(1e6f));
  EXPECT_TRUE(writesasto_chars(std::nextafter(1e6f, 0.0f)));
  EXPECT_TRUE(writesasto_chars(0.0f));
  EXPECT_TRUE(writesasto_chars(-0.0f));
  // N + 1/2 at the sixth digit is a float only from 1e5 on: ties go to even.
  for (float tie = 100000.5f; tie < 1e6f; tie += 1)
    writesasto_chars(tie);
}

TEST(WriteFloat, SeededSampleAsToChars) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<uint32_t> pick(bits(1e-5f) - 2, bits(1e6f) + 2);
  for (int i = 0; i < 2000000; i++)
    writesasto_chars(floatof(pick(random) | (random() & 1u) << 31));
}

// A NaN from an invalid operation prints "-nan" on every processor, as it
// does on x86-64; one of the other sign prints "nan".
TEST(Console, NaNsPrintAlikeEverywhere) {
  volatile float zero = 0;
  float invalid = zero / zero;
  EXPECT_EQ(printed(invalid), "-nan");
  EXPECT_EQ(printed(-invalid), "nan");
  EXPECT_EQ(printed(nansign(std::numeric_limits<float>::quiet_NaN())), "nan");
  EXPECT_EQ(printed(nansign(-std::numeric_limits<float>::quiet_NaN())), "-nan");
}

TEST(Console, IntegersAndOtherFormats) {
  std::ostringstream out;
  imbuenumbers(out);
  out << 12 << ' ' << -5 << ' ' << std::fixed << std::setprecision(2) << 2.5f << ' ' << std::setw(4)
      << 7;
  EXPECT_EQ(out.str(), "12 -5 2.50    7");
}

// A line longer than the console's buffer leaves whole, in order, with the
// platform's line ends: CR LF on Windows.
#ifdef _WIN32
const char lineend[] = "\r\n";
#else
const char lineend[] = "\n";
#endif

TEST(ConsoleDeathTest, LongLinesAreWrittenWhole) {
  std::string path = testing::TempDir() + "timeseries-long-line";
  std::string line;
  for (int i = 0; i < 10000; i++)
    line += (char)('a' + i % 23);
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        openconsole();
        std::cout << line << 2.5f << std::endl << "end" << std::endl;
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), line + "2.5" + lineend + "end" + lineend);
  unlink(path.c_str());
}

#ifndef _WIN32
// With standard output closed and no descriptor left to open /dev/null on,
// the run stops before it could open Data.txt in its place.
void withoutdescriptors() {
  close(1);
  struct rlimit one = {1, 1};
  setrlimit(RLIMIT_NOFILE, &one);
  openconsole();
  exit(0);
}

TEST(ConsoleDeathTest, NoDescriptorForAClosedOutput) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers' runtime needs a descriptor of its own to report";
#endif
#endif
  EXPECT_EXIT(withoutdescriptors(), testing::ExitedWithCode(1),
              "^timeseries: /dev/null: Too many open files\n$");
}
#endif

}  // namespace

// SPDX-License-Identifier: MIT
// The console's own grammar for answers and its number output, which must be
// the same with every C++ library and on every processor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#endif

#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "timeseries.h"

namespace {

// A scratch name of this suite's process alone, since suites of other builds
// may run at the same time; the same in a death test's child, which on
// Windows is a process of its own started anew, and so takes the parent's
// number from the environment it inherits.
std::string scratch(const char* stem) {
  const char* id = getenv("TIMESERIES_TEST_PROCESS");
  std::string number = id ? id : std::to_string(getpid());
  if (!id) {
#ifdef _WIN32
    _putenv_s("TIMESERIES_TEST_PROCESS", number.c_str());
#else
    setenv("TIMESERIES_TEST_PROCESS", number.c_str(), 1);
#endif
  }
  return testing::TempDir() + stem + number;
}

// Puts text on the console input for one test, as the whole input: its end
// follows.
class Typed {
 public:
  explicit Typed(const std::string& text) {
    resetconsole();
    EXPECT_LE(text.size(), sizeof input.text);
    memcpy(input.text, text.data(), text.size());
    input.end = text.size();
    input.ended = true;
  }
  ~Typed() { resetconsole(); }
  std::string rest() { return std::string(input.text + input.next, input.text + input.end); }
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
    {"-0", true, -0.0f, ""},
    {"0e99999999999999999999", true, 0, ""},
    {"1e99999999999999999999 x", false, 0, " x"},
    {"1e-99999999999999999999", true, 0, ""},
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

// Long typed reals: their value, not their length, decides. Halfway between
// 1 and the next float, 1 + 2^-24, is a tie that goes to the even 1, and any
// non-zero digit after it, however far, rounds up; the same at the largest
// float, where the tie goes to infinity.
TEST(Console, LongRealsReadByTheirValue) {
  const std::string zeros(300, '0'), nines(300, '9'), half = "1.000000059604644775390625";
  const std::string top = "340282356779733661637539395458142568448";  // FLT_MAX + half its ulp
  const float above = std::nextafter(1.0f, 2.0f), largest = std::numeric_limits<float>::max();
  const struct {
    std::string typed;
    bool number;
    float value;
  } table[] = {
      {half, true, 1},
      {half + zeros, true, 1},
      {half + zeros + "1", true, above},
      {half + zeros + "1e0", true, above},
      {"-" + half + zeros + "1", true, -above},
      {zeros + "2.5", true, 2.5f},
      {"0." + zeros + "25e301", true, 2.5f},
      {"25" + zeros + "e-301", true, 2.5f},
      {"1" + zeros + zeros + zeros + "e-900", true, 1},
      {top + zeros + "e-300", false, 0},
      {top.substr(0, top.size() - 1) + "7" + nines + "e-300", true, largest},
      {"0." + zeros + zeros + "1e556", true, 1e-45f},
      // 3 * 2^-150, the tie between the two smallest subnormals, goes to the
      // even one, 2^-148; not every C library's strtof takes it there.
      {"2.10194769648722560638559437493487419692039291281477365763560242583468662402879090222995728"
       "2543182373046875e-45",
       true, 2 * std::numeric_limits<float>::denorm_min()},
  };
  for (const auto& row : table) {
    Typed typed(row.typed + " x");
    float v = -7;
    EXPECT_EQ(readreal(v), row.number) << row.typed;
    EXPECT_EQ(bits(v), bits(row.number ? row.value : -7)) << row.typed;
    EXPECT_EQ(typed.rest(), " x") << row.typed;
  }
}

// Puts text on standard input, as a file, for one test: the whole input,
// however long, read by the console in its buffer's worths.
class OnStandardInput {
 public:
  explicit OnStandardInput(const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
#ifdef O_BINARY
    int fd = open(path.c_str(), O_RDONLY | O_BINARY);
#else
    int fd = open(path.c_str(), O_RDONLY);
#endif
    saved = dup(0);
    dup2(fd, 0);
    close(fd);
    resetconsole();
  }
  ~OnStandardInput() {
    dup2(saved, 0);
    close(saved);
    resetconsole();
    unlink(path.c_str());
  }

 private:
  std::string path = scratch("timeseries-long-real-");
  int saved;
};

// Reals of a million digits and more: their value decides, as far as the
// digits' position is counted, ten million either way (a digit before the
// point or a leading zero after it): 0.1 written with a million zeros more
// and an exponent a million more is 1, not 0.1. One more digit or zero than
// that is refused, and so is a value beyond the float range, an exponent
// saturated included. Checked against the C library's strtof, which reads
// them exactly where it is glibc's.
TEST(Console, RealsOfMillionsOfDigits) {
  const std::string million(1000000, '0'), half = "1.000000059604644775390625";
  const std::string farthest(10000000, '0');  // zeros, as many as are counted
  const float above = std::nextafter(1.0f, 2.0f), largest = std::numeric_limits<float>::max();
  const struct {
    std::string typed;
    bool number;
    float value;
  } table[] = {
      {"0." + million + "1e1000001", true, 1},
      {"0." + million.substr(1) + "1e1000000", true, 1},
      {"0." + million + million + "15e2000001", true, 1.5f},
      {"0." + million + "25e+1000001", true, 2.5f},
      {"-0." + million + "34028235e1000039", true, -largest},
      {"1" + million + "e-1000000", true, 1},
      {"1" + million + "e-999999", true, 10},
      {"12345" + million + ".5e-1000004", true, 1.2345f},
      {"0." + million + "1", true, 0},
      {"1" + million + "e-99999999999999999999", true, 0},
      {half + million, true, 1},
      {half + million + "1", true, above},
      {"1" + million, false, 0},
      {"0." + million + "1e99999999999999999999", false, 0},
      {"0." + farthest + "1e10000001", true, 1},
      {"0." + farthest + "01e10000002", false, 0},
      {"1" + farthest.substr(1) + "e-9999999", true, 1},
      {"1" + farthest + "e-10000000", false, 0},
      {"1" + farthest.substr(1) + ".5e-9999999", true, 1},
  };
  for (const auto& row : table) {
    std::string shown = row.typed.substr(0, 30) + "... of " + std::to_string(row.typed.size());
#ifndef _WIN32
    if (row.number) {
      EXPECT_EQ(bits(strtof(row.typed.c_str(), nullptr)), bits(row.value)) << shown;
    }
#endif
    OnStandardInput typed(row.typed + " x");
    float v = -7;
    char rest = 0;
    EXPECT_EQ(readreal(v), row.number) << shown;
    EXPECT_EQ(bits(v), bits(row.number ? row.value : -7)) << shown;
    EXPECT_TRUE(readchar(rest) && rest == 'x') << shown;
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
  EXPECT_TRUE(inputfailed());
}

TEST(Console, DroplineDiscardsTheRestOfTheLine) {
  Typed typed("soon 2\n3\n");
  float t;
  EXPECT_FALSE(readreal(t));
  dropline();
  EXPECT_FALSE(inputfailed());
  EXPECT_EQ(typed.rest(), "3\n");
}

// A real as the console prints it.
std::string printed(float v) {
  char text[32];
  return std::string(text, writefloat(text, nansign(v)));
}

TEST(Console, NumbersInTheGeneralFormat) {
  const struct {
    float v;
    const char* text;
  } table[] = {
      {12, "12"},
      {2.5f, "2.5"},
      {-0.0f, "-0"},
      {100000, "100000"},
      {1234567, "1.23457e+06"},
      {999999.5f, "1e+06"},
      {0.000123456f, "0.000123456"},
      {0.0000123456f, "1.23456e-05"},
      {1e-45f, "1.4013e-45"},
      {1.17549435e-38f, "1.17549e-38"},
      {3.4e38f, "3.4e+38"},
      {std::numeric_limits<float>::max(), "3.40282e+38"},
      {-1e38f, "-1e+38"},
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

// writefloat gives std::to_chars's text for f, at most 12 characters, and
// writes nothing beyond the first 12; a NaN is "nan" or "-nan" by its sign,
// which LLVM's library spells otherwise.
void writesasto_chars(float f) {
  char ours[32], theirs[32];
  memset(ours, '#', sizeof ours - 1);
  ours[sizeof ours - 1] = 0;
  char* end = writefloat(ours, f);
  ASSERT_NE(end, nullptr) << std::hexfloat << f;
  EXPECT_LE(end - ours, 12) << std::hexfloat << f;
  EXPECT_EQ(strspn(ours + 12, "#"), sizeof ours - 1 - 12) << std::hexfloat << f;
  std::string want = std::signbit(f) ? "-nan" : "nan";
  if (!std::isnan(f))
    want = std::string(theirs, std::to_chars(theirs, theirs + sizeof theirs, (double)f,
                                             std::chars_format::general, 6)
                                   .ptr);
  EXPECT_EQ(std::string(ours, end), want) << std::hexfloat << f;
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
// round up into the next decade, where 64 bits give way to limbs, the
// subnormals, the largest floats.
TEST(WriteFloat, HardCasesAsToChars) {
  for (int k = -45; k <= 38; k++)
    aroundfloat(strtof(("1e" + std::to_string(k)).c_str(), nullptr), 3);
  for (float f : {999999.5f, 9.999995e-05f, 99999.95f, 9.999995f, 0.9999995f, 9.999995e-12f, 1e-11f,
                  9.999995e37f, 9.999995e-39f, 3.40282e38f, 3.402815e38f})
    aroundfloat(f, 3);
  const float largest = std::numeric_limits<float>::max();
  const float normal = std::numeric_limits<float>::min();
  for (float f : {largest, normal, std::numeric_limits<float>::denorm_min(), normal / 2})
    aroundfloat(f, 40);
  aroundfloat(floatof(0x00100000), 40);  // subnormals of every length
  aroundfloat(floatof(0x00000400), 40);
  for (uint32_t b = 0; b < 0x4000; b++)  // the smallest subnormals, of few digits
    writesasto_chars(floatof(b));
  for (int i = 0; i < 5; i++)  // infinities and NaNs, both signs
    for (uint32_t b : {0x7f800000u, 0x7f800001u, 0x7fc00000u, 0x7fffffffu})
      writesasto_chars(floatof(b | (uint32_t)(i & 1) << 31));
  writesasto_chars(0.0f);
  writesasto_chars(-0.0f);
}

// Every float that lies exactly halfway between two six-digit values, in
// every decade that has them: (N + 1/2) * 10^(d-5) for d from -4 (where
// 2N + 1 must be a multiple of 5^9) to 7 (where above 2^24 only the even
// integers are floats): 2,260,546 floats. Each goes to the even N.
TEST(WriteFloat, EveryTieAsToChars) {
  for (int d = -4; d <= 7; d++) {
    long long fives = 1;
    for (int i = d; i < 5; i++)
      fives *= 5;
    for (long long odd = 200001; odd < 2000000; odd += 2) {
      double tie;  // exact in double
      if (d >= 6) {
        tie = (double)odd * 5 * (d == 6 ? 1 : 10);
      } else {
        if (odd % fives != 0)
          continue;
        tie = std::ldexp((double)(odd / fives), d - 6);
      }
      if ((double)(float)tie != tie)
        continue;
      writesasto_chars((float)tie);
    }
  }
}

TEST(WriteFloat, SeededSampleAsToChars) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<uint32_t> common(bits(1e-5f) - 2, bits(1e6f) + 2);
  for (int i = 0; i < 2000000; i++)
    writesasto_chars(floatof(common(random) | (random() & 1u) << 31));
  for (int i = 0; i < 2000000; i++)  // every kind of float
    writesasto_chars(floatof((uint32_t)random()));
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

// What is left of Data.txt, which the look past its last observation goes
// by: a regular file tells its unread bytes as it is read, a device none
// (-1), though it can seek and has a size of 0, since it may be read for
// ever.
TEST(Console, FileLeftOnlyInARegularFile) {
  std::string path = testing::TempDir() + "timeseries-file-left";
  std::ofstream(path, std::ios::binary) << "1 2 2 2000\n5\n6\n";
  ASSERT_TRUE(openfile(path.c_str()));
  EXPECT_EQ(fileleft(), 15);
  char buffer[5];
  EXPECT_EQ(readfile(buffer, sizeof buffer), 5);
  EXPECT_EQ(fileleft(), 10);
  while (readfile(buffer, sizeof buffer) > 0) {
  }
  EXPECT_EQ(fileleft(), 0);
  closefile();
  remove(path.c_str());
#ifdef _WIN32
  ASSERT_TRUE(openfile("NUL"));
#else
  ASSERT_TRUE(openfile("/dev/null"));
#endif
  EXPECT_EQ(fileleft(), -1);
  closefile();
}

// The pieces of a line in order, integers in decimal, with the platform's
// line ends (CR LF on Windows); a line longer than the console's buffer of
// 4096 bytes leaves whole, in pieces of that size, also where it ends just
// at the buffer's end or a number crosses it.
#ifdef _WIN32
const char lineend[] = "\r\n";
#else
const char lineend[] = "\n";
#endif

const std::string longline = [] {
  std::string line;
  for (int i = 0; i < 10000; i++)
    line += (char)('a' + i % 23);
  return line;
}();

// The lines, written to descriptor 1.
void saylines() {
  openconsole();
  say(longline.c_str(), 2.5f);
  say(longline.substr(0, 4096).c_str());
  say(longline.substr(0, 4090).c_str(), -1.17549e-38f, -1.17549e-38f, "end");
  say("end ", 12, " ", -5, " ", 0, " ", INT_MAX, " ", INT_MIN, " ", 1e-45f);
  say();
}

TEST(ConsoleDeathTest, LongLinesAreWrittenWhole) {
  std::string path = scratch("timeseries-long-line-");
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        saylines();
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), longline + "2.5" + lineend + longline.substr(0, 4096) + lineend +
                           longline.substr(0, 4090) + "-1.17549e-38-1.17549e-38end" + lineend +
                           "end 12 -5 0 2147483647 -2147483648 1.4013e-45" + lineend + lineend);
  unlink(path.c_str());
}

#ifndef _WIN32
// The writes themselves, each a message of a sequenced-packet socket: a
// line a write, and a long line in writes of 4096 bytes and its rest.
TEST(ConsoleDeathTest, LongLinesLeaveInPiecesOfTheBuffer) {
  int p[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, p), 0);
  EXPECT_EXIT(
      {
        dup2(p[1], 1);
        saylines();
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  close(p[1]);
  std::vector<size_t> sizes;
  char packet[8192];
  for (ssize_t k; (k = read(p[0], packet, sizeof packet)) > 0;)
    sizes.push_back((size_t)k);
  close(p[0]);
  EXPECT_EQ(sizes, (std::vector<size_t>{4096, 4096, 1812, 4096, 1, 4096, 22, 46, 1}));
}
#endif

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

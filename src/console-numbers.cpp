// SPDX-License-Identifier: MIT
// Six significant digits of a float, in the general format, computed exactly
// in 64-bit integers: the float's value m * 2^e scaled by a power of ten and
// rounded half to even, as a correctly rounding conversion does. Printing the
// numbers of a report costs far less this way than through std::to_chars,
// which stays for the values outside the range.
#include <stdint.h>
#include <string.h>

#include "timeseries.h"

namespace {

const uint64_t fivepower[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625};
const uint64_t least = 100000, decade = 1000000;  // six digits lie in [least, decade)

// The six digits N, least <= N < decade, and the decimal exponent d of the
// value N * 10^(d - 5) nearest to m * 2^e, ties to an even N; false when the
// magnitude lies outside [1e-5, 1e6). The magnitude is scaled by 10^k =
// 5^k * 2^k, k = 5 - d, for the d that brings it into [1e5, 1e6): it is then
// t / 2^r exactly, t = m * 5^k.
bool sixdigits(uint32_t m, int e, uint64_t& N, int& d) {
  // The value lies in [2^E, 2^(E+1)), E = e + 23, so d is at most
  // floor(E log10 2) + 1 (1233 / 4096 is log10 2 to the digits needed here).
  int top = (e + 23 + 4096) * 1233 / 4096 - 1233 + 1;
  for (d = top < 5 ? top : 5; d >= -5; d--) {
    int k = 5 - d, r = -(e + k);
    uint64_t t = m * fivepower[k];
    if (r <= 0)
      return false;  // 2^23 or more, since m >= 2^23
    if (r > 40 || t < (least << r))
      continue;  // below 1e5 at this scale (far below, where the shift would overflow)
    if (t >= (decade << r))
      return false;
    N = t >> r;
    uint64_t rest = t & ((uint64_t{1} << r) - 1), half = uint64_t{1} << (r - 1);
    if (rest > half || (rest == half && (N & 1)))
      N++;
    if (N == decade) {  // 999999.5 rounds up into the next decade
      N = least;
      d++;
    }
    return true;
  }
  return false;
}

// Copies [first, last) to text, a few characters at most; returns the end.
char* put(char* text, const char* first, const char* last) {
  while (first < last)
    *text++ = *first++;
  return text;
}

}  // namespace

char* writefloat(char* text, float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  if (b & 0x80000000u)
    *text++ = '-';
  uint32_t exponent = (b >> 23) & 0xff, m = b & 0x7fffff;
  if (exponent == 0 && m == 0) {
    *text++ = '0';
    return text;
  }
  if (exponent == 0 || exponent == 0xff)
    return nullptr;  // subnormals, infinities and NaNs lie outside the range
  uint64_t N;
  int d;
  if (!sixdigits(m | 0x800000u, (int)exponent - 150, N, d))
    return nullptr;
  char digits[6];
  uint32_t n = (uint32_t)N;
  for (int i = 5; i >= 0; i--, n /= 10)
    digits[i] = (char)('0' + n % 10);
  int last = 6;  // the general format drops the trailing zeros
  while (digits[last - 1] == '0')
    last--;
  if (d < 0 && d >= -4) {  // fixed, below 1: 0.000ddd
    const char zeros[] = "0.0000";
    text = put(text, zeros, zeros + 1 - d);
    return put(text, digits, digits + last);
  }
  int whole = d < 0 || d >= 6 ? 1 : d + 1;  // d is -5 or 6 in scientific
  text = put(text, digits, digits + whole);
  if (last > whole) {
    *text++ = '.';
    text = put(text, digits + whole, digits + last);
  }
  if (whole == 1 && d != 0) {
    const char* exponent = d < 0 ? "e-05" : "e+06";
    text = put(text, exponent, exponent + 4);
  }
  return text;
}

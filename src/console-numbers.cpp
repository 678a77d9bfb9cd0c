// SPDX-License-Identifier: MIT
// Six significant digits of a float, in the general format, computed exactly
// in integers: the float's value m * 2^e scaled by a power of ten and
// rounded half to even, as a correctly rounding conversion does. The common
// magnitudes, from 1e-11 up to 1e6, take 64 bits; the others, subnormals and
// the largest floats included, a few 32-bit limbs. The six digits come in
// pairs from one fixed-point product, a multiplication a pair after the
// first, and are copied as characters, alike in every byte order.
#include <stdint.h>
#include <string.h>

#include "timeseries.h"

namespace {

const uint32_t least = 100000, decade = 1000000;  // six digits lie in [least, decade)

// 5^0 to 5^16: 2m * 5^16 still fits in 64 bits.
struct Powers {
  uint64_t of[17];
};
constexpr Powers powersoffive() {
  Powers p = {};
  p.of[0] = 1;
  for (int i = 1; i < 17; i++)
    p.of[i] = p.of[i - 1] * 5;
  return p;
}
constexpr Powers five = powersoffive();

// Twice the scaled value, 2 * m * 2^e * 10^k, as its integer part and
// whether a fraction was left (sticky).
struct Scaled {
  uint64_t twice;
  bool sticky;
};

// A number of up to 192 bits in 32-bit limbs, least significant first.
struct Wide {
  uint32_t limb[6];
};

void multiply(Wide& w, uint32_t by) {
  uint64_t carry = 0;
  for (uint32_t& l : w.limb) {
    carry += (uint64_t)l * by;
    l = (uint32_t)carry;
    carry >>= 32;
  }
}

// Divides w by `by`; true when a remainder was left.
bool divide(Wide& w, uint32_t by) {
  uint64_t rest = 0;
  for (int i = 5; i >= 0; i--) {
    rest = rest << 32 | w.limb[i];
    w.limb[i] = (uint32_t)(rest / by);
    rest %= by;
  }
  return rest != 0;
}

// Shifts w by s bits, left for s > 0 and right for s < 0; true when bits
// shifted out on the right were not all zeros.
bool shift(Wide& w, int s) {
  bool sticky = false;
  for (; s >= 32; s -= 32) {
    for (int i = 5; i > 0; i--)
      w.limb[i] = w.limb[i - 1];
    w.limb[0] = 0;
  }
  for (; s <= -32; s += 32) {
    sticky = sticky || w.limb[0] != 0;
    for (int i = 0; i < 5; i++)
      w.limb[i] = w.limb[i + 1];
    w.limb[5] = 0;
  }
  if (s > 0) {
    for (int i = 5; i > 0; i--)
      w.limb[i] = w.limb[i] << s | w.limb[i - 1] >> (32 - s);
    w.limb[0] <<= s;
  } else if (s < 0) {
    int r = -s;
    sticky = sticky || (w.limb[0] & ((1u << r) - 1)) != 0;
    for (int i = 0; i < 5; i++)
      w.limb[i] = w.limb[i] >> r | w.limb[i + 1] << (32 - r);
    w.limb[5] >>= r;
  }
  return sticky;
}

// 2 * m * 2^e * 10^k = 2m * 5^k * 2^(e + k), the power of two applied
// before a division by 5^-k and after a multiplication by 5^k, so that only
// the last steps drop bits.
Scaled scalewide(uint32_t m, int e, int k) {
  Wide w = {{2 * m, 0, 0, 0, 0, 0}};
  int p = e + k;
  bool sticky = false;
  if (p > 0)
    shift(w, p);
  for (int j = k; j > 0; j -= 13)
    multiply(w, (uint32_t)five.of[j < 13 ? j : 13]);
  for (int j = -k; j > 0; j -= 13)
    sticky = divide(w, (uint32_t)five.of[j < 13 ? j : 13]) || sticky;
  if (p < 0)
    sticky = shift(w, p) || sticky;
  return {(uint64_t)w.limb[1] << 32 | w.limb[0], sticky};
}

// "00" to "99": a digit pair is copied as two characters, alike in every
// byte order.
struct Pairs {
  char of[200];
};
constexpr Pairs digitpairs() {
  Pairs p = {};
  for (int i = 0; i < 100; i++) {
    p.of[2 * i] = (char)('0' + i / 10);
    p.of[2 * i + 1] = (char)('0' + i % 10);
  }
  return p;
}
constexpr Pairs pairs = digitpairs();

// The six digits of N as three pairs, each 0 to 99, the first 10 or more.
struct Digits {
  uint32_t first, second, third;
  int count;  // of the six, those left when the trailing zeros go
};

// The pairs of N, least <= N < decade, with no division: N / 10^4 in fixed
// point, 56 bits of fraction, holds the first pair in its integer part, and
// each multiplication of the fraction by 100 brings up the next. The scale,
// 2^56 / 10^4 rounded up, is above it by less than 1, so the product is
// above the exact N / 10^4 * 2^56 by less than N < 2^20, and after the two
// multiplications by 100 by less than 2^34; an exact fraction of digits
// lies at least 2^56 / 10^4 (above 2^42) below the next whole pair, so
// every pair comes out exact.
Digits digitsof(uint32_t N) {
  constexpr int point = 56;
  constexpr uint64_t scale = (uint64_t{1} << point) / 10000 + 1;
  constexpr uint64_t fraction = (uint64_t{1} << point) - 1;
  Digits g;
  uint64_t f = N * scale;
  g.first = (uint32_t)(f >> point);
  f = (f & fraction) * 100;
  g.second = (uint32_t)(f >> point);
  f = (f & fraction) * 100;
  g.third = (uint32_t)(f >> point);
  // The last pair that is not 00, and whether it ends in a 0.
  uint32_t last = g.third ? g.third : g.second ? g.second : g.first;
  g.count = (g.third ? 6 : g.second ? 4 : 2) - (pairs.of[2 * last + 1] == '0');
  return g;
}

void putpair(char* text, uint32_t pair) { memcpy(text, pairs.of + 2 * pair, 2); }

// Writes the six digits.
void putsix(char* text, const Digits& g) {
  putpair(text, g.first);
  putpair(text + 2, g.second);
  putpair(text + 4, g.third);
}

// Writes the six digits with a decimal point after the first `whole` of
// them, 0 < whole < 6, in seven characters: all six one place on, then the
// pairs before the point in their places again, then the point over the
// digit that the last of those put in its place.
void putpoint(char* text, const Digits& g, int whole) {
  putsix(text + 1, g);
  putpair(text, g.first);
  if (whole > 2)
    putpair(text + 2, g.second);
  if (whole > 4)
    putpair(text + 4, g.third);
  text[whole] = '.';
}

char* spell(char* text, const char* word) {
  while (*word)
    *text++ = *word++;
  return text;
}

// Rounds twice the scaled value to the six digits N, least <= N < decade,
// half to even; 999999.5 rounds up into the next decade, d.
uint32_t roundsix(Scaled s, int& d) {
  uint32_t N = (uint32_t)(s.twice >> 1);
  if ((s.twice & 1) && (s.sticky || (N & 1)))
    N++;
  if (N == decade) {
    N = least;
    d++;
  }
  return N;
}

// Writes N * 10^(d - 5) in the general format.
char* putgeneral(char* text, uint32_t N, int d) {
  Digits g = digitsof(N);
  if (d < -4 || d >= 6) {  // scientific: d.ddddde+dd
    putpoint(text, g, 1);
    text += g.count > 1 ? g.count + 1 : 1;
    text[0] = 'e';
    text[1] = d < 0 ? '-' : '+';
    putpair(text + 2, (uint32_t)(d < 0 ? -d : d));
    return text + 4;
  }
  if (d < 0) {  // fixed, below 1: 0.000ddd
    memcpy(text, "0.000", 5);
    putsix(text + 1 - d, g);
    return text + 1 - d + g.count;
  }
  int whole = d + 1;
  if (g.count <= whole) {  // the trailing zeros are whole digits
    putsix(text, g);
    return text + whole;
  }
  putpoint(text, g, whole);
  return text + g.count + 1;
}

// The value m * 2^e, m > 0, lies in [2^E, 2^(E+1)), so its decimal exponent
// d is floor(E log10 2) or one more (1233 / 4096 is log10 2 closely enough
// for every float's E). Its six digits are m * 2^e * 10^k, k = 5 - d,
// rounded; one decade up they are m * 2^e * 10^(k-1).
int decimalexponent(int E) { return ((E + 4096) * 1233 >> 12) - 1233; }  // E + 4096 > 0

// Writes m * 2^e, m > 0, where the scaling takes limbs: below 1e-11, from
// 1e6 up, and subnormals (m of fewer bits). Apart from writefloat's common
// path (never inlined there), which then saves no registers.
[[gnu::noinline]] char* writewide(char* text, uint32_t m, int e) {
  int E = e + 23;
  for (uint32_t top = m; top < 0x800000u; top <<= 1)
    E--;
  int d = decimalexponent(E), k = 5 - d;
  Scaled s = scalewide(m, e, k);
  if (s.twice >= 2 * decade) {  // the value is 10^(d+1) or more
    d++;
    s = scalewide(m, e, k - 1);
  }
  uint32_t N = roundsix(s, d);
  return putgeneral(text, N, d);
}

}  // namespace

char* writefloat(char* text, float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  if (b & 0x80000000u)
    *text++ = '-';
  uint32_t exponent = (b >> 23) & 0xff, m = b & 0x7fffff;
  if (exponent == 0xff)
    return spell(text, m ? "nan" : "inf");
  if (exponent == 0)  // zero, or a subnormal: m * 2^-149, without the leading 1
    return m ? writewide(text, m, -149) : spell(text, "0");
  m |= 0x800000u;
  // Where 2m * 5^k fits in 64 bits and the power of two divides, the
  // scaling is one product, and one decade up 2m * 5^(k-1), shifted one bit
  // more.
  int e = (int)exponent - 150, d = decimalexponent(e + 23);
  int k = 5 - d, r = -(e + k);
  if (k < 1 || k > 16 || r <= 0 || r >= 60)
    return writewide(text, m, e);
  uint64_t t = 2 * m * five.of[k];
  if ((t >> r) >= 2 * decade) {  // the value is 10^(d+1) or more
    d++;
    t = 2 * m * five.of[k - 1];
    r++;
  }
  uint32_t N = roundsix({t >> r, (t & ((uint64_t{1} << r) - 1)) != 0}, d);
  return putgeneral(text, N, d);
}

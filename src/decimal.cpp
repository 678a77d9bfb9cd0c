// SPDX-License-Identifier: MIT
// The nearest float to a decimal, worked out exactly in integers, since not
// every C library's strtof rounds correctly (mingw-w64's takes the midpoint
// of the two smallest subnormals, 3 * 2^-150, to the smallest normal float).
// The common case, a few digits and a small exponent, takes one float
// operation instead, which rounds as correctly.
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "timeseries.h"

namespace {

// A natural number of up to `limbs` 32-bit limbs, least significant first.
constexpr int limbs = 24;  // 768 bits: above 10^174 * 2^25, the largest needed
struct Natural {
  uint32_t limb[limbs];
  int size;
};

void times(Natural& a, uint32_t m, uint32_t plus) {
  uint64_t carry = plus;
  for (int i = 0; i < a.size; i++) {
    carry += (uint64_t)a.limb[i] * m;
    a.limb[i] = (uint32_t)carry;
    carry >>= 32;
  }
  if (carry)
    a.limb[a.size++] = (uint32_t)carry;
}

void power(Natural& a, int exponent10) {
  for (; exponent10 > 0; exponent10--)
    times(a, 10, 0);
}

void shiftleft(Natural& a, int bits) {
  for (; bits >= 32; bits -= 32) {
    memmove(a.limb + 1, a.limb, a.size * sizeof a.limb[0]);
    a.limb[0] = 0;
    a.size++;
  }
  if (bits > 0)
    times(a, 1u << bits, 0);
}

void halve(Natural& a) {
  for (int i = 0; i < a.size; i++)
    a.limb[i] = (a.limb[i] >> 1) | (i + 1 < a.size ? a.limb[i + 1] << 31 : 0);
  while (a.size > 0 && a.limb[a.size - 1] == 0)
    a.size--;
}

int compare(const Natural& a, const Natural& b) {
  if (a.size != b.size)
    return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; i--)
    if (a.limb[i] != b.limb[i])
      return a.limb[i] < b.limb[i] ? -1 : 1;
  return 0;
}

void subtract(Natural& a, const Natural& b) {
  int64_t borrow = 0;
  for (int i = 0; i < a.size; i++) {
    int64_t d = (int64_t)a.limb[i] - (i < b.size ? b.limb[i] : 0) - borrow;
    borrow = d < 0;
    a.limb[i] = (uint32_t)(d + (borrow << 32));
  }
  while (a.size > 0 && a.limb[a.size - 1] == 0)
    a.size--;
}

int bitlength(const Natural& a) {
  if (a.size == 0)
    return 0;
  int bits = 32 * (a.size - 1);
  for (uint32_t top = a.limb[a.size - 1]; top; top >>= 1)
    bits++;
  return bits;
}

// num / den, both positive, as the nearest multiple of 2^scale, rounded to
// even at a tie: the quotient of num * 2^-scale by den is below 2^25.
float nearest(Natural num, Natural den, int scale) {
  if (scale < 0)
    shiftleft(num, -scale);
  else
    shiftleft(den, scale);
  Natural step = den;
  shiftleft(step, 25);
  uint32_t q = 0;
  for (int bit = 25; bit >= 0; bit--) {
    q <<= 1;
    if (compare(num, step) >= 0) {
      subtract(num, step);
      q |= 1;
    }
    halve(step);
  }
  // num is now the remainder, below den: twice it against den tells the
  // side of the midpoint.
  shiftleft(num, 1);
  int tie = compare(num, den);
  if (tie > 0 || (tie == 0 && (q & 1)))
    q++;
  return ldexpf((float)q, scale);
}

// The powers of ten that are floats exactly: 10^e = 2^e * 5^e, and 5^10 is
// below 2^24.
constexpr int exactpower = 10;
constexpr float tens[exactpower + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                        1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

float nearestfloat(const char digits[], int count, int exponent10) {
  // Up to 7 digits are a float exactly (below 10^7 < 2^24), and so is the
  // power of ten: one float multiplication or division, correctly rounded,
  // then gives the nearest float to the decimal. Done in float, not in
  // double and then float, which would round twice. Only where float
  // arithmetic is float's own (not carried out in a wider format).
#if FLT_EVAL_METHOD == 0
  if (count <= 7 && exponent10 >= -exactpower && exponent10 <= exactpower) {
    uint32_t d = 0;
    for (int i = 0; i < count; i++)
      d = d * 10 + (uint32_t)(digits[i] - '0');
    float v = (float)d;
    return exponent10 >= 0 ? v * tens[exponent10] : v / tens[-exponent10];
  }
#endif
  return exactfloat(digits, count, exponent10);
}

float exactfloat(const char digits[], int count, int exponent10) {
  // Beyond 10^39 every value is infinite; below 10^-46, under half the
  // smallest subnormal float (7.006e-46), it is 0.
  if (count + exponent10 > 40)
    return INFINITY;
  if (count + exponent10 <= -46)
    return 0;
  Natural num = {{0}, 0}, den = {{1}, 1};
  for (int i = 0; i < count; i++)
    times(num, 10, (uint32_t)(digits[i] - '0'));
  power(exponent10 >= 0 ? num : den, exponent10 >= 0 ? exponent10 : -exponent10);
  // The binary exponent of the value, within one, and the scale of its
  // float's last bit: 24 bits, fewer where the float is subnormal (2^-149).
  int estimate = bitlength(num) - bitlength(den);
  int scale = (estimate > -126 ? estimate : -126) - 23;
  Natural quotient = num, divisor = den;
  if (scale < 0)
    shiftleft(quotient, -scale);
  else
    shiftleft(divisor, scale);
  shiftleft(divisor, 23);
  if (compare(quotient, divisor) < 0 && scale > -149)
    scale--;
  return nearest(num, den, scale);
}

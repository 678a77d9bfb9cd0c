// SPDX-License-Identifier: MIT
// Layouts of Data.txt that the reader takes otherwise than their writer
// meant, told only where the file itself shows it, since a warning about a
// file laid out as meant would have the person doubt good data: a column of
// years beside the values, as a downloaded series often has it, and a
// header whose count and years change places.
#include <math.h>

#include "timeseries.h"

bool yearcolumn(const float values[], const long long lines[], int count, long long startline,
                float start, int period) {
  if (count < 4 || count % 2 != 0 || lines[0] == startline)
    return false;
  // A year is a whole number that a float holds exactly, as every
  // calendar year is.
  float year = floorf(start);
  if (!(fabsf(year) < 16777216.0f))
    return false;
  int seasons = 0;  // the lines of this year so far
  for (int i = 0; i < count; i += 2) {
    bool alone = i + 2 == count || lines[i + 2] != lines[i + 1];
    if (lines[i + 1] != lines[i] || !alone)
      return false;
    if (i > 0 && values[i] == year + 1) {
      year = values[i];
      seasons = 0;
    }
    if (values[i] != year || ++seasons > period)
      return false;
  }
  return true;
}

bool swapped(int period, int count, int years, int following) {
  long long spanned = (long long)count * period;  // the most that count years hold
  return count < years && years <= capacity && count + following == years && years <= spanned &&
         years > spanned - 2LL * period;
}

// SPDX-License-Identifier: MIT
// The console's descriptors in a web page (the WebAssembly build's page
// module), which has no file system: everything goes through the page's
// script (web/run.js), which gives the module its functions. A read waits,
// without ending the run, for the next line that the person types
// (Asyncify suspends the program meanwhile); standard output and standard
// error go to the page as their bytes come. Data.txt is read through the
// page a piece at a time, from the file the person chose as it lies on
// their disk, so that a run costs what it reads and not what the file
// holds. The page's charts take the trend's facts from the same code
// (trendfacts, trendtimes below).
#include <emscripten.h>
#include <errno.h>
#include <limits.h>

#include "timeseries.h"

// Up to size bytes of what was typed, waiting for a line when nothing is
// left; 0 at the end of input.
EM_ASYNC_JS(int, waitinput, (char* buffer, int size), {
  const bytes = await Module.timeseriesRead(size);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

EM_JS(void, showoutput, (const char* text, int n),
      { Module.timeseriesWrite(HEAPU8.slice(text, text + n)); });

EM_JS(void, showerror, (const char* text, int n),
      { Module.timeseriesError(HEAPU8.slice(text, text + n)); });

// Whether the page has data for the run.
EM_JS(int, pageopen, (), { return Module.timeseriesOpenData() ? 1 : 0; });

// Up to size bytes of the data from where the last read ended, as the page
// reads them from the file; 0 at its end, -1 when the file cannot be read.
EM_ASYNC_JS(int, pageread, (char* buffer, int size), {
  const bytes = await Module.timeseriesReadData(size);
  if (!bytes)
    return -1;
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

EM_JS(void, pageclose, (), { Module.timeseriesCloseData(); });

void openstandard() {}

size_t readinput(char buffer[], size_t size) { return (size_t)waitinput(buffer, (int)size); }

void writeoutput(const char text[], size_t n) { showoutput(text, (int)n); }

void writeerror(const char text[], size_t n) { showerror(text, (int)n); }

// The page holds one file, the data of the run, whatever its name.
bool openfile(const char*) {
  if (pageopen())
    return true;
  errno = ENOENT;
  return false;
}

long readfile(char buffer[], size_t size) {
  int k = pageread(buffer, (int)size);
  if (k < 0)
    errno = EIO;
  return k;
}

void closefile() { pageclose(); }

// The person's file ends without a wait; the page reads it a piece at a
// time and does not tell its size.
long long fileleft() { return LLONG_MAX; }

// The page offers its samples and a file to choose on its own.
void nodatafile() {}

// The trend's facts for the page's charts, from the same code as the
// dialogue's: the page's data read as the program reads it, its times,
// the three fits' coefficients and SADs and the least SAD; nothing is
// printed (the reader's echoes go to a page that drops them). Kept for
// trendtimes, which asks which typed times give a forecast.
namespace {
int period, count;
float mean, least, coef[MODELS][3], sad[MODELS];
}  // namespace

EM_JS(void, showtrend, (int count, int period, const float* facts, int n),
      { Module.timeseriesTrend(count, period, HEAPF32.slice(facts >> 2, (facts >> 2) + n)); });

EM_JS(void, showtimes, (const float* stretches, int k, int fixed, float at), {
  Module.timeseriesTimes(HEAPF32.slice(stretches >> 2, (stretches >> 2) + 2 * k), fixed, at);
});

// 0 with the facts shown, 1 when the data cannot be read as the program
// reads it (its message on standard error).
extern "C" EMSCRIPTEN_KEEPALIVE int trendfacts() {
  int years = 0;
  float times[capacity], values[capacity], seasonalavg[capacity];
  period = 1;
  count = 0;
  if (!opendata())
    return 1;
  bool loaded = load(period, count, years, times, values, seasonalavg);
  closefile();
  if (!loaded)
    return 1;
  float X[capacity], fitted[MODELS][capacity];
  mean = codetime(times, X, count);
  fitmodels(values, X, coef, fitted, sad, count);
  least = smallest(sad);
  // mean, the least SAD, the SADs, the coefficients (three a model), times
  float facts[2 + MODELS + 3 * MODELS + capacity] = {mean, least};
  int n = 2;
  for (int m = LINE; m < MODELS; m++)
    facts[n++] = sad[m];
  for (int m = LINE; m < MODELS; m++)
    for (int j = 0; j < 3; j++)
      facts[n++] = coef[m][j];
  for (int i = 0; i < count; i++)
    facts[n++] = times[i];
  showtrend(count, period, facts, n);
  return 0;
}

// The stretches of typed times whose forecast prints value (and whose coded
// time prints coded, from a trace line, unless it is empty), and whether
// they fix the time to within a tenth of an observation interval, where
// the time midway between their ends is drawn.
extern "C" EMSCRIPTEN_KEEPALIVE void trendtimes(const char* value, const char* coded) {
  float lo[2], hi[2], stretches[4];
  int k = forecasttimes(coef, sad, least, mean, value, *coded ? coded : nullptr, lo, hi);
  for (int i = 0; i < k; i++) {
    stretches[2 * i] = lo[i];
    stretches[2 * i + 1] = hi[i];
  }
  bool fixed = k > 0 && (double)hi[k - 1] - lo[0] <= 0.1 / period;
  float at = k > 0 ? (float)(((double)lo[0] + hi[k - 1]) / 2) : 0;
  showtimes(stretches, k, fixed, at);
}

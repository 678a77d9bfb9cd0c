// SPDX-License-Identifier: MIT
// The console's descriptors in a web page (the WebAssembly build's page
// module), which has no file system: everything goes through the page's
// script (web/run.js), which gives the module its functions. A read waits,
// without ending the run, for the next line that the person types
// (Asyncify suspends the program meanwhile); standard output and standard
// error go to the page as their bytes come. Data.txt is read through the
// page a piece at a time, from the file the person chose as it lies on
// their disk, so that a run costs what it reads and not what the file
// holds.
#include <emscripten.h>
#include <errno.h>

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

// The page offers its samples and a file to choose on its own.
void nodatafile() {}

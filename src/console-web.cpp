// SPDX-License-Identifier: MIT
// The console's descriptors in a web page (the WebAssembly build's page
// module). A read waits, without ending the run, for the next line that the
// person types (Asyncify suspends the program meanwhile); the output goes to
// the page a line at a time, which shows it in batches. The page's script
// (web/run.js) gives the module timeseriesRead and timeseriesWrite. Data.txt
// is the file the page put in the module's file system.
#include <emscripten.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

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

void openstandard() {}

size_t readinput(char buffer[], size_t size) { return (size_t)waitinput(buffer, (int)size); }

void writeoutput(const char text[], size_t n) { showoutput(text, (int)n); }

// Standard error reaches the page line by line through the runtime's own
// descriptor 2, which the page shows as such.
void writeerror(const char text[], size_t n) {
  if (write(2, text, n) < 0)
    return;
}

namespace {
int datafd = -1;
}

bool openfile(const char* name) {
  datafd = open(name, O_RDONLY);
  return datafd >= 0;
}

long readfile(char buffer[], size_t size) { return (long)read(datafd, buffer, size); }

void closefile() {
  close(datafd);
  datafd = -1;
}

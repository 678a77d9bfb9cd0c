// SPDX-License-Identifier: MIT
// The console's descriptors on Windows, through the C runtime's _read and
// _write in binary mode. Line ends are written as CR LF here, as Windows
// console programs write them, to a console and to a file alike; answers are
// read as they come, since CR is white space to the answers' grammar. At a
// console, a Ctrl-Z typed first on a line ends the input, as it does for
// Windows' own console programs. Data.txt is read through _open and _read
// in binary mode, as its bytes.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "timeseries.h"

namespace {

bool noinput = false;   // standard input has no handle: it reads as ended
bool nooutput = false;  // standard output has none: every write fails
bool noerror = false;   // standard error has none: its lines are lost
bool console = false;   // standard input is a console
bool linestart = true;  // the next byte read starts a line

// A program started detached, or with a standard handle closed, has no
// handle there: it must end with a status, not hang or crash in the runtime.
bool missing(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == NULL || h == INVALID_HANDLE_VALUE;
}

}  // namespace

void openstandard() {
  noinput = missing(STD_INPUT_HANDLE);
  nooutput = missing(STD_OUTPUT_HANDLE);
  noerror = missing(STD_ERROR_HANDLE);
  if (!noinput) {
    _setmode(0, _O_BINARY);
    console = GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_CHAR;
  }
  if (!nooutput)
    _setmode(1, _O_BINARY);
  if (!noerror)
    _setmode(2, _O_BINARY);
}

size_t readinput(char buffer[], size_t size) {
  if (noinput)
    return 0;
  int k;
  while ((k = _read(0, buffer, (unsigned)size)) < 0)
    if (errno != EINTR)
      stop("standard input", errno);
  if (console && linestart && k > 0 && buffer[0] == '\x1a')
    return 0;
  linestart = k > 0 && buffer[k - 1] == '\n';
  return (size_t)k;
}

namespace {

// Writes n bytes to descriptor fd with CR LF line ends, in pieces of up to
// 4096 bytes, the console's line buffer; false when a write fails.
bool put(int fd, const char* text, size_t n) {
  char out[2 * 4096];
  while (n > 0) {
    size_t m = 0;
    for (; n > 0 && m + 2 <= sizeof out; text++, n--) {
      if (*text == '\n')
        out[m++] = '\r';
      out[m++] = *text;
    }
    for (const char* p = out; m > 0;) {
      int k = _write(fd, p, (unsigned)m);
      if (k < 0)
        return false;
      p += k;
      m -= k;
    }
  }
  return true;
}

}  // namespace

void writeoutput(const char text[], size_t n) {
  if (nooutput || !put(1, text, n))
    stop("write error", nooutput ? EBADF : errno);
}

// Where standard error cannot be written, there is no one left to tell.
void writeerror(const char text[], size_t n) {
  if (!noerror)
    put(2, text, n);
}

namespace {
int datafd = -1;
}

bool openfile(const char* name) {
  datafd = _open(name, _O_RDONLY | _O_BINARY);
  return datafd >= 0;
}

long readfile(char buffer[], size_t size) {
  int k;
  while ((k = _read(datafd, buffer, (unsigned)size)) < 0 && errno == EINTR) {
  }
  return k;
}

void closefile() {
  _close(datafd);
  datafd = -1;
}

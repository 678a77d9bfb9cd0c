// SPDX-License-Identifier: MIT
// The console's descriptors on Windows, through the C runtime's _read and
// _write in binary mode. Line ends are written as CR LF here, as Windows
// console programs write them, to a console and to a file alike; answers are
// read as they come, since CR is white space to the answers' grammar. At a
// console, a Ctrl-Z typed first on a line ends the input, as it does for
// Windows' own console programs. Data.txt is read through _open and _read
// in binary mode, as its bytes. A program double-clicked in Explorer has a
// console window of its own, which closes when the program ends: there it
// waits for Enter first.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

// Whether the program is alone on a console that it reads and writes: so it
// was started from Explorer, in a window of its own. Started from Command
// Prompt or PowerShell, it shares the shell's console; with a redirected
// handle, its input or output is a file or a pipe.
bool ownwindow() {
  DWORD mode, processes[2];
  return GetConsoleProcessList(processes, 2) == 1 &&
         GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

bool nodata = false;  // there was no Data.txt where the program started

// The folder a double-clicked program started in, which the person did not
// choose: where its Data.txt was looked for, and how to give it one.
void namefolder() {
  wchar_t wide[MAX_PATH];
  char folder[4 * MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, wide);
  if (n == 0 || n >= MAX_PATH ||
      !WideCharToMultiByte(GetConsoleOutputCP(), 0, wide, -1, folder, sizeof folder, nullptr,
                           nullptr))
    return;
  sayerror("timeseries: looked in ", folder, ": put a Data.txt there, or open Command Prompt ",
           "in the folder of your Data.txt and run timeseries.exe from there");
}

// At every end of a run in a window of its own (the menu's, the end of
// input, a message about Data.txt or the console), so that its last lines
// are read before the window closes. Written to standard error, whose
// failure is not reported: this runs as the program exits.
void closewindow() {
  if (nodata)
    namefolder();
  sayerror("Press Enter to close this window.");
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(in);  // what was typed ahead does not close it
  char line[256];
  DWORD k;
  while (ReadFile(in, line, sizeof line, &k, nullptr) && k > 0 && !memchr(line, '\n', k)) {
  }
}

// A window of its own waits at the end of the run.
void keepwindow() {
  if (!ownwindow())
    return;
  nodata = GetFileAttributesA("Data.txt") == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
  atexit(closewindow);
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
  keepwindow();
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
      if (k == 0)
        errno = EIO;  // it took nothing and gave no reason, as on POSIX
      if (k <= 0)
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

long long fileleft() {
  struct _stat64 s;
  if (_fstat64(datafd, &s) != 0 || (s.st_mode & _S_IFMT) != _S_IFREG)
    return -1;
  long long at = _telli64(datafd);
  return at < 0 ? -1 : s.st_size > at ? s.st_size - at : 0;
}

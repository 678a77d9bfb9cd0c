// SPDX-License-Identifier: MIT
// The console's descriptors on Windows, through the C runtime's _read and
// _write in binary mode. Line ends are written as CR LF here, as Windows
// console programs write them, to a console and to a file alike; answers are
// read as they come, since CR is white space to the answers' grammar. At a
// console, a Ctrl-Z typed first on a line ends the input, as it does for
// Windows' own console programs. Data.txt is read through _open and _read
// in binary mode, as its bytes. A program double-clicked in Explorer has a
// console window of its own, which closes when the program ends: there it
// waits for Enter first, and without a Data.txt gives the lines to type in
// Command Prompt to run it.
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

bool window = false;  // the program is alone in a console window of its own

// At every end of a run in a window of its own (the menu's, the end of
// input, a message about Data.txt or the console), so that its last lines
// are read before the window closes. Written to standard error, whose
// failure is not reported: this runs as the program exits.
void closewindow() {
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
  window = ownwindow();
  if (window)
    atexit(closewindow);
}

// The columns of the console's window, 80 where it does not say.
size_t consolewidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) ||
      info.srWindow.Right < info.srWindow.Left)
    return 80;
  return (size_t)(info.srWindow.Right - info.srWindow.Left + 1);
}

// Writes text to standard error in lines broken between words, each shorter
// than the window is wide: a line of its full width would take the cursor
// to the next line before its line end, and leave a blank one. A word
// longer than a line has a line of its own.
void paragraph(const char* text) {
  char line[4 * MAX_PATH + 256];
  size_t n = strlen(text), limit = consolewidth() - 1;
  if (n >= sizeof line)
    n = sizeof line - 1;
  memcpy(line, text, n);
  line[n] = '\0';
  char* start = line;
  while (strlen(start) > limit) {
    char* cut = nullptr;
    for (char* p = start; *p && (p - start <= (ptrdiff_t)limit || !cut); p++)
      if (*p == ' ')
        cut = p;
    if (!cut)
      break;
    *cut = '\0';
    sayerror(start);
    start = cut + 1;
  }
  sayerror(start);
}

// A path in the console's code page, as the window shows it and Command
// Prompt reads it when typed; false where a character of it has none there.
bool inconsole(const wchar_t* path, char out[], int size) {
  UINT page = GetConsoleOutputCP();
  BOOL lost = FALSE;
  bool utf = page == CP_UTF8 || page == CP_UTF7;  // which take no lost flag
  return WideCharToMultiByte(page, 0, path, -1, out, size, nullptr, utf ? nullptr : &lost) > 0 &&
         !lost;
}

// So, or in its short form, which is ASCII where the volume keeps one.
bool typable(const wchar_t* path, char out[], int size) {
  wchar_t brief[MAX_PATH];
  DWORD n;
  return inconsole(path, out, size) || ((n = GetShortPathNameW(path, brief, MAX_PATH)) > 0 &&
                                        n < MAX_PATH && inconsole(brief, out, size));
}

// The paths the advice gives: the folder looked in, the program, and the
// folder of the monthly sample beside it ("" where there is none).
struct Paths {
  char folder[4 * MAX_PATH], program[4 * MAX_PATH], sample[4 * MAX_PATH];
};

bool paths(Paths& p) {
  wchar_t here[MAX_PATH], program[MAX_PATH], sample[MAX_PATH + 32];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, here),
        m = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || m == 0 || m >= MAX_PATH ||
      !typable(here, p.folder, sizeof p.folder) || !typable(program, p.program, sizeof p.program))
    return false;
  wcscpy(sample, program);
  wchar_t* slash = wcsrchr(sample, L'\\');
  wcscpy(slash ? slash + 1 : sample, L"examples\\monthly\\Data.txt");
  bool there = GetFileAttributesW(sample) != INVALID_FILE_ATTRIBUTES;
  *wcsrchr(sample, L'\\') = L'\0';
  p.sample[0] = '\0';
  return !there || typable(sample, p.sample, sizeof p.sample);
}

}  // namespace

// A double-clicked program started in a folder that the person did not
// choose: the window says which, and gives the lines to type in Command
// Prompt, as they are, to run the program on a sample and on their data.
void nodatafile() {
  Paths p;
  if (!window)
    return;
  if (!paths(p)) {
    paragraph(
        "timeseries: put a Data.txt in the folder where the program started, or start it "
        "from Command Prompt in the folder of your Data.txt.");
    return;
  }
  bool sample = p.sample[0] != '\0';
  char text[sizeof p.folder + 256];
  strcpy(text, "timeseries: looked in \"");
  strcat(text, p.folder);
  strcat(text, sample ? "\". To run the program on its monthly sample, type these two lines in "
                        "Command Prompt:"
                      : "\". To run the program, type this line in Command Prompt, in the folder "
                        "of your Data.txt:");
  paragraph(text);
  if (sample)
    sayerror("  cd /d \"", p.sample, "\"");
  sayerror("  \"", p.program, "\"");
  paragraph(sample ? "For your own data, type them with the folder of your Data.txt after cd /d, "
                     "or put your Data.txt where the program looked and start it again."
                   : "Or put your Data.txt where the program looked and start it again.");
}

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

// SPDX-License-Identifier: MIT
// The console's descriptors on POSIX systems: read(2) on 0 and write(2) on 1
// and 2; Data.txt through open(2) and read(2), which return what a pipe has
// as it comes. A call interrupted by a signal is made again; a descriptor
// left non-blocking by the parent that opened it (EAGAIN) is waited for with
// poll(2), so that nothing is lost and nothing spins.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "timeseries.h"

void openstandard() {
  // A closed descriptor would be taken by the next file opened, Data.txt:
  // its tail would then be read as the user's answers. /dev/null takes its
  // place; where it lands elsewhere, the descriptor was open after all and
  // its check is what failed, reported as the descriptor's own.
  static const char* const names[] = {"standard input", "standard output", "standard error"};
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
      continue;
    int err = errno, null = open("/dev/null", O_RDONLY);
    if (null < 0)
      stop("/dev/null", errno);
    if (null != fd)
      stop(names[fd], err);
  }
}

namespace {

// Whether a failed call on fd may be made again, once fd is ready for
// events: after a signal, or where fd would have blocked. errno stays the
// call's where it may not. Out of line, so that the wait's record does not
// cost every write of a line a stack guard.
[[gnu::noinline]] bool again(int fd, short events) {
  if (errno == EINTR)
    return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK)
    return false;
  struct pollfd p = {fd, events, 0};
  int k;
  while ((k = poll(&p, 1, -1)) < 0 && errno == EINTR) {
  }
  if (k < 0)
    errno = EAGAIN;  // the wait's own failure is no reason the user can act on
  return k > 0;
}

// Reads what fd has, at most size bytes: their count, 0 at its end, or -1
// with errno set.
ssize_t readsome(int fd, char buffer[], size_t size) {
  ssize_t k;
  while ((k = read(fd, buffer, size)) < 0 && again(fd, POLLIN)) {
  }
  return k;
}

}  // namespace

size_t readinput(char buffer[], size_t size) {
  ssize_t k = readsome(0, buffer, size);
  if (k < 0)
    stop("standard input", errno);
  return (size_t)k;
}

namespace {

// Writes all n bytes to descriptor fd; false, with errno set, when a write
// fails. A write that takes none of them says no why: it is reported as
// the device's failure to take them (EIO), which claims no cause, such as
// a full disk, that the system did not give.
bool writeall(int fd, const char* text, size_t n) {
  const char* end = text + n;
  while (text < end) {
    ssize_t k = write(fd, text, end - text);
    if (k == 0)
      errno = EIO;
    if (k > 0)
      text += k;
    else if (k == 0 || !again(fd, POLLOUT))
      return false;
  }
  return true;
}

}  // namespace

void writeoutput(const char text[], size_t n) {
  if (!writeall(1, text, n))
    stop("write error", errno);
}

// Where standard error cannot be written, there is no one left to tell.
void writeerror(const char text[], size_t n) { writeall(2, text, n); }

namespace {
int datafd = -1;
}  // namespace

bool openfile(const char* name) {
  // A named pipe's open waits for a writer, and a signal may cut it short.
  while ((datafd = open(name, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  return datafd >= 0;
}

long readfile(char buffer[], size_t size) { return (long)readsome(datafd, buffer, size); }

void closefile() {
  close(datafd);
  datafd = -1;
}

long long fileleft() {
  struct stat s;
  if (fstat(datafd, &s) != 0 || !S_ISREG(s.st_mode))
    return -1;
  off_t at = lseek(datafd, 0, SEEK_CUR);
  return at < 0 ? -1 : s.st_size > at ? (long long)(s.st_size - at) : 0;
}

// The Unix layout's program (cmake/install-unix.cmake) knows where its
// samples are.
#ifdef TIMESERIES_INSTALLED_SAMPLES

namespace {

// A name quoted as the Data.txt messages quote an item.
struct Shown {
  const char* name;
};

void put(Stream s, Shown shown) {
  size_t n = strlen(shown.name);
  char text[4 * PATH_MAX + 3];
  if (n > PATH_MAX)
    n = PATH_MAX;
  char* end = escaped(text + 1, shown.name, n);
  text[0] = end[0] = '"';
  end[1] = '\0';
  ::put(s, text);
}

// The samples' directory, in out (PATH_MAX bytes): beside an installed
// program, at their place relative to the program's own, which the build
// knows; else, for a program run where it was built, the source tree's
// examples/. False where neither is there.
bool samples(char out[]) {
  char program[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0)
    return false;
  program[n] = '\0';
  char* slash = strrchr(program, '/');
  size_t folder = slash ? (size_t)(slash - program) + 1 : 0;
  const char* const places[] = {TIMESERIES_INSTALLED_SAMPLES, TIMESERIES_BUILT_SAMPLES};
  for (const char* place : places) {
    char path[2 * PATH_MAX];
    size_t m = strlen(place);
    if (folder + m >= sizeof path)
      continue;
    memcpy(path, program, folder);
    memcpy(path + folder, place, m + 1);
    if (realpath(path, out))
      return true;
  }
  return false;
}

}  // namespace

// At a terminal a person reads the message and may not know where the
// program looks for its data: the working directory, by its name, and where
// the samples are, each with its Data.txt, to copy or to run in.
void nodatafile() {
  char here[PATH_MAX], examples[PATH_MAX];
  if (!isatty(2) || !getcwd(here, sizeof here))
    return;
  if (samples(examples))
    sayerror("timeseries: looked in ", Shown{here}, "; the samples, each a directory with its ",
             "Data.txt, are in ", Shown{examples});
  else
    sayerror("timeseries: looked in ", Shown{here});
}

#else

// The WebAssembly build under node knows no samples' place, and cannot tell
// a terminal from a file: its isatty says yes to a file too.
void nodatafile() {}

#endif

// SPDX-License-Identifier: MIT
// A failure injected at one call, for tests/faults.py: preloaded
// (LD_PRELOAD) into the program, this library stands between it and the C
// library's read, write, open, fcntl and close, counts their calls and
// makes the Nth one fail.
//
//   TIMESERIES_FAULT_CALL=N   the call to fail, from 1 (0 or unset: none)
//   TIMESERIES_FAULT=KIND     eio, enospc, epipe, eintr, eagain, ebadf: -1
//                             with that errno, the call not made; short: a
//                             read of one byte, a write of half the bytes
//                             asked (at least 1);
//                             zero: a return of 0, nothing moved (an open,
//                             an fcntl and a close have no count: short
//                             and zero leave them alone)
//   TIMESERIES_FAULT_LOG=PATH where to write, at the end of the run, one
//                             line a call: "OP FD SIZE RESULT", OP being
//                             open (FD -1, SIZE 0), read, write, fcntl
//                             (SIZE its command) or close (SIZE 0), RESULT
//                             what the program got (-1 for a failure); the
//                             injected call's line ends in " *"
//
// Nothing here is built into the program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { logged = 1 << 16 };

static ssize_t (*realread)(int, void*, size_t);
static ssize_t (*realwrite)(int, const void*, size_t);
static int (*realopen)(const char*, int, ...);
static int (*realfcntl)(int, int, ...);
static int (*realclose)(int);

static long calls, failing;
static const char* kind = "";
static struct {
  const char* op;
  int fd;
  size_t size;
  long long result;  // what the program got
} record[logged];    // the calls, for the log

static void start(void) {
  if (realread)
    return;
  // As POSIX has dlsym's result taken for a function.
  *(void**)&realread = dlsym(RTLD_NEXT, "read");
  *(void**)&realwrite = dlsym(RTLD_NEXT, "write");
  *(void**)&realopen = dlsym(RTLD_NEXT, "open");
  *(void**)&realfcntl = dlsym(RTLD_NEXT, "fcntl");
  *(void**)&realclose = dlsym(RTLD_NEXT, "close");
  const char* n = getenv("TIMESERIES_FAULT_CALL");
  const char* k = getenv("TIMESERIES_FAULT");
  failing = n ? atol(n) : 0;
  kind = k ? k : "";
}

// Counts a call on fd and says how it is to fail: 0 when it is not, else
// the errno to fail with, or -1 for short and -2 for zero.
static int fault(const char* op, int fd, size_t size) {
  start();
  if (calls < logged)
    record[calls].op = op, record[calls].fd = fd, record[calls].size = size;
  if (++calls != failing)
    return 0;
  static const struct {
    const char* name;
    int err;
  } kinds[] = {{"eio", EIO},       {"enospc", ENOSPC}, {"epipe", EPIPE}, {"eintr", EINTR},
               {"eagain", EAGAIN}, {"ebadf", EBADF},   {"short", -1},
               {"zero", -2}};
  for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; i++)
    if (strcmp(kind, kinds[i].name) == 0)
      return kinds[i].err;
  return 0;
}

// The result of the last call counted, as the program gets it.
static long long done(long long k) {
  if (calls <= logged)
    record[calls - 1].result = k;
  return k;
}

ssize_t read(int fd, void* buffer, size_t size) {
  int f = fault("read", fd, size);
  if (f > 0) {
    errno = f;
    return done(-1);
  }
  if (f == -2)
    return done(0);
  if (f == -1)
    size = 1;
  return done(realread(fd, buffer, size));
}

ssize_t write(int fd, const void* text, size_t size) {
  int f = fault("write", fd, size);
  if (f > 0) {
    errno = f;
    return done(-1);
  }
  if (f == -2)
    return done(0);
  if (f == -1 && size > 1)
    size /= 2;
  return done(realwrite(fd, text, size));
}

// An open has no count to shorten: short and zero leave it alone.
static int opened(const char* path, int flags, mode_t mode) {
  int f = fault("open", -1, 0);
  if (f > 0) {
    errno = f;
    return (int)done(-1);
  }
  return (int)done(realopen(path, flags, mode));
}

#define OPEN(name)                             \
  int name(const char* path, int flags, ...) { \
    mode_t mode = 0;                           \
    if (flags & O_CREAT) {                     \
      va_list args;                            \
      va_start(args, flags);                   \
      mode = va_arg(args, mode_t);             \
      va_end(args);                            \
    }                                          \
    return opened(path, flags, mode);          \
  }
OPEN(open)
OPEN(open64)

// The argument of every command the program gives is an int or a pointer,
// passed alike; a command without one passes whatever is there, unread.
static int controlled(int fd, int cmd, void* arg) {
  int f = fault("fcntl", fd, (size_t)cmd);
  if (f > 0) {
    errno = f;
    return (int)done(-1);
  }
  return (int)done(realfcntl(fd, cmd, arg));
}

#define FCNTL(name)                   \
  int name(int fd, int cmd, ...) {    \
    va_list args;                     \
    va_start(args, cmd);              \
    void* arg = va_arg(args, void*);  \
    va_end(args);                     \
    return controlled(fd, cmd, arg);  \
  }
FCNTL(fcntl)
FCNTL(fcntl64)

int close(int fd) {
  int f = fault("close", fd, 0);
  if (f > 0) {
    errno = f;
    return (int)done(-1);
  }
  return (int)done(realclose(fd));
}

// The log, written with the C library's own write, past the counting.
__attribute__((destructor)) static void finish(void) {
  const char* path = getenv("TIMESERIES_FAULT_LOG");
  if (!path || !realwrite)
    return;
  int fd = realopen(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return;
  for (long i = 0; i < calls && i < logged; i++) {
    char line[96];
    int n = snprintf(line, sizeof line, "%s %d %zu %lld%s\n", record[i].op, record[i].fd,
                     record[i].size, record[i].result, i + 1 == failing ? " *" : "");
    realwrite(fd, line, (size_t)n);
  }
  realclose(fd);
}

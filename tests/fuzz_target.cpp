// SPDX-License-Identifier: MIT
// Coverage-guided fuzzing of the whole program in-process, with libFuzzer,
// through the real console layer. An input is a header of ten bytes (those
// missing read as 0), then Data.txt's bytes, then the console input:
//
//   byte 0      what Data.txt is: low three bits 0 a file, 1 none, 2 a
//               directory, 3 a named pipe that a writer feeds in chunks, 4
//               a file whose reads fail after FAILAT bytes, 5 to 7 a file;
//               bit 3: standard input closed (the console input unused)
//   byte 1      the calls' faults: bits 0-1 the errno of the failing read
//               (EIO, ENOMEM, EISDIR, EINVAL); bit 2 every read of Data.txt
//               and of standard input is first refused with EINTR, bit 3
//               with EAGAIN; bit 4 every write is first refused with EINTR,
//               bit 5 with EAGAIN; bit 6 a write moves at most half its
//               bytes; bit 7 a read of Data.txt at most one byte
//   bytes 2-3   FAILAT, little-endian
//   bytes 4-5   the length of Data.txt's bytes that follow, little-endian
//               (any bytes, NULs included; cut where the input ends)
//   bytes 6-7   PAD: that many copies of byte 8 go into Data.txt after its
//               first byte 9 bytes (or all of them, where fewer), so that a
//               small input crosses the reader's 4 KiB buffer many times
//
// The rest is the console input, on descriptor 0 as a pipe that delivers it
// in uneven chunks. Descriptor 1 goes to /dev/null; the session runs, and
// resetconsole then makes the console as a new process has it. The faults
// are injected by wrapping the program's read, write and open at link time
// (-Wl,--wrap), so that the program's own code runs as it is built.
//
// The process moves into a scratch directory at its first run, so the
// corpus and artifact paths given to libFuzzer must be absolute. No run ends
// in exit(1): /dev/null takes every write and the pipe gives every read (the
// faults are only those that lose nothing), so the console never fails; a
// run that did exit would be reported by libFuzzer as a fault. Where the
// harness itself fails (its scratch Data.txt on a full disk, a pipe), the
// input is skipped, never run: it says so on standard error, once, and
// libFuzzer keeps no such input.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "timeseries.h"

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __real_write(int fd, const void* text, size_t size);
extern "C" int __real_open(const char* path, int flags, ...);

namespace {

char scratch[] = "/tmp/timeseries-fuzz-XXXXXX";

// The input's header.
enum Kind { file, none, directory, fifo, failing };
struct Header {
  Kind kind;
  bool closedinput;
  uint8_t faults;
  size_t failat, length, pad, padat;
  uint8_t padbyte;
};

// The faults of the run under way, and the program's Data.txt descriptor.
struct Run {
  bool running;
  uint8_t faults;
  int err;
  size_t failat, delivered;
  int datafd;
  bool refused[3];  // a call on Data.txt, standard input, a write was refused
} now;

void clear() {
  unlink("Data.txt");
  rmdir("Data.txt");
}

void cleanup() {
  clear();
  rmdir(scratch);
}

// libFuzzer's log: standard error as it was before -close_fd_mask.
int logfd = 2;

// A failure of the harness, not of the program: said once, and the input
// skipped.
int skip(const char* what) {
  static bool said = false;
  if (!said)
    dprintf(logfd, "timeseries fuzz target: %s: %s; such inputs are skipped, not run\n", what,
            strerror(errno));
  said = true;
  return -1;  // libFuzzer keeps no input that returns -1
}

// Not in LLVMFuzzerInitialize: with -jobs, the process that starts the jobs
// must stay where it was started. A writer to a pipe whose reader has gone
// gets EPIPE, not the signal.
bool setup() {
  signal(SIGPIPE, SIG_IGN);
  if (!mkdtemp(scratch) || chdir(scratch) != 0)
    return false;
  atexit(cleanup);
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, 1) != 1)
    return false;
  close(null);
  return true;
}

uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

Header parse(const uint8_t* data, size_t size) {
  uint8_t h[10] = {};
  memcpy(h, data, size < sizeof h ? size : sizeof h);
  Header r;
  r.kind = (h[0] & 7) <= failing ? (Kind)(h[0] & 7) : file;
  r.closedinput = h[0] & 8;
  r.faults = h[1];
  r.failat = le16(h + 2);
  r.length = le16(h + 4);
  r.pad = le16(h + 6);
  r.padbyte = h[8];
  r.padat = h[9];
  return r;
}

// Writes n bytes, false on failure.
bool writeall(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t k = __real_write(fd, p, n);
    if (k < 0 && errno == EINTR)
      continue;
    if (k <= 0)
      return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

// Data.txt's bytes with the padding, as a file holds them or the writer of
// a named pipe sends them.
uint8_t datatext[(1 << 17) + 16];
size_t datasize;

void compose(const Header& h, const uint8_t* data, size_t length) {
  size_t at = h.padat < length ? h.padat : length;
  memcpy(datatext, data, at);
  memset(datatext + at, h.padbyte, h.pad);
  memcpy(datatext + at + h.pad, data + at, length - at);
  datasize = length + h.pad;
}

// The named pipe's writer: opens it once the program has (or the harness,
// to let it go), and sends the bytes in packets, so that each read returns
// at most one chunk: up to 16 of 1 to 64 bytes, then the rest. A reader
// that goes early ends it (EPIPE).
void* feedfifo(void*) {
  int fd = __real_open("Data.txt", O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  fcntl(fd, F_SETFL, O_DIRECT);
  uint32_t state = 2166136261u;  // FNV-1a of the bytes seeds the sizes
  for (size_t i = 0; i < datasize; i++)
    state = (state ^ datatext[i]) * 16777619u;
  size_t sent = 0;
  for (int chunk = 0; sent < datasize; chunk++) {
    state = state * 1664525u + 1013904223u;
    size_t n = chunk < 16 ? (state >> 24) % 64 + 1 : datasize - sent;
    n = n < datasize - sent ? n : datasize - sent;
    if (!writeall(fd, datatext + sent, n))
      break;
    sent += n;
  }
  close(fd);
  return nullptr;
}

// Starts the pipe's writer with every signal blocked, so that libFuzzer's
// timer interrupts none of its calls: an open cut short would leave the
// program waiting for a writer.
bool startwriter(pthread_t& writer) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = pthread_create(&writer, nullptr, feedfifo, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

// Makes Data.txt what the header says; false where the harness fails.
bool makedata(const Header& h, pthread_t& writer, bool& feeding) {
  clear();
  feeding = false;
  switch (h.kind) {
    case none:
      return true;
    case directory:
      return mkdir("Data.txt", 0700) == 0;
    case fifo:
      if (mkfifo("Data.txt", 0600) != 0)
        return false;
      return feeding = startwriter(writer);
    default: {
      int fd = __real_open("Data.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0)
        return false;
      bool written = writeall(fd, datatext, datasize);
      return close(fd) == 0 && written;
    }
  }
}

// Lets the pipe's writer go, should the program not have opened it, and
// waits for it to end.
void endfeed(pthread_t writer) {
  int fd = __real_open("Data.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0)
    close(fd);
  pthread_join(writer, nullptr);
}

// The console input on descriptor 0: a pipe in packet mode, so that each
// read returns one chunk, of sizes drawn from the input itself (1 to 64
// bytes, now and then a larger one), all written before the run. 0 when it
// is ready, 1 when the pipe cannot hold that many chunks, -1 when the
// harness fails.
int feed(const uint8_t* text, size_t size) {
  int p[2];
  if (pipe2(p, O_DIRECT | O_CLOEXEC) != 0)
    return -1;
  long capacity = fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
  if (capacity < 0)
    capacity = fcntl(p[1], F_GETPIPE_SZ);
  long slots = capacity / 4096;  // a packet takes a page of the pipe
  uint32_t state = 2166136261u;  // FNV-1a of the input seeds the sizes
  for (size_t i = 0; i < size; i++)
    state = (state ^ text[i]) * 16777619u;
  int result = 0;
  for (long chunks = 0; size > 0; chunks++) {
    state = state * 1664525u + 1013904223u;
    size_t n = (state >> 24) % 64 + 1;
    if ((state >> 16) % 16 == 0 || chunks + 2 >= slots)
      n = 4096;
    n = n < size ? n : size;
    if (chunks >= slots) {
      result = 1;
      break;
    }
    if (__real_write(p[1], text, n) != (ssize_t)n) {
      result = -1;
      break;
    }
    text += n;
    size -= n;
  }
  close(p[1]);
  if (result == 0 && dup2(p[0], 0) != 0)
    result = -1;
  close(p[0]);
  return result;
}

// A call refused once with EINTR or EAGAIN before it is made, by the bits
// of the faults: which is 0 (Data.txt), 1 (standard input) or 2 (a write).
bool refuse(int which, uint8_t eintr, uint8_t eagain) {
  if (!(now.faults & (eintr | eagain)) || now.refused[which]) {
    now.refused[which] = false;
    return false;
  }
  now.refused[which] = true;
  errno = now.faults & eintr ? EINTR : EAGAIN;
  return true;
}

}  // namespace

// The program's calls, through the faults of the run.
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  if (!now.running || (fd != 0 && fd != now.datafd))
    return __real_read(fd, buffer, size);
  if (refuse(fd == 0 ? 1 : 0, 4, 8))
    return -1;
  if (fd == 0)
    return __real_read(fd, buffer, size);
  if (now.faults & 128)
    size = size < 1 ? size : 1;
  if (now.failat != (size_t)-1) {
    if (now.delivered >= now.failat) {
      errno = now.err;
      return -1;
    }
    size = size < now.failat - now.delivered ? size : now.failat - now.delivered;
  }
  ssize_t k = __real_read(fd, buffer, size);
  now.delivered += k > 0 ? (size_t)k : 0;
  return k;
}

extern "C" ssize_t __wrap_write(int fd, const void* text, size_t size) {
  if (!now.running || (fd != 1 && fd != 2))
    return __real_write(fd, text, size);
  if (refuse(2, 16, 32))
    return -1;
  if (now.faults & 64 && size > 1)
    size /= 2;
  return __real_write(fd, text, size);
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  int fd = __real_open(path, flags, mode);
  if (now.running && strcmp(path, "Data.txt") == 0)
    now.datafd = fd;
  return fd;
}

// Messages about Data.txt go to descriptor 2, which -close_fd_mask=2 sends
// to /dev/null to keep libFuzzer's log readable; libFuzzer, the sanitizers
// and the harness keep writing to the log through copies of it. Added to
// the flags here, ahead of the command line's, so that every job has it
// too.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  logfd = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (logfd < 0)
    logfd = 2;
  static char mask[] = "-close_fd_mask=2";
  static char* args[256];
  if (*argc < 1 || *argc + 1 >= (int)(sizeof args / sizeof args[0]))
    return 0;
  args[0] = (*argv)[0];
  args[1] = mask;
  for (int i = 1; i < *argc; i++)
    args[i + 1] = (*argv)[i];
  args[++*argc] = nullptr;
  *argv = args;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready && !setup())
    return skip("scratch directory");
  ready = true;
  Header h = parse(data, size);
  size_t body = size > 10 ? size - 10 : 0;
  size_t length = h.length < body ? h.length : body;
  compose(h, data + 10, length);
  // The console input first, with a closed descriptor 0 opened on
  // /dev/null as a new process has it: a writer waiting in the open of a
  // named pipe holds the lowest free descriptor.
  if (h.closedinput) {
    close(0);
  } else if (int fed = feed(data + 10 + length, body - length)) {
    return fed < 0 ? skip("the console input's pipe") : 0;
  }
  openconsole();
  pthread_t writer;
  bool feeding;
  if (!makedata(h, writer, feeding))
    return skip("Data.txt");
  static const int errs[] = {EIO, ENOMEM, EISDIR, EINVAL};
  now =
      Run{true, h.faults, errs[h.faults & 3], h.kind == failing ? h.failat : (size_t)-1, 0, -1, {}};
  resetconsole();
  int status = session();
  now.running = false;
  if (feeding)
    endfeed(writer);
  if (status != 0 && status != 1)
    abort();
  return 0;
}

// SPDX-License-Identifier: MIT
// The console's descriptors on POSIX systems: read(2) on 0 and write(2) on 1
// and 2; Data.txt through open(2) and read(2), which return what a pipe has
// as it comes.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "timeseries.h"

void openstandard() {
  // A closed descriptor would be taken by the next file opened, Data.txt:
  // its tail would then be read as the user's answers.
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDONLY) != fd)
      stop("/dev/null", errno);
}

size_t readinput(char buffer[], size_t size) {
  ssize_t k;
  while ((k = read(0, buffer, size)) < 0)
    if (errno != EINTR)
      stop("standard input", errno);
  return (size_t)k;
}

namespace {

// Writes all n bytes to descriptor fd; false, with errno set, when a write
// fails.
bool writeall(int fd, const char* text, size_t n) {
  const char* end = text + n;
  while (text < end) {
    ssize_t k = write(fd, text, end - text);
    if (k < 0 && errno != EINTR)
      return false;
    if (k > 0)
      text += k;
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
}

bool openfile(const char* name) {
  datafd = open(name, O_RDONLY | O_CLOEXEC);
  return datafd >= 0;
}

long readfile(char buffer[], size_t size) {
  ssize_t k;
  while ((k = read(datafd, buffer, size)) < 0 && errno == EINTR) {
  }
  return (long)k;
}

void closefile() {
  close(datafd);
  datafd = -1;
}

// SPDX-License-Identifier: MIT
// The session through the real console, run again in the same process as
// the fuzzer runs it: after resetconsole, a second run writes what a fresh
// process writes, whatever the first left in the console (unread answers, or
// the end of input).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "timeseries.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// In a child process: `count` runs of the session in dir, each reading the
// console input from the start of the file "input" on descriptor 0, all
// writing to the file "output" on descriptor 1.
void child(const fs::path& dir, int count) {
  if (chdir(dir.c_str()) != 0)
    exit(2);
  int in = open("input", O_RDONLY);
  int out = open("output", O_WRONLY | O_CREAT, 0600);
  if (in < 0 || out < 0 || dup2(in, 0) != 0 || dup2(out, 1) != 1)
    exit(2);
  openconsole();
  for (int i = 0; i < count; i++) {
    lseek(0, 0, SEEK_SET);
    resetconsole();
    session();
  }
  exit(0);
}

// What `count` runs of the session in one process write on the console
// input `typed`.
std::string runs(int count, const std::string& typed) {
  fs::path dir = fs::path(testing::TempDir()) / ("timeseries-session-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "Data.txt") << "4 8 2 2019\n10\n12\n14\n9\n11\n13\n15\n10\n";
  std::ofstream(dir / "input", std::ios::binary) << typed;
  EXPECT_EXIT(child(dir, count), testing::ExitedWithCode(0), "");
  std::string written = slurp(dir / "output");
  fs::remove_all(dir);
  return written;
}

TEST(SessionDeathTest, ASecondRunAfterResetIsAFreshRun) {
  for (const char* typed : {"2\nn\n3\ny\n1\n", "2\ny\n", "1\ny\n2021\n"}) {
    std::string fresh = runs(1, typed);
    EXPECT_NE(fresh.find("Do you wish to continue"), std::string::npos) << typed;
    EXPECT_EQ(runs(2, typed), fresh + fresh) << typed;
  }
}

// Data.txt as a named pipe, which cannot seek: the load reads it in one
// pass as it reads a file, and its messages are a file's, with their lines.
void frompipe(const fs::path& dir, const char* data) {
  if (chdir(dir.c_str()) != 0 || mkfifo("Data.txt", 0600) != 0)
    exit(2);
  if (fork() == 0) {
    FILE* writer = fopen("Data.txt", "w");
    fputs(data, writer);
    fclose(writer);
    _exit(0);
  }
  int in = open("/dev/null", O_RDONLY);
  if (in < 0 || dup2(in, 0) != 0)
    exit(2);
  openconsole();
  exit(session());
}

TEST(SessionDeathTest, DataFromAPipeHasAFilesMessages) {
  const struct {
    const char* data;
    const char* message;
  } table[] = {
      {"1 2 2 2000\nabc\n",
       "timeseries: Data.txt:2: observation 1 of 2 is not a number: \"abc\"\n"},
      {"1 2 2 2000\n5\n",
       "timeseries: Data.txt:2: observation 2 of 2 is missing: the file ends after observation 1 "
       "of 2\n"},
      {"4 8 2 2019\n437.4\n512,1\n",
       "timeseries: Data.txt:3: observation 2 of 8 is not a number: \"512,1\"; write 512.1 with a "
       "decimal point\n"},
      {"1 2 2 2000\r5\r501,5\r",
       "timeseries: Data.txt:3: observation 2 of 2 is not a number: \"501,5\"; write 501.5 with a "
       "decimal point\n"},
  };
  for (const auto& row : table) {
    fs::path dir = fs::path(testing::TempDir()) / ("timeseries-pipe-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EXIT(frompipe(dir, row.data), testing::ExitedWithCode(1),
                "^" + std::string(row.message) + "$")
        << row.data;
    fs::remove_all(dir);
  }
}

}  // namespace

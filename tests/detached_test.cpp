// SPDX-License-Identifier: MIT
// Windows: the program started detached, with no standard handles at all,
// as a scheduled task or a program without a console may start it. It must
// end, with status 1 (its first line cannot be written, nor its message),
// not hang, crash or claim success.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The program's path as Windows names it; under wine a Unix path is on Z:.
std::string windowspath(std::string path) {
  if (!path.empty() && path[0] == '/')
    path = "Z:" + path;
  for (char& c : path)
    if (c == '/')
      c = '\\';
  return path;
}

// The exit status of the program run detached in dir, or -1 if it did not
// end within 10 seconds.
long detached(const fs::path& dir) {
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;  // and all three handles NULL
  PROCESS_INFORMATION process;
  std::string command = "\"" + windowspath(PROGRAM) + "\"";
  std::string where = dir.string();
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      where.c_str(), &start, &process))
    return -2;
  DWORD waited = WaitForSingleObject(process.hProcess, 10000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  if (waited != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 9);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return waited == WAIT_OBJECT_0 ? (long)status : -1;
}

TEST(Detached, EndsWithStatusOne) {
  fs::path dir = fs::temp_directory_path() / "timeseries-detached";
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(detached(dir), 1) << "without Data.txt";
  std::ofstream(dir / "Data.txt") << "1 3 3 2000\n10\n20\n30\n";
  EXPECT_EQ(detached(dir), 1) << "with Data.txt";
  fs::remove_all(dir);
}

}  // namespace

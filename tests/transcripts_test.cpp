// SPDX-License-Identifier: MIT
// End-to-end transcripts: each tests/cases/*.case file gives a Data.txt, the
// console input, and the standard output, standard error and exit status that
// a run in a fresh directory must produce, to the character.
//
// Sections start with a line "=== NAME"; a section named "input -n" has its
// final newline removed, "Data.txt dir" makes Data.txt a directory, and a case
// without a Data.txt section runs where there is none. A section "run" holds
// the shell commands of the run, in which the program is the function
// "program"; without one the run is "program <input >stdout 2>stderr".
//
// The environment may name another build of the program to run, and its
// emulator: TIMESERIES_PROGRAM and TIMESERIES_EMULATOR (wine for the Windows
// build, node for the WebAssembly one). With TIMESERIES_PLATFORM=P (windows
// or node), the sections "stdout P", "stderr P" and "status P" stand for
// their Linux sections; a case has them exactly when tests/P-differences.txt
// lists it. On windows a CR before a line end is dropped from what the run
// wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::map<std::string, std::string> sections(const std::string& text) {
  std::map<std::string, std::string> out;
  std::string name, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0)
      out[name = line.substr(4)];
    else if (!name.empty())
      out[name] += line + "\n";
  }
  return out;
}

std::string setting(const char* name, const char* otherwise) {
  const char* v = getenv(name);
  return v ? v : otherwise;
}

// The cases whose output differs on the platform, from its list: the first
// field of each line that is not a comment.
std::map<std::string, std::string> differences(const std::string& platform) {
  std::map<std::string, std::string> out;
  std::istringstream in(slurp(fs::path(CASES) / ".." / (platform + "-differences.txt")));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#')
      out[line.substr(0, line.find('\t'))] = line;
  return out;
}

// What the run wrote, as the case compares it: on Windows without the CR of
// each CR LF.
std::string written(const fs::path& p, bool windows) {
  std::string text = slurp(p), out;
  for (size_t i = 0; i < text.size(); i++)
    if (!(windows && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      out += text[i];
  return out;
}

// Runs one case file.
void runcase(const fs::path& file) {
  auto s = sections(slurp(file));
  std::string name = file.stem().string();
  std::string platform = setting("TIMESERIES_PLATFORM", "");
  bool windows = platform == "windows";
  for (std::string p : {"windows", "node"}) {
    bool own = s.count("stdout " + p) || s.count("stderr " + p) || s.count("status " + p);
    ASSERT_EQ(differences(p).count(name) > 0, own)
        << "a case has its own expectation on " << p << " exactly when " << p
        << "-differences.txt lists it";
    for (const char* part : {"stdout", "stderr", "status"})
      if (p == platform && s.count(part + (" " + p)))
        s[part] = s[part + (" " + p)];
  }
  fs::path dir =
      fs::temp_directory_path() / ("timeseries-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (s.count("Data.txt"))
    spill(dir / "Data.txt", s["Data.txt"]);
  if (s.count("Data.txt dir"))
    fs::create_directory(dir / "Data.txt");
  std::string input = s.count("input -n") ? s["input -n"] : s["input"];
  if (s.count("input -n") && !input.empty())
    input.pop_back();
  spill(dir / "input", input);

  std::string run = s.count("run") ? s["run"] : "program <input >stdout 2>stderr\n";
  spill(dir / "run.sh", "program() { " + setting("TIMESERIES_EMULATOR", EMULATOR) + " '" +
                            setting("TIMESERIES_PROGRAM", PROGRAM) + "' \"$@\"; }\n" + run);
  std::string cmd = "cd '" + dir.string() + "' && timeout 10 sh run.sh";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  int code = WEXITSTATUS(status);
  ASSERT_NE(code, 124) << "the run did not end within 10 seconds";

  EXPECT_EQ(written(dir / "stdout", windows), s["stdout"]);
  EXPECT_EQ(written(dir / "stderr", windows), s["stderr"]);
  std::string want = s.count("status") ? s["status"] : "0\n";
  EXPECT_EQ(std::to_string(code) + "\n", want);
  if (!testing::Test::HasFailure())
    fs::remove_all(dir);
}

class CaseTest : public testing::Test {
 public:
  explicit CaseTest(fs::path file) : file_(std::move(file)) {}
  void TestBody() override { runcase(file_); }

 private:
  fs::path file_;
};

}  // namespace

// Each argument is a case file; each becomes a test of its own.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; i++) {
    fs::path file = argv[i];
    testing::RegisterTest("Transcript", file.stem().string().c_str(), nullptr, nullptr, __FILE__,
                          __LINE__, [file]() -> testing::Test* { return new CaseTest(file); });
  }
  return RUN_ALL_TESTS();
}

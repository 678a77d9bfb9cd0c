// End-to-end transcripts: each tests/cases/*.case file gives a Data.txt, the
// console input, and the standard output, standard error and exit status that
// a run in a fresh directory must produce, to the character.
//
// Sections start with a line "=== NAME"; a section named "input -n" has its
// final newline removed, "Data.txt dir" makes Data.txt a directory, and a case
// without a Data.txt section runs where there is none.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

std::vector<std::string> casenames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(CASES_DIR))
    if (e.path().extension() == ".case")
      names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Transcript : public testing::TestWithParam<std::string> {};

TEST_P(Transcript, Matches) {
  auto s = sections(slurp(fs::path(CASES_DIR) / (GetParam() + ".case")));
  fs::path dir = fs::temp_directory_path() / ("timeseries-" + GetParam() + "-" +
                                              std::to_string(getpid()));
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

  std::string cmd = "cd '" + dir.string() + "' && timeout 10 '" PROGRAM
                    "' <input >stdout 2>stderr";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  int code = WEXITSTATUS(status);
  ASSERT_NE(code, 124) << "the run did not end within 10 seconds";

  EXPECT_EQ(slurp(dir / "stdout"), s["stdout"]);
  EXPECT_EQ(slurp(dir / "stderr"), s["stderr"]);
  std::string want = s.count("status") ? s["status"] : "0\n";
  EXPECT_EQ(std::to_string(code) + "\n", want);
  if (!HasFailure())
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, Transcript, testing::ValuesIn(casenames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace

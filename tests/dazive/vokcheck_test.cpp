// vokcheck, run as an author runs it: in the folder of the character, on
// the sample, on a broken file and on one whose part file is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;
};

ToolRun Vokcheck(const std::filesystem::path& folder, const std::string& arguments) {
  const std::string command = "cd \"" + folder.string() + "\" && \"" + VOKCHECK_PATH + "\" " + arguments + " 2>&1";
  ToolRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class VokcheckTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vokcheck_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "parts");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::filesystem::path dir_;
};

TEST_F(VokcheckTool, TheSampleLoadsWithEveryPartPresentAndNoProblem) {
  const ToolRun run = Vokcheck(std::filesystem::path(VOK_SOURCE_DIR) / "assets", "--strict VokSmpl.vok");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("VokSmpl.vok: loads"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("cull-mode 2 (counter-clockwise)"), std::string::npos) << run.output;
  EXPECT_EQ(Count(run.output, " present\n"), 13u) << run.output;
  EXPECT_EQ(run.output.find("MISSING"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"歩く\"  48 frames, 13 to 13 keys per frame"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("problems: 0"), std::string::npos) << run.output;
}

TEST_F(VokcheckTool, ABrokenFileListsEveryErrorWithItsPlace) {
  Write("bad.vok", "vok 1\ncull-mode 9x\nright-handed no\nextra-flag 0\npart \"a.x\"\nmotion \"m\"\nframe\nkey 4\n");
  const ToolRun run = Vokcheck(dir_, "bad.vok");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("does not load (code 3)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("error: bad.vok:2:11: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("error: bad.vok:8:5: key names part 4"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("error: bad.vok:9:1: "), std::string::npos) << run.output;
}

TEST_F(VokcheckTool, AMissingPartFileIsAWarningThatStrictTurnsIntoFailure) {
  Write("parts/here.x", "xof 0303txt 0032\n");
  Write("c.vok",
        "vok 1\ncull-mode ccw\nright-handed no\nextra-flag 0\npart \"parts\\here.x\"\npart \"parts\\gone.x\"\n"
        "motion \"\x95\xE0\x82\xAD\"\nframe\nkey 0\nkey 1\nend\n");
  const ToolRun plain = Vokcheck(dir_, "c.vok");
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_NE(plain.output.find("parts\\here.x"), std::string::npos) << plain.output;
  EXPECT_EQ(Count(plain.output, " present\n"), 1u) << plain.output;
  EXPECT_NE(plain.output.find("warning: part 1: no file parts/gone.x"), std::string::npos) << plain.output;
  EXPECT_EQ(Vokcheck(dir_, "--strict c.vok").exitCode, 3);
  EXPECT_EQ(Vokcheck(dir_, "").exitCode, 2);
}

}  // namespace

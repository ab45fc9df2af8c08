// The log library in-process: which channels a setting turns on, and lines
// from many threads arriving whole in the file.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vok_log.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the log library inside the test process through its two environment variables. Use sets
// them and then calls VokLog_Reconfigure to apply them; the tests write with VokLog and compare
// the whole file with the text they expect. TearDown clears both and reconfigures again, so no
// setting leaks into the next test. The file name varies only by process id, so tests within one
// process must not run at the same time.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Log : public ::testing::Test {
 protected:
  std::string file = (std::filesystem::temp_directory_path() / ("vok-log-" + std::to_string(getpid()))).string();
  void Use(const char* channels) {
    // Lines left from the previous setting would spoil the comparison of the whole file.
    std::filesystem::remove(file);
    setenv("VOK_LOG", channels, 1);
    setenv("VOK_LOG_FILE", file.c_str(), 1);
    VokLog_Reconfigure();
  }
  void TearDown() override {
    unsetenv("VOK_LOG");
    unsetenv("VOK_LOG_FILE");
    VokLog_Reconfigure();
    std::filesystem::remove(file);
  }
};

TEST_F(Log, SettingsTurnOnExactlyTheirChannels) {
  struct Case {
    const char* setting;
    const char* on;  // the channels that write, in VOK_LOG_CHANNELS order
  } cases[] = {
      {"", ""},
      {"d3dx", "d3dx"},
      {"file,win32", "file win32"},
      {"all", "file dazive d3dx d3d8 win32"},
      {",d3d8,,", "d3d8"},
      {"d3dxx", ""},  // not a channel, and not a prefix of one either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Use(c.setting);
    std::string on;
    for (const char* channel : {"file", "dazive", "d3dx", "d3d8", "win32"}) {
      // Writes to each channel whether it is on or not, so a line let through by a disabled one
      // shows up in the file.
      VokLog(channel, "x");
      if (VokLog_Enabled(channel)) on += (on.empty() ? "" : " ") + std::string(channel);
    }
    EXPECT_EQ(on, c.on);
    std::string expected;
    // Turns "file win32" into "[file] x\n[win32] x\n": the first pass ends at the space at 4 and
    // moves on to 5, the second finds no space and ends the loop.
    for (size_t at = 0; at < on.size();) {
      size_t space = on.find(' ', at);
      expected += "[" + on.substr(at, space == std::string::npos ? std::string::npos : space - at) + "] x\n";
      at = space == std::string::npos ? on.size() : space + 1;
    }
    EXPECT_EQ(Read(file), expected);
  }
}

TEST_F(Log, ListsAreCheckedWithTheFirstUnknownNameNamed) {
  char bad[16] = "";
  EXPECT_TRUE(VokLog_CheckList("all,d3dx", bad, sizeof bad));
  // Case matters: D3DX is refused although d3dx is a channel, and it is reported rather than the
  // later "bogus".
  EXPECT_FALSE(VokLog_CheckList("file,D3DX,bogus", bad, sizeof bad));
  EXPECT_STREQ(bad, "D3DX");
}

TEST_F(Log, LongLinesAndErrnoSurvive) {
  Use("dazive");
  // The differing last letter and the number after it reveal a line cut short at its end.
  std::string longText(5000, 'a');
  longText.back() = 'z';
  // A nonzero value set beforehand shows whether the logging call disturbs it.
  errno = EACCES;
  VokLog("dazive", "%s|%d", longText.c_str(), 7);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Read(file), "[dazive] " + longText + "|7\n");
}

TEST_F(Log, LinesFromManyThreadsNeverInterleave) {
  Use("all");
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Long enough that two writes per line would be cut by the others.
      std::string body(600, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) VokLog("d3d8", "%d %d %s end", t, i, body.c_str());
    });
  for (std::thread& th : threads) th.join();
  std::istringstream lines(Read(file));
  std::set<std::pair<int, int>> seen;
  std::string line;
  while (std::getline(lines, line)) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[d3d8] %d %d", &t, &i), 2) << line.substr(0, 80);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    std::string body(600, static_cast<char>('a' + t));
    ASSERT_EQ(line, "[d3d8] " + std::to_string(t) + " " + std::to_string(i) + " " + body + " end");
    seen.insert({t, i});
  }
  // The set drops repeats, so 8 * 500 = 4000 distinct pairs mean that no line was lost.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace

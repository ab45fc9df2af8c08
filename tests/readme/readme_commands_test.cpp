// Each command line the README shows (an indented line that runs something
// from build/default/) runs as a new user would type it, in a fresh folder
// holding only a copy of assets/, with no display: it must end with 0 and
// leave the files it names under out/. build/default becomes this build's
// folder, so the sanitizer build runs the same lines. ./run and ./test are not run here:
// they install packages and build the project, which is what CI's ./test
// itself does; `cmake --build ... regenerate-assets` is checked by the
// generator's own test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ReadmeCommands() {
  std::vector<std::string> commands;
  std::istringstream lines(Read(README_PATH));
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find_first_not_of(' ');
    if (at >= 4 && at != std::string::npos && line.find("build/default/", at) != std::string::npos)
      commands.push_back(line.substr(at));
  }
  return commands;
}

// The words of a command line as the shell splits them (single quotes only).
std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// The value after `option` in a command; empty when absent.
std::string OptionValue(const std::string& command, const std::string& option) {
  std::vector<std::string> words = Words(command);
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == option) return words[i + 1];
  return {};
}

TEST(Readme, EveryCommandLineRunsOnAFreshCopyOfTheSample) {
  const std::vector<std::string> commands = ReadmeCommands();
  ASSERT_FALSE(commands.empty()) << "no command lines found in " << README_PATH;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const fs::path work = fs::temp_directory_path() / ("vok-readme-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(ASSETS_DIR, work / "assets", fs::copy_options::recursive);
    std::string line = command;
    const std::string build = BUILD_DIR;
    for (size_t at = line.find("build/default/"); at != std::string::npos;
         at = line.find("build/default/", at + build.size()))
      line.replace(at, std::string("build/default").size(), build);
    const std::string shell = "cd '" + work.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u VOK_LOG " +
                              "-u VOK_LOG_FILE timeout 300 " + line + " >out.txt 2>err.txt </dev/null";
    const int status = std::system(shell.c_str());
    const std::string out = Read(work / "out.txt");
    const std::string err = Read(work / "err.txt");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(err.find("cannot"), std::string::npos) << err;
    for (const std::string& word : Words(command)) {
      if (word.rfind("out/", 0) == 0) {
        EXPECT_TRUE(fs::exists(work / word) && fs::file_size(work / word) > 0) << word << " was not written";
      }
    }
    if (std::string sheet = OptionValue(command, "--sheet"); !sheet.empty()) {
      std::string png = Read(work / sheet);
      EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << sheet;
    }
    if (std::string dir = OptionValue(command, "--capture"); !dir.empty()) {
      EXPECT_TRUE(fs::exists(work / dir / "frame-00000.png")) << dir;
    }
    if (std::string log = OptionValue(command, "--log-file"); !log.empty()) {
      std::string text = Read(work / log);
      EXPECT_EQ(text.rfind("[", 0), 0u) << log << ": " << text.substr(0, 200);
      EXPECT_EQ(text.find("failed"), std::string::npos) << text;
    } else if (!OptionValue(command, "--log").empty()) {
      EXPECT_NE(err.find("[dazive] load \"VokSmpl.vok\": ok"), std::string::npos) << err;
    }
    if (command.find(" --json") != std::string::npos) {
      EXPECT_EQ(out.rfind("{", 0), 0u) << out;
    }
    fs::remove_all(work);
  }
}

}  // namespace

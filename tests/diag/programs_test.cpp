// Every program behaves as its ecosystem expects: --help and -h on standard
// output with exit 0, --version as one line with the project's version, and
// a usage error as one line and a hint on standard error with exit 2, having
// started nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vok_version.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Starts the built programs through the shell and checks the exit code and both output streams.
// RunProgram does one run in a scratch folder and hands back a Result; the first test feeds it the
// rows of kPrograms, the second gives the viewer output paths that can or cannot be made. The
// scratch folder is named by process id alone and removed after each run, so runs must follow one
// another, and relative paths in the arguments refer to a folder that is gone afterwards.
struct Result {
  int code = -1;
  std::string out, err;
};

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Without the display variables a program cannot open a window on the desktop, and with /dev/null
// as input it cannot wait for typing. `args` is pasted in unquoted, so it may hold several words.
// The code is -1 if the command did not exit normally, and 124 after 60 seconds.
Result RunProgram(const std::string& program, const std::string& args) {
  const fs::path work = fs::temp_directory_path() / ("vok-programs-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::string cmd = "cd '" + work.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 '" + program + "' " +
                    args + " >out 2>err </dev/null";
  int status = std::system(cmd.c_str());
  Result r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Read(work / "out");
  r.err = Read(work / "err");
  fs::remove_all(work);
  return r;
}

// Counts newline characters, so an unfinished last line is left out: "a\nb" gives 1.
long Lines(const std::string& text) {
  long n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// A program may have several rows, each adding one more phrase of its help and one more usage
// error.
struct Program {
  const char* name;
  const char* path;
  const char* helpMentions;  // something only that program's help says
  const char* usageError;    // arguments that are wrong for it
  const char* errorText;
};

const Program kPrograms[] = {
    {"vokviewer", VOKVIEWER_PATH, "--watch", "--headless stray", "unexpected argument \"stray\""},
    {"vokviewer", VOKVIEWER_PATH, "--log CHANNELS", "--headless --ticks 5 --input 6:key=F3", "past the last tick 5"},
    {"win32demo", WIN32DEMO_PATH, "[--] [WORDS...]", "--headless --input '3:key=F2;2:key=F3'", "event 2"},
    {"xinfo", XINFO_PATH, "--json", "--jsn head.x", "unknown option --jsn"},
    {"xinfo", XINFO_PATH, "FILE.x", "a.x b.x", "one file at a time"},
};

TEST(Programs, HelpVersionAndUsageErrorsFollowTheConventions) {
  for (const Program& p : kPrograms) {
    // The arguments are part of the trace because the name alone does not tell the rows of one
    // program apart.
    SCOPED_TRACE(std::string(p.name) + " " + p.usageError);
    for (const char* help : {"--help", "-h"}) {
      Result r = RunProgram(p.path, help);
      EXPECT_EQ(r.code, 0) << help;
      EXPECT_NE(r.out.find(std::string("Usage: ") + p.name), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(p.helpMentions), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
    Result v = RunProgram(p.path, "--version");
    EXPECT_EQ(v.code, 0);
    // Compares the whole output, so an extra line fails as well.
    EXPECT_EQ(v.out, std::string(p.name) + " " + VOK_VERSION + "\n");
    Result bad = RunProgram(p.path, p.usageError);
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(Lines(bad.err), 2) << bad.err;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // "starts with" test.
    EXPECT_EQ(bad.err.rfind(std::string(p.name) + ": ", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find(p.errorText), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("--help"), std::string::npos) << bad.err;
  }
}

TEST(Programs, OutputsAreMadeWithTheirFoldersOrRefusedBeforeTheStart) {
  const fs::path work = fs::temp_directory_path() / ("vok-outputs-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(ASSETS_DIR, work / "assets", fs::copy_options::recursive);
  // Made: nested folders that do not exist yet.
  Result made = RunProgram(
      VOKVIEWER_PATH, "--headless --ticks 2 --dir '" + (work / "assets").string() + "' --capture '" +
                          (work / "a/frames").string() + "' --sheet '" + (work / "b/c/s.png").string() + "' --trace '" +
                          (work / "d/t.txt").string() + "' --log all --log-file '" + (work / "e/l.txt").string() + "'");
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(fs::exists(work / "a/frames/frame-00000.png"));
  EXPECT_GT(fs::file_size(work / "b/c/s.png"), 0u);
  EXPECT_GT(fs::file_size(work / "d/t.txt"), 0u);
  EXPECT_GT(fs::file_size(work / "e/l.txt"), 0u);
  // Refused: a folder where a file must be, a file where a folder must be.
  std::ofstream(work / "plain") << "x";
  // "plain" is a regular file: --capture needs a folder there, --sheet and --log-file need it as a
  // parent folder. --trace is given an existing folder instead of a file.
  for (const std::string& option : {"--capture '" + (work / "plain").string() + "'",
                                    "--sheet '" + (work / "plain/s.png").string() + "'",
                                    "--trace '" + work.string() + "'",
                                    "--log all --log-file '" + (work / "plain/l.txt").string() + "'"}) {
    SCOPED_TRACE(option);
    Result r = RunProgram(VOKVIEWER_PATH,
                          "--headless --ticks 2 --log win32 --dir '" + (work / "assets").string() + "' " + option);
    EXPECT_EQ(r.code, 2);
    // The exit code alone would not show when the refusal came; the win32 channel is turned on in
    // the command so that a created window would leave this line.
    EXPECT_EQ(r.err.find("[win32] CreateWindowExA"), std::string::npos) << "the program started:\n" << r.err;
  }
  fs::remove_all(work);
}

}  // namespace

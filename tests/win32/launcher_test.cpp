// The launcher end to end: the demo program, started as its own process,
// headless with a script; and the option and script errors that stop it
// before anything starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The code stays at -1 unless the run ended by a normal exit, so a killed run cannot match the 0,
// 1 or 2 the tests expect.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, with no error of its own.
std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the demo with the arguments (already shell-quoted) and no display.
Result RunDemo(const std::string& args, const std::string& env = "") {
  // mkdtemp writes the final name over the X's, so this has to be a writable array, and dir may be
  // copied from it only after the call.
  char templ[] = "/tmp/vok-launcher-XXXXXX";
  EXPECT_NE(mkdtemp(templ), nullptr);
  std::string dir = templ;
  // env first drops both display variables and then applies the caller's assignments, so a test
  // can put DISPLAY back with a value of its own. The arguments go in unquoted for the shell to
  // split, and standard input is empty so that nothing can wait on a terminal.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " '" + std::string(VOK_WIN32DEMO) + "' " + args +
                        " >" + dir + "/out 2>" + dir + "/err </dev/null";
  int status = std::system(command.c_str());
  Result r;
  // std::system gives a wait status, not the exit code, so it has to be unpacked before a test can
  // compare it with 2.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(dir + "/out");
  r.err = Slurp(dir + "/err");
  std::filesystem::remove_all(dir);
  return r;
}

TEST(Launcher, BadOptionsAndScriptsStopWithCode2BeforeTheProgramStarts) {
  struct Case {
    const char* args;
    const char* message;
  };
  // Each message is matched as a substring of standard error. The bad size has a capital letter O
  // in place of a zero, and since the event before it is valid, the error has to name event 2:
  // events count from 1.
  const Case cases[] = {
      {"--bogus", "unknown option --bogus"},
      {"--ticks", "--ticks needs a value"},
      {"--input '10:key=F2;20:size=80Ox600'", "event 2 (\"20:size=80Ox600\"): expected size=WIDTHxHEIGHT"},
      {"--input '10:key=F22'", "unknown key \"F22\""},
      {"--fail Direct3DCreate9", "--fail: unknown call \"Direct3DCreate9\""},
      {"--dir /nonexistent/vok", "cannot change to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = RunDemo(std::string("--headless ") + c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // WinMain never ran
  }
}

TEST(Launcher, AskingForAWindowWithoutADisplayStopsWithCode2) {
  // Both display variables are still unset here; only the SDL driver is named, and the refusal has
  // to give the missing DISPLAY as its reason.
  Result r = RunDemo("--window", "SDL_VIDEODRIVER=x11");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--window: no display to open a window on: DISPLAY is not set"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // A DISPLAY that names no server is refused at once, SDL never tried.
  int unused = 900;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
  r = RunDemo("--window", "DISPLAY=:" + std::to_string(unused));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("DISPLAY=:" + std::to_string(unused) + ": no X server"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Launcher, HelpDescribesEveryOption) {
  Result r = RunDemo("--help");
  EXPECT_EQ(r.code, 0);
  for (const char* option : {"--headless", "--window", "--realtime", "--dir", "--ticks", "--capture", "--sheet",
                             "--input", "--trace", "--fail", "--log", "--log-file", "--watch", "--version", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(Launcher, WithoutADisplayTheRunIsHeadlessWithANoteAndEndsByItself) {
  // The two counts agree with the periods: 43 periods of 50 ms make 2150 ms, in which 100 ms fits
  // 21 times, and 43 + 21 = 64.
  Result r = RunDemo("");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("no display available"), std::string::npos) << r.err;
  // 64 ticks of two timers (50 ms and 100 ms), then the window is closed.
  EXPECT_NE(r.out.find("WM_DESTROY after 43 ticks and 21 window timer messages"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("exit 0"), std::string::npos);
}

TEST(Launcher, ScriptedHeadlessRunDeliversWhatAUserWould) {
  // The quotes keep the shell from reading the semicolons as command separators, and hold "two
  // words" together as one argument, which the program's command line must show quoted again.
  Result r = RunDemo("--headless --ticks 0 --input '2:key=F1;3:lbutton-down;4:lbutton-up;5:maximize;6:key=Esc' "
                     "one 'two words'");
  EXPECT_EQ(r.code, 0);
  // The numbers are Win32's: key 112 is F1 and 27 is Escape, WM_SIZE 0 is restored and 2
  // maximized, and answer 1 is IDOK. The click at 160,120 is the middle of the 320x240 client
  // area.
  const char* expected[] = {
      "command line: \"one \"two words\"\"",
      "WM_SIZE 0 320x240",
      "tick 1 (timer 1)",
      "WM_KEYDOWN 112",
      "message box -> 1",
      "WM_LBUTTONDOWN 160,120",
      "WM_LBUTTONUP 160,120",
      "WM_SIZE 2 1920x1057",
      "WM_KEYDOWN 27",
      "WM_CLOSE",
      "WM_DESTROY after",
      "WM_NCDESTROY",
      "exit 0",
  };
  // Each search starts where the last line was found, which proves the order while letting other
  // output stand in between.
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.out;
    at = found;
  }
  EXPECT_NE(r.err.find("message box: Win32デモ: こんにちは"), std::string::npos) << r.err;
}

TEST(Launcher, RealtimeHeadlessRunsGiveTheSameMessages) {
  Result r = RunDemo("--headless --realtime --ticks 6 --input '2:key=Home'");
  EXPECT_EQ(r.code, 0);
  // Six ticks of the two timers, however the clock split them.
  int callbacks = -1, windowTimers = -1;
  size_t at = r.out.find("WM_DESTROY after ");
  // The position is used as an offset into the text below, so a missing line has to end the test
  // here.
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "WM_DESTROY after %d ticks and %d", &callbacks, &windowTimers), 2);
  EXPECT_EQ(callbacks + windowTimers, 6);
  EXPECT_NE(r.out.find("WM_KEYDOWN 36"), std::string::npos);
}

TEST(Launcher, FailedClassRegistrationReachesTheProgram) {
  // Exit code 1 and the text on standard output are the program's own answer to the failed call;
  // the launcher's refusals end with 2 and leave standard output empty.
  Result r = RunDemo("--headless --fail RegisterClassExA");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("RegisterClassExA failed"), std::string::npos);
}

}  // namespace

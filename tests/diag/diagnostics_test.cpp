// The real viewer on broken copies of the sample, with --log: each fault
// named by its channel (which file, how its name resolved, which line of the
// character file, which call). And --watch: a save in the character's
// folder reloads it once, a failed reload shows only in the log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Runs the viewer as a child process on a private copy of the assets and searches the text it
// leaves behind. The fixture makes the copy and builds the command line; a test spoils the copy or
// picks options, starts the program through Run or its own fork, then looks for substrings in
// standard error or the log file. Spoiling comes before the start, except in the watch test, where
// files are saved while the viewer runs and WaitFor polls the log to keep step with it.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" in
// "aaa" gives 2.
long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Changes the first occurrence only. The assertion keeps a case from running unnoticed on an
// unspoiled file once the sample's wording changes; it leaves just this function, so the caller
// goes on, already marked as failed.
void Replace(const fs::path& p, const std::string& from, const std::string& to) {
  std::string text = Read(p);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  Write(p, text);
}

class Diagnostics : public ::testing::Test {
 protected:
  fs::path work;
  // The logs and err.txt lie beside this folder, not in it, so replacing the copy keeps them and
  // writing them changes nothing in the folder being watched.
  fs::path assets;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work = fs::temp_directory_path() / ("vok-diag-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    // A folder kept by an earlier failed run under the same process id would otherwise mix its
    // files into this copy.
    fs::remove_all(work);
    fs::create_directories(work);
    assets = work / "assets";
    fs::copy(ASSETS_DIR, assets, fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work);
  }

  // The quotes hold a path with spaces together, so the paths must contain no single quote.
  // `options` goes in as it is: it may hold several words and brings its own quotes.
  std::string Command(const std::string& options) const {
    return "'" + std::string(VOKVIEWER_PATH) + "' --headless --dir '" + assets.string() + "' " + options;
  }

  int Run(const std::string& options, std::string* err) {
    // The log variables are unset so that a developer's own settings cannot turn channels on in
    // the cases that expect none. After 300 seconds `timeout` ends the viewer and Run returns 124.
    std::string cmd = "env -u VOK_LOG -u VOK_LOG_FILE timeout 300 " + Command(options) + " >/dev/null 2>'" +
                      (work / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    *err = Read(work / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(Diagnostics, EachFaultIsNamedOnItsChannel) {
  struct Case {
    const char* name;
    // Receives the copied assets folder before the start; it does nothing where the options alone
    // bring about the case.
    std::function<void(const fs::path&)> spoil;
    const char* options;
    std::vector<std::string> expected;    // in this order on standard error
    std::vector<std::string> notExpected;
  };
  // Each doubled backslash here is a single one in the character file and in the log.
  const Case cases[] = {
      {"a part named in another case resolves, and says to what",
       [](const fs::path& a) { Replace(a / "VokSmpl.vok", "\"parts\\head.x\"", "\"PARTS\\Head.X\""); },
       "--log file,d3dx --ticks 1",
       {"[file] \"PARTS\\Head.X\" -> parts/head.x", "[d3dx] mesh \"PARTS\\Head.X\": loaded: 325 vertices, 488 faces",
        "[file] \"PARTS\\face.png\" -> parts/face.png"},
       {"message box"}},
      {"a missing texture is named with the folder searched",
       [](const fs::path& a) { fs::remove(a / "parts" / "face.png"); },
       "--log file,d3dx --ticks 1",
       {"[file] \"parts\\face.png\": not found: no \"face.png\" in parts/, in any case",
        "[d3dx] texture \"parts\\face.png\": failed: the file cannot be read"},
       {"[d3dx] texture \"parts\\skin.png\": failed"}},
      {"a broken mesh says which file and why, and the box gets no hint when logging",
       [](const fs::path& a) { Write(a / "parts" / "head.x", "xof 0303txt 0032\nMesh {\n 3;\n"); },
       "--log d3dx",
       {"[d3dx] mesh \"parts\\torso.x\": loaded", "[d3dx] mesh \"parts\\head.x\": the file does not parse",
        "[d3dx] mesh \"parts\\head.x\": failed: ", "message box:"},
       {"hint:"}},
      {"a character file fault is given with its line and column",
       [](const fs::path& a) { Replace(a / "VokSmpl.vok", "cull-mode ccw", "cull-mode sideways"); },
       "--log dazive",
       {"[dazive] load \"VokSmpl.vok\": failed with code", "[dazive]   VokSmpl.vok:8:11: ", "message box:"},
       {"hint:"}},
      {"without --log a start-up box adds one hint naming it",
       [](const fs::path& a) { Replace(a / "VokSmpl.vok", "cull-mode ccw", "cull-mode sideways"); },
       "",
       {"message box:", "hint: run with --log all"},
       {"[dazive]"}},
      {"a device that cannot be made, and a reset on resize",
       [](const fs::path&) {},
       "--log d3d8 --ticks 3 --input 2:size=800x600",
       {"[d3d8] Direct3DCreate8(220): created", "[d3d8] CreateDevice D3DDEVTYPE_REF", ": D3D_OK",
        "[d3d8] Reset 800x600: D3D_OK"},
       {"[d3dx]", "[file]"}},
      {"the window's life on the win32 channel",
       [](const fs::path&) {},
       "--log win32 --ticks 2",
       {"[win32] CreateWindowExA \"Vokサンプル Ver1.01\" (class DX8 Main Window): window", "client 640x500",
        "[win32] DestroyWindow"},
       {"MessageBoxA"}},
      {"a message box with its answer on the win32 channel",
       [](const fs::path&) {},
       "--log win32 --fail CreateDevice:REF",
       {"message box:", "[win32] MessageBoxA \"Vokサンプル Ver1.01\": \"DirectXが正常に稼動しませんでした。\" -> 1"},
       {"hint:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case's damage, so each case has one fault only.
    fs::remove_all(assets);
    fs::copy(ASSETS_DIR, assets, fs::copy_options::recursive);
    c.spoil(assets);
    std::string err;
    Run(c.options, &err);
    size_t at = 0;
    for (const std::string& line : c.expected) {
      size_t found = err.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << err;
      // The next search starts at this match, not after it, so two expected pieces may sit on one
      // line, as a call's name and its ": D3D_OK" can. A string listed twice would be met by a
      // single match.
      at = found;
    }
    for (const std::string& line : c.notExpected) EXPECT_EQ(err.find(line), std::string::npos) << line << "\n" << err;
  }
}

TEST_F(Diagnostics, LogFileTakesTheLinesAndStandardErrorKeepsTheRest) {
  Replace(assets / "VokSmpl.vok", "cull-mode ccw", "cull-mode sideways");
  std::string err;
  // The folder "logs" does not exist yet, so the viewer has to create it. A failed load still ends
  // with exit code 0.
  EXPECT_EQ(Run("--log all --log-file '" + (work / "logs" / "run.log").string() + "'", &err), 0);
  std::string log = Read(work / "logs" / "run.log");
  EXPECT_NE(log.find("[dazive]   VokSmpl.vok:8:11: "), std::string::npos) << log;
  EXPECT_NE(log.find("[win32] MessageBoxA"), std::string::npos) << log;
  EXPECT_EQ(err.find("[dazive]"), std::string::npos) << err;
  EXPECT_NE(err.find("message box:"), std::string::npos) << err;
}

// Waits (at most a minute) until the file holds `count` of `what`.
bool WaitFor(const fs::path& file, const std::string& what, long count) {
  for (int i = 0; i < 600; ++i) {
    // Several lines may arrive between two polls, so the count can jump past the target; exact
    // counts are checked by the caller afterwards.
    if (Count(Read(file), what) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST_F(Diagnostics, WatchReloadsOnceForEachSaveAndAFailedReloadShowsOnlyInTheLog) {
  const fs::path log = work / "run.log";
  // With `exec` the shell and then env are replaced by the viewer, so the forked pid is the
  // viewer's own and SIGTERM reaches it.
  std::string cmd = "exec env -u VOK_LOG -u VOK_LOG_FILE " +
                    Command("--ticks 0 --watch --log dazive,d3dx --log-file '" + log.string() + "'") + " 2>'" +
                    (work / "err.txt").string() + "'";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit ends the child without running the test program's exit
    // handlers a second time.
    _exit(127);
  }
  // Begins the line of a good and of a failed load alike, so counting it counts attempts; adding
  // ": failed" picks out the failures.
  const std::string load = "[dazive] load \"VokSmpl.vok\"";
  // One load logs 13 mesh lines, so 26 below means a second load. The checks up to the kill are
  // EXPECT, because an ASSERT would leave the test with the viewer still running.
  EXPECT_TRUE(WaitFor(log, "[d3dx] mesh", 13));
  // An editor's save: two files written and closed at once give one reload.
  Write(assets / "parts" / "head.x", Read(assets / "parts" / "head.x"));
  Write(assets / "parts" / "face.png", Read(assets / "parts" / "face.png"));
  EXPECT_TRUE(WaitFor(log, "[d3dx] mesh", 26));
  // Gives a surplus reload time to show itself; the wait above is already content with one.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(Count(Read(log), load), 2) << Read(log);
  // A save by renaming a new file over the old: the reload fails; the viewer
  // stays silent, the log says why.
  std::string broken = Read(assets / "VokSmpl.vok");
  // 13 is the length of "cull-mode ccw".
  broken.replace(broken.find("cull-mode ccw"), 13, "cull-mode sideways");
  Write(assets / ".VokSmpl.vok.new", broken);
  // Both names are in one folder, so the rename swaps the file in one step and the viewer can
  // never read it half written.
  fs::rename(assets / ".VokSmpl.vok.new", assets / "VokSmpl.vok");
  EXPECT_TRUE(WaitFor(log, load + ": failed", 1)) << Read(log);
  kill(pid, SIGTERM);
  int status = 0;
  // Once the child is reaped nothing more is written, so the log read next is final.
  waitpid(pid, &status, 0);
  std::string text = Read(log);
  EXPECT_NE(text.find("[dazive]   VokSmpl.vok:8:11: "), std::string::npos) << text;
  EXPECT_EQ(Count(text, load), 3) << text;
  EXPECT_EQ(Read(work / "err.txt").find("message box"), std::string::npos);
}

}  // namespace

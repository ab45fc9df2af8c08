// The real vokviewer on the headless display, driven by input scripts: what
// a user would see, frame by frame, and how each run ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PngImage.h"

namespace fs = std::filesystem;

namespace {

// Plays the viewer with scripted input and judges the captured frames, the call trace, standard
// error and the exit code. Start makes one run on the test's copy of the assets and returns it all
// as a ViewerResult. Several tests set a scripted run against a plain one at the same frame index,
// which makes sense only while both present a frame for each tick. The long run at the end
// bypasses Start and forks by itself, because it must sample the memory of a living process.
struct ViewerResult {
  int exitCode = -1;
  std::string err;
  std::vector<PngImage> frames;
  // Stays empty unless the run was started with `trace`.
  std::string trace;
};

// The assets are copied once per test, not once per run, so a file that a test removes or breaks
// stays so for each later Start in it.
class ViewerRun : public ::testing::Test {
 protected:
  fs::path work;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work = fs::temp_directory_path() / ("vok-e2e-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(ASSETS_DIR, work / "assets", fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work);
  }

  // Runs the viewer in the copied assets folder with the launcher options.
  ViewerResult Start(const std::string& options, bool trace = false) {
    const fs::path captures = work / "frames";
    // A test may start several runs; frames left by a longer one would be taken for frames of this
    // one.
    fs::remove_all(captures);
    fs::create_directories(captures);
    std::string cmd = "timeout 300 '" + std::string(VOKVIEWER_PATH) + "' --headless --dir '" +
                      (work / "assets").string() + "' --capture '" + captures.string() + "' " + options;
    fs::remove(work / "trace.txt");  // the trace appends to its file
    if (trace) cmd += " --trace '" + (work / "trace.txt").string() + "'";
    cmd += " >'" + (work / "out.txt").string() + "' 2>'" + (work / "err.txt").string() + "'";
    ViewerResult run;
    const int status = std::system(cmd.c_str());
    // After 300 seconds `timeout` ends the viewer and the code is 124, so a hang fails the checks
    // for 0.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = Read(work / "err.txt");
    if (trace) run.trace = Read(work / "trace.txt");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(captures)) files.push_back(e.path());
    // A directory is listed in no particular order. The frame numbers are padded with zeros, so
    // sorting by name puts frame k at index k.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) run.frames.push_back(PngImage::Load(f.string()));
    return run;
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ViewerRun, FirstFrameShowsTheCharacterAndMatchesItsReference) {
  const ViewerResult run = Start("--ticks 1");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(run.frames.empty());
  const PngImage& first = run.frames.front();
  const Coverage c = Measure(first);
  // For a window of 640x500 this asks for more than 6400 covered pixels, and the next line for a
  // centre within 80 pixels of 320.
  EXPECT_GT(c.count, first.width * first.height / 50) << "the character covers part of the window";
  EXPECT_NEAR(c.CentreX(), first.width / 2.0, first.width / 8.0) << "centred";

  const std::string reference = std::string(REFERENCE_DIR) + "/first-frame.png";
  const PngImage expected = PngImage::Load(reference);
  // Without a reference the frame is saved and the test fails. The failure also makes TearDown
  // keep the folder, so the saved frame can be looked at.
  if (expected.Empty()) {
    first.Save((work / "first-frame.png").string());
    GTEST_FAIL() << "no reference; the frame is in " << (work / "first-frame.png");
  }
  const long over = CountDifferent(first, expected, 2, (work / "first-frame-diff.png").string());
  // Differing sizes give a negative count, which would slip under the upper limit below, so it is
  // ruled out first. That limit is 320 pixels for a 640x500 frame.
  EXPECT_GE(over, 0) << "sizes differ";
  EXPECT_LE(over, first.width * first.height / 1000) << "pixels over tolerance; see " << work;
}

TEST_F(ViewerRun, FramesChangeAlongTheWalk) {
  const ViewerResult run = Start("--ticks 12");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_GE(run.frames.size(), 10u);
  EXPECT_GT(CountDifferent(run.frames[2], run.frames[8], 2), 100);
}

TEST_F(ViewerRun, UnloadClearsToBlackAndReloadPlaysMotionZeroWithTheTransformReset) {
  const ViewerResult plain = Start("--ticks 12");
  // Home twice and Left once change both scale and position before F2 unloads at tick 5, so there
  // is a changed transform for the reload at tick 8 to reset. Frames 6 and 7 lie between the two.
  const ViewerResult run = Start("--ticks 12 --input '2:key=Home;3:key=Home;4:key=Left;5:key=F2;8:key=F3'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The frames are compared by index below, so the unloaded ticks must present frames too.
  ASSERT_EQ(run.frames.size(), plain.frames.size());
  const size_t n = run.frames.size();
  // Frame k is presented at tick k (frame 0 comes from showing the window).
  EXPECT_GT(Measure(run.frames[4]).Width(), Measure(plain.frames[4]).Width()) << "Home scaled it up";
  EXPECT_EQ(Measure(run.frames[6]).count, 0) << "after F2 the frame is black";
  EXPECT_EQ(Measure(run.frames[7]).count, 0);
  // The last frame comes after the F3 of tick 8. Its height may differ from the walk's by a tenth
  // of the window, 50 pixels of 500, because the two motions hold different poses.
  const Coverage reloaded = Measure(run.frames[n - 1]);
  EXPECT_GT(reloaded.count, 0) << "F3 brings it back";
  // Motion 0 is not the walk: the reloaded frames differ from the walk's.
  EXPECT_GT(CountDifferent(run.frames[n - 1], plain.frames[n - 1], 2), 100);
  // The transform is back at its defaults: about the size of the walk.
  EXPECT_NEAR(reloaded.Height(), Measure(plain.frames[n - 1]).Height(), plain.frames[0].height / 10.0);
}

TEST_F(ViewerRun, KeysMoveScaleAndTurnTheCharacter) {
  const ViewerResult plain = Start("--ticks 4");
  // Frame 3 follows the key presses at ticks 1 and 2, so it shows the effect of both.
  const Coverage base = Measure(plain.frames[3]);
  const struct {
    const char* script;
    const char* what;
  } cases[] = {{"1:key=Home;2:key=Home", "Home"},
               {"1:key=End;2:key=End", "End"},
               {"1:key=Left;2:key=Left", "Left"},
               {"1:key=Right;2:key=Right", "Right"},
               {"1:key=Up;2:key=Up", "Up"},
               {"1:key=Down;2:key=Down", "Down"},
               {"1:key=Insert;2:key=Insert", "Insert"},
               {"1:key=Delete;2:key=Delete", "Delete"}};
  for (const auto& c : cases) {
    const ViewerResult run = Start(std::string("--ticks 4 --input '") + c.script + "'");
    ASSERT_EQ(run.exitCode, 0) << c.what << run.err;
    ASSERT_EQ(run.frames.size(), plain.frames.size()) << c.what;
    const Coverage moved = Measure(run.frames[3]);
    // For Up, Down, Insert and Delete this is the whole check: the picture changes, in whatever
    // direction.
    EXPECT_GT(CountDifferent(run.frames[3], plain.frames[3], 2), 50) << c.what;
    // Made a string so that == compares the text; on the plain pointers it would compare
    // addresses.
    const std::string key = c.what;
    if (key == "Home") {
      EXPECT_GT(moved.Height(), base.Height());
    }
    if (key == "End") {
      EXPECT_LT(moved.Height(), base.Height());
    }
    // Left adds to x, and the camera (azimuth 200) has +x to its right.
    if (key == "Left") {
      EXPECT_GT(moved.CentreX(), base.CentreX());
    }
    if (key == "Right") {
      EXPECT_LT(moved.CentreX(), base.CentreX());
    }
  }
}

TEST_F(ViewerRun, ResizeResetsTheDeviceAndKeepsTheAspect) {
  const ViewerResult run = Start("--ticks 6 --input '3:size=800x600'", true);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const PngImage& last = run.frames.back();
  EXPECT_EQ(last.width, 800);
  EXPECT_EQ(last.height, 600);
  EXPECT_GE(Count(run.trace, "Reset("), 2) << "one for the first show, one for the resize";
  // Frame 1 comes before the resize at tick 3, the last frame after it.
  const Coverage before = Measure(run.frames[1]), after = Measure(last);
  // The cast avoids integer division, which would cut the ratio down to a whole number. The two
  // frames also catch different moments of the walk, so the ratios agree only roughly.
  const double ratioBefore = double(before.Width()) / before.Height();
  const double ratioAfter = double(after.Width()) / after.Height();
  EXPECT_NEAR(ratioAfter, ratioBefore, 0.15) << "the character keeps its proportions";
}

TEST_F(ViewerRun, DragResetsOnceAtItsEndAndMinimiseNotAtAll) {
  const ViewerResult shown = Start("--ticks 3", true);
  // Resets made while the window is first shown are in every trace; taking them from an
  // undisturbed run leaves only what each script adds.
  const long base = Count(shown.trace, "Reset(");
  const ViewerResult drag = Start("--ticks 6 --input '2:drag=700x500'", true);
  ASSERT_EQ(drag.exitCode, 0) << drag.err;
  EXPECT_EQ(Count(drag.trace, "Reset("), base + 1);
  const ViewerResult minimise = Start("--ticks 6 --input '2:minimize'", true);
  ASSERT_EQ(minimise.exitCode, 0) << minimise.err;
  EXPECT_EQ(Count(minimise.trace, "Reset("), base);
  const ViewerResult restore = Start("--ticks 6 --input '2:minimize;4:restore'", true);
  EXPECT_EQ(Count(restore.trace, "Reset("), base + 1);
}

TEST_F(ViewerRun, EscF12AndCloseEndWithZero) {
  for (const char* script : {"2:key=Esc", "2:key=F12", "2:close"}) {
    // The limit of 1000 ticks is far beyond the event at tick 2, so five frames or fewer mean that
    // the event ended the run.
    const ViewerResult run = Start(std::string("--ticks 1000 --input '") + script + "'");
    EXPECT_EQ(run.exitCode, 0) << script << run.err;
    EXPECT_LE(run.frames.size(), 5u) << script << ": it ended at once";
  }
}

TEST_F(ViewerRun, MissingCharacterShowsTheLoadFailureAndEnds) {
  fs::remove(work / "assets" / "VokSmpl.vok");
  const ViewerResult run = Start("--ticks 1000");
  EXPECT_EQ(run.exitCode, 0);
  // Exactly one: the box must not come back on later ticks. The viewer still exits with 0, so this
  // text is what tells the failure from a normal end.
  EXPECT_EQ(Count(run.err, "message box: Vokサンプル Ver1.01: キャラクタファイル読込に失敗しました。"), 1) << run.err;
  EXPECT_LE(run.frames.size(), 3u);
}

TEST_F(ViewerRun, FailedDeviceShowsTheDeviceFailureAndEnds) {
  const ViewerResult run = Start("--ticks 1000 --fail CreateDevice:HAL-HW,CreateDevice:HAL-SW,CreateDevice:REF");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Count(run.err, "message box: Vokサンプル Ver1.01: DirectXが正常に稼動しませんでした。"), 1) << run.err;
  // The failure comes before anything is presented, so not even the frame from showing the window
  // exists.
  EXPECT_TRUE(run.frames.empty());
}

TEST_F(ViewerRun, BrokenPartMeshEndsThroughTheLoadFailure) {
  // The sample's own parts, not those of the examples beside it.
  for (const auto& e : fs::directory_iterator(work / "assets" / "parts"))
    if (e.path().extension() == ".x") {
      std::ofstream(e.path(), std::ios::trunc) << "xof 0303txt 0032\nMesh { 3; garbage";
      // One broken part is enough, whichever the directory lists first.
      break;
    }
  const ViewerResult run = Start("--ticks 1000");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Count(run.err, "キャラクタファイル読込に失敗しました。"), 1) << run.err;
}

}  // namespace

namespace {

// Reads the resident memory from Linux's /proc. The number starts after the six characters of
// "VmRSS:"; strtol skips the blanks before it and stops at the unit. A process that has ended but
// is not yet reaped has no such line, which gives -1.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kLongRunTicks = 100000;
#else
constexpr int kLongRunTicks = 20000;
#endif

// Many ticks with an unload and a reload every few hundred: the run ends
// cleanly (the sanitizers of an instrumented build report any error or leak
// as a nonzero exit) and its memory stays flat.
TEST_F(ViewerRun, LongRunWithUnloadAndReloadStaysFlat) {
  std::string script = "1:size=96x72";
  // Each round unloads at t and reloads seven ticks later: 500 and 507, then 1000 and 1007. With
  // 20000 ticks the last round starts at 19500, which makes 39 rounds.
  for (int t = 500; t < kLongRunTicks; t += 500)
    script += ";" + std::to_string(t) + ":key=F2;" + std::to_string(t + 7) + ":key=F3";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the child reads it.
  std::ofstream(work / "script.txt") << script;
  // `exec` makes the forked pid the viewer's own; otherwise the samples would measure the shell.
  // The double quotes around $(cat ...) keep the script, with its semicolons, one argument.
  const std::string cmd = "cd '" + (work / "assets").string() + "' && exec '" + VOKVIEWER_PATH +
                          "' --headless --ticks " + std::to_string(kLongRunTicks) + " --input \"$(cat '" +
                          (work / "script.txt").string() + "')\" >'" + (work / "out.txt").string() + "' 2>'" +
                          (work / "err.txt").string() + "'";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::vector<long> samples;
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 at once while the child runs, which leaves time to sample it, and the pid
    // once it has ended.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const long rss = ResidentKiB(pid);
    // Drops the -1 of a child that ends between the wait and the reading.
    if (rss > 0) samples.push_back(rss);
    usleep(200000);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read(work / "err.txt");
  // With four samples `half` is at least 2, so neither range below is empty; max_element on an
  // empty range gives an iterator that must not be dereferenced.
  ASSERT_GE(samples.size(), 4u) << "the run was too short to sample";
  // Flat: the second half of the run needs no more memory than the first
  // half's peak, with a little slack for the allocator.
  const size_t half = samples.size() / 2;
  // The first sample is left out because it may catch the process while it is still starting.
  const long firstPeak = *std::max_element(samples.begin() + 1, samples.begin() + half);
  const long secondPeak = *std::max_element(samples.begin() + half, samples.end());
  // A first peak of 50000 KiB allows 50000 + 5000 + 2048 = 57048 KiB in the second half; a leak
  // growing with each reload would climb past that.
  EXPECT_LE(secondPeak, firstPeak + firstPeak / 10 + 2048)
      << "KiB: first half " << firstPeak << ", second " << secondPeak;
}

}  // namespace

// The --watch folder watcher on its own: which changes count, and that a
// burst of them is one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "file_watch.h"

namespace fs = std::filesystem;
using vok::win32::FileWatcher;

namespace {

class Watch : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("vok-watch-" + std::to_string(getpid()));
  std::atomic<int> settled{0};
  std::unique_ptr<FileWatcher> watcher;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "parts");
    fs::create_directories(dir / "out");
    std::string why;
    watcher = FileWatcher::Start(dir.string(), {(dir / "out").string(), (dir / "log.txt").string()},
                                 [this] { ++settled; }, &why);
    ASSERT_NE(watcher, nullptr) << why;
  }
  void TearDown() override {
    watcher.reset();
    fs::remove_all(dir);
  }
  static void Save(const fs::path& p) { std::ofstream(p) << "data"; }
  // Long enough for a settled burst to have been counted.
  static void Quiet() { std::this_thread::sleep_for(std::chrono::milliseconds(4 * FileWatcher::kSettleMs)); }
  bool WaitForSettled(int n) {
    for (int i = 0; i < 200 && settled.load() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return settled.load() >= n;
  }
};

TEST_F(Watch, HiddenFilesBackupsAndTheLaunchersOwnOutputsDoNotCount) {
  Save(dir / ".swap");
  Save(dir / "VokSmpl.vok~");
  Save(dir / "out" / "frame-00000.png");
  Save(dir / "log.txt");
  fs::create_directories(dir / "empty");
  Quiet();
  EXPECT_EQ(settled.load(), 0);
}

TEST_F(Watch, ABurstOfSavesIsOneChangeAndNewSubfoldersAreWatched) {
  Save(dir / "VokSmpl.vok");
  Save(dir / "parts" / "head.x");
  Save(dir / "parts" / "face.png");
  ASSERT_TRUE(WaitForSettled(1));
  Quiet();
  EXPECT_EQ(settled.load(), 1);
  // A folder made after the start: making it is no change, a save in it is.
  fs::create_directories(dir / "new");
  Quiet();
  EXPECT_EQ(settled.load(), 1);
  Save(dir / "new" / "face.png");
  ASSERT_TRUE(WaitForSettled(2));
  // A file renamed over another, as editors save, is a change of its own.
  Save(dir / "tmp-save");
  ASSERT_TRUE(WaitForSettled(3));
  Quiet();
  fs::rename(dir / "tmp-save", dir / "VokSmpl.vok");
  ASSERT_TRUE(WaitForSettled(4));
  Quiet();
  EXPECT_EQ(settled.load(), 4);
}

}  // namespace

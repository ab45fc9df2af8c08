// The worked example of the authoring guide, assets/examples/robot, played
// by the real viewer on the headless display: it shows, its face texture
// shows, and it covers the pixels vokcheck predicts from the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "PngImage.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRobot = fs::path(ASSETS_DIR) / "examples" / "robot";

std::string Output(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// The four numbers of vokcheck's "box": [left, top, right, bottom].
std::vector<double> PredictedBox(const std::string& json) {
  std::vector<double> box;
  size_t at = json.find("\"box\": [");
  if (at == std::string::npos) return box;
  at += 8;
  for (int i = 0; i < 4; ++i) {
    size_t used = 0;
    box.push_back(std::stod(json.substr(at), &used));
    at += used + 2;
  }
  return box;
}

TEST(ExampleCharacter, PlaysInTheViewerWhereVokcheckSaysAndShowsItsTexture) {
  const fs::path frames = fs::temp_directory_path() / ("example_robot_" + std::to_string(::getpid()));
  fs::remove_all(frames);
  // 16 ticks: every frame of the walk once, and the first again.
  const std::string command = "timeout 300 '" + std::string(VOKVIEWER_PATH) + "' --headless --dir '" + kRobot.string() +
                              "' --ticks 16 --capture '" + frames.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(frames)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 16u);

  Coverage all;
  all.left = 1 << 20, all.top = 1 << 20;
  long eyes = 0;
  for (const fs::path& file : files) {
    const PngImage image = PngImage::Load(file.string());
    ASSERT_FALSE(image.Empty()) << file;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 500);
    const Coverage c = Measure(image);
    // Every frame shows the whole robot: a good part of the window, never a dot.
    EXPECT_GT(c.count, 15000) << file;
    EXPECT_GT(c.Height(), 200) << file;
    all.left = std::min(all.left, c.left), all.top = std::min(all.top, c.top);
    all.right = std::max(all.right, c.right), all.bottom = std::max(all.bottom, c.bottom);
    // The face texture's eyes are cyan; no material of the robot is.
    for (const uint32_t p : image.pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (b > 150 && g > 120 && r < 80) ++eyes;
    }
  }
  fs::remove_all(frames);
  EXPECT_GT(eyes, 16 * 10);

  // vokcheck's camera is the viewer's: its box of the whole walk is where
  // the pixels fall, to a pixel or two of rasterisation.
  const std::string json = Output("cd '" + kRobot.string() + "' && '" + VOKCHECK_PATH + "' --json VokSmpl.vok");
  const std::vector<double> box = PredictedBox(json);
  ASSERT_EQ(box.size(), 4u) << json;
  EXPECT_NEAR(all.left, box[0], 2.5) << json;
  EXPECT_NEAR(all.top, box[1], 2.5) << json;
  EXPECT_NEAR(all.right, box[2], 2.5) << json;
  EXPECT_NEAR(all.bottom, box[3], 2.5) << json;
}

}  // namespace

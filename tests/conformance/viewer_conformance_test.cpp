// Runs the whole viewer headless on our stand-ins with the input the
// reference run had (F2 and F3 before the same ticks) and compares the
// presented frames with those the Windows build presented on a real
// Direct3D 8 (tools/conformance/make-viewer-references.sh). Present N is the
// launcher's frame-N.png and the capture proxy's frame-N.png alike.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image_compare.h"

namespace conformance {
namespace {

namespace fs = std::filesystem;

const std::string kReferenceDir = VOK_VIEWER_REFERENCE_DIR;

struct Manifest {
  std::vector<int> frames;  // present indices with a reference frame
  std::string input;        // the launcher's --input that replays the keys
  int ticks = -1;
};

Manifest ReadManifest() {
  Manifest m;
  std::ifstream in(kReferenceDir + "/MANIFEST");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "frames:") {
      for (int f; words >> f;) m.frames.push_back(f);
    } else if (key == "input:") {
      words >> m.input;
    } else if (key == "ticks:") {
      words >> m.ticks;
    }
  }
  return m;
}

const Manifest& TheManifest() {
  static const Manifest m = ReadManifest();
  return m;
}

std::string FrameName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", index);
  return name;
}

// The one known difference: the torso's JPEG texture. On Windows D3DX
// decodes JPEG through the platform's imaging component, which under Wine
// is IJG libjpeg 9 (chroma upsampled by scaled DCTs); the Linux build's
// libjpeg-turbo interpolates chroma. The two decodes of the sample's
// shirt.jpg differ by up to 26 in a channel, and those texels reach the
// frame wherever the shirt is drawn. Accepted up to what was measured (at
// most 1026 interior pixels of a frame over the tolerance, mean at most
// 0.017, largest 23); a walk frame one motion step off is over on several
// thousand, and the frames on each side of each key tell a key one tick off.
constexpr int kJpegMaxChannel = 26;
constexpr long kJpegOverTolerance = 1100;
constexpr double kJpegMeanChannel = 0.02;

// One headless run of the viewer for every case.
class ViewerConformance : public testing::TestWithParam<int> {
 protected:
  static fs::path work;
  static int exitCode;

  static void SetUpTestSuite() {
    const Manifest& m = TheManifest();
    work = fs::temp_directory_path() / ("vok-viewer-conformance-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "frames");
    fs::copy(VOK_ASSETS_DIR, work / "assets", fs::copy_options::recursive);
    // --ticks N closes after the Nth tick, whose frame is present N.
    const std::string cmd = "timeout 300 '" + std::string(VOKVIEWER_PATH) + "' --headless --dir '" +
                            (work / "assets").string() + "' --capture '" + (work / "frames").string() +
                            "' --ticks " + std::to_string(m.ticks + 1) + " --input '" + m.input + "' >'" +
                            (work / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static void TearDownTestSuite() { fs::remove_all(work); }
};

fs::path ViewerConformance::work;
int ViewerConformance::exitCode = -1;

TEST_P(ViewerConformance, FrameMatchesReference) {
  const int index = GetParam();
  ASSERT_EQ(exitCode, 0) << "the headless viewer failed";
  Image reference, ours;
  ASSERT_TRUE(LoadPng(kReferenceDir + "/" + FrameName(index), reference)) << FrameName(index);
  ASSERT_TRUE(LoadPng((work / "frames" / FrameName(index)).string(), ours)) << "ours presented no " << FrameName(index);

  // Lighting, texturing and blending round: two steps, on the interiors.
  CompareOptions options;
  options.tolerance = 2;
  const CompareResult result = CompareImages(reference, ours, options);
  CompareOptions everyPixel = options;
  everyPixel.edgesCount = true;
  const CompareResult all = CompareImages(reference, ours, everyPixel);
  {
    std::ofstream figures("viewer-conformance-figures-" + std::to_string(index) + ".txt");
    figures << FrameName(index) << ": " << result.Summary() << "; every pixel: " << all.Summary() << "\n";
  }
  const bool matches = result.sameSize && result.overTolerance == 0 && result.measured > 0;
  if (!matches) {
    const std::string stem = "viewer-conformance-" + std::to_string(index);
    SavePng(stem + "-ours.png", ours);
    SavePng(stem + "-reference.png", reference);
    if (result.sameSize) SavePng(stem + "-difference.png", result.difference);
  }
  ASSERT_TRUE(result.sameSize) << "reference " << reference.width << "x" << reference.height << ", ours "
                               << ours.width << "x" << ours.height;
  EXPECT_GT(result.measured, 0);
  const std::string where = FrameName(index) + ": " + result.Summary() + "; images written as viewer-conformance-" +
                            std::to_string(index) + "-*.png";
  EXPECT_LE(std::max({result.max[0], result.max[1], result.max[2]}), kJpegMaxChannel) << where;
  EXPECT_LE(result.overTolerance, kJpegOverTolerance) << where;
  EXPECT_LE(std::max({result.mean[0], result.mean[1], result.mean[2]}), kJpegMeanChannel) << where;
}

// Where no JPEG texel is drawn (the character unloaded after F2) the frames
// agree within one step on every pixel, with no exception.
TEST_F(ViewerConformance, UnloadedFramesMatchOnEveryPixel) {
  ASSERT_EQ(exitCode, 0) << "the headless viewer failed";
  int blankFrames = 0;
  for (int index : TheManifest().frames) {
    Image reference, ours;
    ASSERT_TRUE(LoadPng(kReferenceDir + "/" + FrameName(index), reference));
    ASSERT_TRUE(LoadPng((work / "frames" / FrameName(index)).string(), ours)) << FrameName(index);
    if (!std::all_of(reference.pixels.begin(), reference.pixels.end(), [](uint32_t p) { return p == 0; })) continue;
    ++blankFrames;
    CompareOptions options;
    options.tolerance = 1;
    options.edgesCount = true;
    const CompareResult result = CompareImages(reference, ours, options);
    ASSERT_TRUE(result.sameSize) << FrameName(index);
    EXPECT_EQ(result.overTolerance, 0) << FrameName(index) << ": " << result.Summary();
  }
  EXPECT_GE(blankFrames, 1) << "the references hold no frame after F2";
}

INSTANTIATE_TEST_SUITE_P(Presents, ViewerConformance, testing::ValuesIn(TheManifest().frames),
                         [](const testing::TestParamInfo<int>& p) { return "present" + std::to_string(p.param); });

// The references cover what the run was for: the first frame, walk frames,
// and frames after each key, with the versions that made them.
TEST(ViewerReferences, ManifestCoversTheRun) {
  const Manifest& m = TheManifest();
  ASSERT_FALSE(m.frames.empty()) << "no MANIFEST; run tools/conformance/make-viewer-references.sh";
  EXPECT_EQ(m.frames.front(), 0);
  EXPECT_NE(m.input.find("key=F2"), std::string::npos);
  EXPECT_NE(m.input.find("key=F3"), std::string::npos);
  EXPECT_EQ(m.ticks, *std::max_element(m.frames.begin(), m.frames.end()));
  EXPECT_TRUE(std::ifstream(kReferenceDir + "/VERSIONS").good());
}

}  // namespace
}  // namespace conformance

// Runs the whole viewer headless on our stand-ins with the input the
// reference run had (F2 and F3 before the same ticks) and compares the
// presented frames with those the Windows build presented on a real
// Direct3D 8 (tools/conformance/make-viewer-references.sh). Present N is the
// launcher's frame-N.png and the capture proxy's frame-N.png alike. Two
// reference sets: the sample as it is, and the sample with its JPEG texture
// given already decoded, which leaves the devices alone to compare.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"
#include "image_compare.h"

namespace conformance {
namespace {

namespace fs = std::filesystem;

const std::string kConformanceDir = VOK_CONFORMANCE_DIR;

struct Manifest {
  std::vector<int> frames;  // present indices with a reference frame
  std::string input;        // the launcher's --input that replays the keys
  int ticks = -1;
};

Manifest ReadManifest(const std::string& dir) {
  Manifest m;
  std::ifstream in(dir + "/MANIFEST");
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

// A reference set and how far its frames may differ from ours.
struct ReferenceSet {
  const char* name;
  const char* folder;      // under tests/conformance
  const char* shirtImage;  // replaces parts/shirt.jpg in both runs, or null
  int maxChannel;          // largest difference in any channel
  long overTolerance;      // interior pixels of a frame beyond the tolerance
  double meanChannel;      // mean difference of any channel
  Manifest manifest;
};

// sample: the one known difference is the torso's JPEG texture. On Windows
// D3DX decodes JPEG through the platform's imaging component, which under
// Wine is IJG libjpeg 9 (chroma upsampled by scaled DCTs); the Linux build's
// libjpeg-turbo interpolates chroma. The two decodes of the sample's
// shirt.jpg differ by up to 26 in a channel, and those texels reach the
// frame wherever the shirt is drawn. Accepted up to what was measured (at
// most 1026 interior pixels of a frame over the tolerance, mean at most
// 0.017, largest 23); a walk frame one motion step off is over on 2800 or
// more with differences above 100, and the frames on each side of each key
// tell a key one tick off.
// same_texels: the shirt given to both as the Linux build's decode in a PNG
// (the decoders go by content, not by name). Measured: at most 11 isolated
// interior pixels over, where a point-sampled texel boundary falls
// differently, largest 23, mean below 0.0005.
const std::vector<ReferenceSet>& Sets() {
  static const std::vector<ReferenceSet> sets = [] {
    std::vector<ReferenceSet> s = {
        {"sample", "viewer-reference", nullptr, 26, 1100, 0.02, {}},
        {"same_texels", "viewer-reference-same-texels", "viewer-fixtures/shirt-decoded.png", 24, 16, 0.001, {}},
    };
    for (ReferenceSet& set : s) set.manifest = ReadManifest(kConformanceDir + "/" + set.folder);
    return s;
  }();
  return sets;
}

struct FrameCase {
  const ReferenceSet* set;
  int index;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.set->name << " present " << c.index; }

std::vector<FrameCase> AllFrames() {
  std::vector<FrameCase> cases;
  for (const ReferenceSet& set : Sets())
    for (int f : set.manifest.frames) cases.push_back({&set, f});
  return cases;
}

std::string FrameName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", index);
  return name;
}

// One headless run of the viewer per reference set, made when a case of
// that set first needs it (ctest runs each case in a process of its own).
class ViewerConformance : public testing::TestWithParam<FrameCase> {
 protected:
  static fs::path work;
  static std::map<const ReferenceSet*, fs::path> runs;

  // The folder of the set's frames; empty when the viewer failed.
  static fs::path Frames(const ReferenceSet& set) {
    auto done = runs.find(&set);
    if (done != runs.end()) return done->second;
    if (work.empty()) {
      work = fs::temp_directory_path() / ("vok-viewer-conformance-" + std::to_string(getpid()));
      fs::remove_all(work);
    }
    const Manifest& m = set.manifest;
    const fs::path dir = work / set.name;
    fs::create_directories(dir / "frames");
    fs::copy(VOK_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
    if (set.shirtImage)
      fs::copy_file(kConformanceDir + "/" + set.shirtImage, dir / "assets" / "parts" / "shirt.jpg",
                    fs::copy_options::overwrite_existing);
    // --ticks N closes after the Nth tick, whose frame is present N.
    const std::string cmd = "timeout 300 '" + std::string(VOKVIEWER_PATH) + "' --headless --dir '" +
                            (dir / "assets").string() + "' --capture '" + (dir / "frames").string() + "' --ticks " +
                            std::to_string(m.ticks + 1) + " --input '" + m.input + "' >'" +
                            (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const bool ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return runs[&set] = ran ? dir / "frames" : fs::path();
  }
  static void TearDownTestSuite() {
    if (!work.empty()) fs::remove_all(work);
    work.clear();
    runs.clear();
  }
};

fs::path ViewerConformance::work;
std::map<const ReferenceSet*, fs::path> ViewerConformance::runs;

TEST_P(ViewerConformance, FrameMatchesReference) {
  const ReferenceSet& set = *GetParam().set;
  const int index = GetParam().index;
  const fs::path frames = Frames(set);
  ASSERT_FALSE(frames.empty()) << "the headless viewer failed";
  Image reference, ours;
  ASSERT_TRUE(LoadPng(kConformanceDir + "/" + set.folder + "/" + FrameName(index), reference)) << FrameName(index);
  ASSERT_TRUE(LoadPng((frames / FrameName(index)).string(), ours)) << "ours presented no " << FrameName(index);

  // Lighting, texturing and blending round: two steps, on the interiors.
  CompareOptions options;
  options.tolerance = 2;
  const CompareResult result = CompareImages(reference, ours, options);
  CompareOptions everyPixel = options;
  everyPixel.edgesCount = true;
  const CompareResult all = CompareImages(reference, ours, everyPixel);
  const std::string stem = std::string("viewer-conformance-") + set.name + "-" + std::to_string(index);
  {
    std::ofstream figures(stem + "-figures.txt");
    figures << set.name << " " << FrameName(index) << ": " << result.Summary() << "; every pixel: " << all.Summary()
            << "\n";
  }
  const bool matches = result.sameSize && result.overTolerance == 0 && result.measured > 0;
  if (!matches) {
    SavePng(stem + "-ours.png", ours);
    SavePng(stem + "-reference.png", reference);
    if (result.sameSize) SavePng(stem + "-difference.png", result.difference);
  }
  ASSERT_TRUE(result.sameSize) << "reference " << reference.width << "x" << reference.height << ", ours "
                               << ours.width << "x" << ours.height;
  EXPECT_GT(result.measured, 0);
  const std::string where = std::string(set.name) + " " + FrameName(index) + ": " + result.Summary() +
                            "; images written as " + stem + "-*.png";
  EXPECT_LE(std::max({result.max[0], result.max[1], result.max[2]}), set.maxChannel) << where;
  EXPECT_LE(result.overTolerance, set.overTolerance) << where;
  EXPECT_LE(std::max({result.mean[0], result.mean[1], result.mean[2]}), set.meanChannel) << where;
}

INSTANTIATE_TEST_SUITE_P(Presents, ViewerConformance, testing::ValuesIn(AllFrames()),
                         [](const testing::TestParamInfo<FrameCase>& p) {
                           return std::string(p.param.set->name) + "_present" + std::to_string(p.param.index);
                         });

// Where no texel is drawn (the character unloaded after F2) the frames
// agree within one step on every pixel, with no exception.
TEST_F(ViewerConformance, UnloadedFramesMatchOnEveryPixel) {
  for (const ReferenceSet& set : Sets()) {
    const fs::path frames = Frames(set);
    ASSERT_FALSE(frames.empty()) << set.name << ": the headless viewer failed";
    int blankFrames = 0;
    for (int index : set.manifest.frames) {
      Image reference, ours;
      ASSERT_TRUE(LoadPng(kConformanceDir + "/" + set.folder + "/" + FrameName(index), reference));
      ASSERT_TRUE(LoadPng((frames / FrameName(index)).string(), ours)) << set.name << " " << FrameName(index);
      if (!std::all_of(reference.pixels.begin(), reference.pixels.end(), [](uint32_t p) { return p == 0; })) continue;
      ++blankFrames;
      CompareOptions options;
      options.tolerance = 1;
      options.edgesCount = true;
      const CompareResult result = CompareImages(reference, ours, options);
      ASSERT_TRUE(result.sameSize) << set.name << " " << FrameName(index);
      EXPECT_EQ(result.overTolerance, 0) << set.name << " " << FrameName(index) << ": " << result.Summary();
    }
    EXPECT_GE(blankFrames, 1) << set.name << ": the references hold no frame after F2";
  }
}

// Each set covers what the run was for: the first frame, walk frames, and
// frames after each key, with the versions that made them.
TEST(ViewerReferences, ManifestsCoverTheRun) {
  for (const ReferenceSet& set : Sets()) {
    const Manifest& m = set.manifest;
    ASSERT_FALSE(m.frames.empty()) << set.folder << " has no MANIFEST; run tools/conformance/make-viewer-references.sh";
    EXPECT_EQ(m.frames.front(), 0) << set.name;
    EXPECT_NE(m.input.find("key=F2"), std::string::npos) << set.name;
    EXPECT_NE(m.input.find("key=F3"), std::string::npos) << set.name;
    EXPECT_EQ(m.ticks, *std::max_element(m.frames.begin(), m.frames.end())) << set.name;
    EXPECT_TRUE(std::ifstream(kConformanceDir + "/" + set.folder + "/VERSIONS").good()) << set.name;
  }
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The same-texels fixture is the Linux build's decode of the sample's JPEG
// texture, texel for texel, so that set compares what it claims to.
TEST(ViewerReferences, DecodedShirtIsTheSamplesJpegAsTheLinuxBuildDecodesIt) {
  const std::vector<uint8_t> jpeg = ReadBytes(std::string(VOK_ASSETS_DIR) + "/parts/shirt.jpg");
  const std::vector<uint8_t> png = ReadBytes(kConformanceDir + "/viewer-fixtures/shirt-decoded.png");
  vok::d3dx::Image fromJpeg, fromPng;
  ASSERT_EQ(vok::d3dx::DecodeJpeg(jpeg.data(), jpeg.size(), &fromJpeg), S_OK);
  ASSERT_EQ(vok::d3dx::DecodeImage(png.data(), png.size(), &fromPng), S_OK);
  EXPECT_EQ(fromPng.kind, D3DXIFF_PNG) << "the decoders go by content: the fixture must read as PNG";
  EXPECT_FALSE(fromPng.alpha);
  if (fromPng.width != fromJpeg.width || fromPng.height != fromJpeg.height || fromPng.pixels != fromJpeg.pixels) {
    // What the fixture should be, for copying over it.
    Image expected;
    expected.width = static_cast<int>(fromJpeg.width);
    expected.height = static_cast<int>(fromJpeg.height);
    for (uint32_t p : fromJpeg.pixels) expected.pixels.push_back(p & 0x00FFFFFFu);
    SavePng("shirt-decoded.png", expected);
    ADD_FAILURE() << "copy shirt-decoded.png from the build folder to tests/conformance/viewer-fixtures/ and make "
                     "the viewer references again";
  }
}

}  // namespace
}  // namespace conformance

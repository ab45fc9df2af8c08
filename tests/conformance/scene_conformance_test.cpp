// Runs every conformance scene on our Direct3D 8 and Win32 stand-ins and
// compares its image with the reference made on a real implementation
// (tools/conformance/make-references.sh). On a failure the image, the
// reference and a difference image are written to the build folder.
#include <gtest/gtest.h>
#include <vok_platform.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "image_compare.h"
#include "scene.h"

namespace conformance {
namespace {

const std::string kReferenceDir = VOK_CONFORMANCE_REFERENCE_DIR;

// Scenes whose difference from the reference is known and explained in
// docs/conformance.md as a fault to fix: reported as skipped with the
// measured figures rather than failing the build.
const std::map<std::string, std::string>& KnownDifferences() {
  static const std::map<std::string, std::string> known = {};
  return known;
}

// Scenes where the reference itself departs from the platform's rule and
// ours follows the rule (docs/conformance.md says why each is acceptable).
// They still fail if the difference grows beyond what was measured.
struct Accepted {
  int maxChannel;      // largest difference in any channel
  long overTolerance;  // pixels beyond the scene's tolerance
  const char* why;
};
const std::map<std::string, Accepted>& AcceptedDifferences() {
  static const std::map<std::string, Accepted> accepted = {
      // Two 54 x 54 cells at LOD 1.25 and 1.75: llvmpipe's approximate
      // log2 puts the blend between levels 1 and 2 about 0.03 lower than
      // the exact fraction ours uses.
      {"tex_mip", {3, 2 * 54 * 54, "the reference's approximate level-of-detail fraction"}},
  };
  return accepted;
}

struct SceneCase {
  const SceneInfo* info;
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.info->name; }

std::string SceneCaseName(const testing::TestParamInfo<SceneCase>& p) { return p.param.info->name; }

std::vector<SceneCase> AllSceneCases() {
  std::vector<SceneCase> cases;
  for (const SceneInfo& s : AllScenes()) cases.push_back({&s});
  return cases;
}

class SceneConformance : public testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override { VokPlatform_Reset(); }
  void TearDown() override { VokPlatform_Reset(); }
};

// One line per scene for the table in docs/conformance.md.
void RecordFigures(const std::string& name, const std::string& line) {
  std::ofstream out("conformance-figures-" + name + ".txt");
  out << name << ": " << line << "\n";
}

TEST_P(SceneConformance, MatchesReference) {
  const SceneInfo& scene = *GetParam().info;
  Image reference;
  ASSERT_TRUE(LoadPng(kReferenceDir + "/" + scene.name + ".png", reference))
      << "no reference image for " << scene.name << "; run tools/conformance/make-references.sh " << scene.name;

  Image actual;
  std::string error;
  const bool ran = RunScene(scene, actual, error);
  if (!ran) {
    RecordFigures(scene.name, "does not run: " + error);
    auto known = KnownDifferences().find(scene.name);
    if (known != KnownDifferences().end()) GTEST_SKIP() << "known fault: " << known->second << " (" << error << ")";
    FAIL() << scene.name << " did not run on our device: " << error;
  }

  CompareOptions options;
  options.tolerance = scene.rounding == Rounding::Exact ? 1 : 2;
  options.edgesCount = scene.edgesCount;
  const CompareResult result = CompareImages(reference, actual, options);
  // Edges included, for the record only: how far the two rasterisers part.
  CompareOptions everyPixel = options;
  everyPixel.edgesCount = true;
  const CompareResult all = CompareImages(reference, actual, everyPixel);
  RecordFigures(scene.name, result.Summary() + " (tolerance " + std::to_string(options.tolerance) +
                                "); every pixel: " + all.Summary());
  const bool matches = result.sameSize && result.overTolerance == 0 && result.measured > 0;
  if (!matches) {
    const std::string stem = std::string("conformance-") + scene.name;
    SavePng(stem + "-ours.png", actual);
    SavePng(stem + "-reference.png", reference);
    if (result.sameSize) SavePng(stem + "-difference.png", result.difference);
    auto known = KnownDifferences().find(scene.name);
    if (known != KnownDifferences().end())
      GTEST_SKIP() << "known fault: " << known->second << "; measured " << result.Summary();
  }
  auto accepted = AcceptedDifferences().find(scene.name);
  if (accepted != AcceptedDifferences().end() && result.sameSize) {
    const Accepted& a = accepted->second;
    const int maxChannel = std::max({result.max[0], result.max[1], result.max[2]});
    EXPECT_LE(maxChannel, a.maxChannel) << scene.name << " (" << a.why << "): " << result.Summary();
    EXPECT_LE(result.overTolerance, a.overTolerance) << scene.name << " (" << a.why << "): " << result.Summary();
    RecordProperty("accepted_difference", a.why);
    return;
  }
  ASSERT_TRUE(result.sameSize) << scene.name << ": reference " << reference.width << "x" << reference.height
                               << ", ours " << actual.width << "x" << actual.height;
  EXPECT_GT(result.measured, 0) << scene.name << ": no interior to measure";
  EXPECT_EQ(result.overTolerance, 0) << scene.name << ": " << result.Summary() << "; images written as "
                                     << "conformance-" << scene.name << "-*.png in the build folder";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneConformance, testing::ValuesIn(AllSceneCases()), SceneCaseName);

// Every scene the driver lists has a committed reference, and the list is
// long enough to matter.
TEST(SceneReferences, EverySceneHasAReference) {
  EXPECT_GE(AllScenes().size(), 15u);
  for (const SceneInfo& s : AllScenes()) {
    Image image;
    EXPECT_TRUE(LoadPng(kReferenceDir + "/" + s.name + ".png", image)) << s.name;
    EXPECT_GT(image.width, 0) << s.name;
  }
  std::ifstream versions(kReferenceDir + "/VERSIONS");
  EXPECT_TRUE(versions.good()) << "the reference run records its tool versions in VERSIONS";
}

}  // namespace
}  // namespace conformance

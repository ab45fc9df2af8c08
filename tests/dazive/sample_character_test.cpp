// The sample character in assets/: the generator still makes it byte for
// byte, it loads with every part file present, and as the viewer poses it
// (D3DX matrices, single precision) its limbs stay attached, its feet stand
// on the ground, its walk is a smooth loop and its front faces survive
// counter-clockwise culling.
#include <d3dx8.h>
#include <dazive.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "SampleCharacter.h"
#include "Skeleton.h"

namespace {

const std::filesystem::path kAssets = std::filesystem::path(VOK_SOURCE_DIR) / "assets";
// Kept as raw bytes because the names are compared with strcmp; the same word in UTF-8 has other
// bytes and would not be found.
const char* const kWalk = "\x95\xE0\x82\xAD";  // "歩く" in code page 932

// Binary mode keeps line ends as they are, which the byte comparison needs. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The part's world matrix as the viewer builds it with the object transform
// at its defaults: scale, X, Y, Z rotation, translation.
D3DXMATRIX PartWorld(const VokKey& key) {
  D3DXMATRIX m, factor;
  // D3DX multiplies row vectors from the left, so each factor appended on the right acts after
  // those before it. Scale therefore has to come first and translation last; the other way round,
  // the scale and the turns would move the part's position too.
  D3DXMatrixScaling(&m, float(key.keyScale.x), float(key.keyScale.y), float(key.keyScale.z));
  const float toRadians = 0.017453292f;
  // Key angles are in degrees. An angle of zero adds no factor.
  if (key.keyRotation.x) m *= *D3DXMatrixRotationX(&factor, float(key.keyRotation.x) * toRadians);
  if (key.keyRotation.y) m *= *D3DXMatrixRotationY(&factor, float(key.keyRotation.y) * toRadians);
  if (key.keyRotation.z) m *= *D3DXMatrixRotationZ(&factor, float(key.keyRotation.z) * toRadians);
  m *= *D3DXMatrixTranslation(&factor, float(key.keyTranslation.x), float(key.keyTranslation.y),
                              float(key.keyTranslation.z));
  return m;
}

D3DXVECTOR3 Transform(const D3DXMATRIX& m, assetgen::Vec3 v) {
  D3DXVECTOR3 in(float(v.x), float(v.y), float(v.z)), out;
  // Takes the point with w = 1 and divides by the resulting w, so the same helper serves world
  // matrices and, in the culling test, a full projection.
  D3DXVec3TransformCoord(&out, &in, &m);
  return out;
}

// Loads the character afresh for each test and releases it afterwards. Pointers taken from
// object_, such as the result of Find, are good only until TearDown. GoogleTest runs TearDown even
// when the assertion in SetUp fails, so the record is zeroed before the load to give both calls
// defined bytes.
class SampleCharacter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(static_cast<void*>(&object_), 0, sizeof object_);
    ASSERT_EQ(Vok_Func_Load(&object_, (kAssets / "VokSmpl.vok").c_str(), ""), VOK_OK) << Vok_Func_GetLastError();
  }
  void TearDown() override { Vok_Func_Delete(&object_); }

  // Gives the first motion whose name matches byte for byte, or null; callers assert on that
  // before using it.
  const VokMotion* Find(const char* name) const {
    for (unsigned m = 0; m < object_.motionCount; ++m) {
      if (std::strcmp(object_.motions[m].name, name) == 0) return &object_.motions[m];
    }
    return nullptr;
  }

  VokObject object_;
};

// Keys are paths relative to root with forward slashes, so two trees in different places can be
// compared key by key.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[std::filesystem::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
  }
  return files;
}

// The generator, run as the build runs it, into a fresh folder.
TEST(SampleAssets, GeneratorStillWritesTheCommittedFilesByteForByte) {
  // The process id keeps test runs at the same time apart; the removal below clears what an
  // earlier process with the same id may have left, which would otherwise count as generated.
  const auto out = std::filesystem::temp_directory_path() / ("assetgen_" + std::to_string(::getpid()));
  std::filesystem::remove_all(out);
  ASSERT_EQ(std::system((std::string("\"") + ASSETGEN_PATH + "\" \"" + out.string() + "\"").c_str()), 0);
  std::map<std::string, std::string> committed = FilesUnder(kAssets);
  // The worked examples under assets/examples/ are written by hand.
  std::erase_if(committed, [](const auto& file) { return file.first.starts_with("examples/"); });
  const std::map<std::string, std::string> generated = FilesUnder(out);
  // Both trees are in memory by now, so the folder can go before any comparison fails.
  std::filesystem::remove_all(out);
  // A floor on the count, so that an empty output folder compared with an empty assets folder
  // cannot pass.
  EXPECT_GE(generated.size(), 20u);
  for (const auto& [path, bytes] : generated) {
    const auto found = committed.find(path);
    if (found == committed.end()) {
      ADD_FAILURE() << path << " is generated but not in assets/";
      continue;
    }
    // Compared inside EXPECT_TRUE so that a failure prints the path and not two binary files.
    EXPECT_TRUE(found->second == bytes) << path << " differs from what the generator makes now";
    // Files with a partner are struck off even when their bytes differ, so each is reported once
    // and what remains at the end is in assets/ alone.
    committed.erase(found);
  }
  for (const auto& [path, bytes] : committed) ADD_FAILURE() << path << " is in assets/ but not generated";
}

TEST_F(SampleCharacter, LoadsWithItsFlagsMotionsAndEveryPartFilePresent) {
  EXPECT_EQ(object_.cullMode, 2);
  EXPECT_EQ(object_.rightHanded, 0);
  EXPECT_EQ(object_.extraFlag, 0xFF);
  ASSERT_GE(object_.partCount, 10);
  for (unsigned p = 0; p < object_.partCount; ++p) {
    std::string path = object_.partFiles[p].path;
    // rfind with position 0 can match only at the start, which makes it a prefix test. The stored
    // paths use backslashes, and these become slashes below because the host's file system takes a
    // backslash as part of a name.
    EXPECT_EQ(path.rfind("parts\\", 0), 0u) << path;
    std::replace(path.begin(), path.end(), '\\', '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(kAssets / path)) << path;
  }
  ASSERT_EQ(object_.motionCount, 3);
  EXPECT_STRNE(object_.motions[0].name, kWalk) << "a reload plays motion 0; it should not be the walk";
  const VokMotion* walk = Find(kWalk);
  ASSERT_NE(walk, nullptr);
  EXPECT_GE(walk->frameCount, 32);
  for (unsigned m = 0; m < object_.motionCount; ++m) {
    for (unsigned f = 0; f < object_.motions[m].frameCount; ++f) {
      EXPECT_EQ(object_.motions[m].frames[f].keyCount, object_.partCount) << "motion " << m << " frame " << f;
    }
  }
}

// For each key, the joint's offset is carried through the parent's world matrix, and the result
// must land on the key's own translation. Keys are matched by part number, so their order within a
// frame does not matter.
TEST_F(SampleCharacter, LimbsStayAttachedInEveryFrame) {
  const auto& joints = assetgen::Joints();
  ASSERT_EQ(object_.partCount, joints.size());
  float worst = 0;
  for (unsigned m = 0; m < object_.motionCount; ++m) {
    for (unsigned f = 0; f < object_.motions[m].frameCount; ++f) {
      const VokKey* keys = object_.motions[m].frames[f].keys;
      for (unsigned k = 0; k < object_.motions[m].frames[f].keyCount; ++k) {
        const auto& joint = joints[keys[k].part];
        // A negative parent marks a root, which hangs on nothing and may move freely.
        if (joint.parent < 0) continue;
        // The search covers partCount keys, so it needs frames that hold one key for each part;
        // the loading test checks that count.
        const VokKey* parent = std::find_if(keys, keys + object_.partCount,
                                            [&](const VokKey& key) { return key.part == joint.parent; });
        ASSERT_NE(parent, keys + object_.partCount);
        // Where the parent carries the joint, without the parent's scale.
        VokKey unscaled = *parent;
        unscaled.keyScale = {1, 1, 1};
        const D3DXVECTOR3 carried = Transform(PartWorld(unscaled), joint.offset);
        const float gap = std::hypot(carried.x - float(keys[k].keyTranslation.x),
                                     carried.y - float(keys[k].keyTranslation.y),
                                     carried.z - float(keys[k].keyTranslation.z));
        worst = std::max(worst, gap);
        EXPECT_LT(gap, 0.01f) << joint.name << " in motion " << m << " frame " << f;
      }
    }
  }
  // Put in the test report even on success, to show how close the largest gap comes to the limit
  // of 0.01.
  RecordProperty("worst_gap", std::to_string(worst));
}

TEST_F(SampleCharacter, StandsOnTheGroundAboutOneHundredSeventyTall) {
  std::vector<assetgen::Mesh> meshes;
  // Built once and indexed by part number, since the same meshes are posed again in each frame.
  for (int p = 0; p < assetgen::kPartCount; ++p) meshes.push_back(assetgen::PartGeometry(assetgen::PartId(p)));
  for (unsigned m = 0; m < object_.motionCount; ++m) {
    for (unsigned f = 0; f < object_.motions[m].frameCount; ++f) {
      const VokFrame& frame = object_.motions[m].frames[f];
      // low and high start beyond any real vertex so that the first one replaces both; side holds
      // magnitudes and can start at 0.
      float low = 1e9f, high = -1e9f, side = 0;
      for (unsigned k = 0; k < frame.keyCount; ++k) {
        const D3DXMATRIX world = PartWorld(frame.keys[k]);
        for (const assetgen::Vec3& v : meshes[frame.keys[k].part].positions) {
          const D3DXVECTOR3 p = Transform(world, v);
          low = std::min(low, p.y);
          high = std::max(high, p.y);
          side = std::max({side, std::fabs(p.x), std::fabs(p.z)});
        }
      }
      // With low between -86 and -84 and high between 77 and 89, an upright pose is 161 to 175
      // units tall.
      EXPECT_NEAR(low, -85.0f, 1.0f) << "motion " << m << " frame " << f;
      // The bow bends the head forwards and down; the others stand upright.
      if (m != 2) {
        EXPECT_NEAR(high, 83.0f, 6.0f) << "motion " << m << " frame " << f;
      }
      // side is the largest x or z distance from the vertical axis, each taken alone, not the
      // radius. The bow gets more room because it leans out.
      EXPECT_LT(side, m != 2 ? 40.0f : 65.0f) << "motion " << m << " frame " << f;
    }
  }
}

TEST_F(SampleCharacter, WalkIsASmoothLoop) {
  const VokMotion* walk = Find(kWalk);
  ASSERT_NE(walk, nullptr);
  for (unsigned f = 0; f < walk->frameCount; ++f) {
    const VokFrame& a = walk->frames[f];
    const VokFrame& b = walk->frames[(f + 1) % walk->frameCount];  // the last frame leads to the first
    for (unsigned k = 0; k < a.keyCount; ++k) {
      // Key k is compared with key k of the next frame, which makes sense only if both pose the
      // same part.
      ASSERT_EQ(a.keys[k].part, b.keys[k].part);
      const VokVec3s& r = a.keys[k].keyRotation;
      const VokVec3s& s = b.keys[k].keyRotation;
      // Plain differences of the stored angles, with no wrap at a full turn: a step from 359 to 1
      // would count as 358. The walk has to keep its numbers continuous, not just its poses.
      EXPECT_LE(std::max({std::abs(r.x - s.x), std::abs(r.y - s.y), std::abs(r.z - s.z)}), 8)
          << "part " << a.keys[k].part << " frame " << f;
      const VokVec3d& t = a.keys[k].keyTranslation;
      const VokVec3d& u = b.keys[k].keyTranslation;
      EXPECT_LT(std::hypot(t.x - u.x, t.y - u.y, t.z - u.z), 8.0) << "part " << a.keys[k].part << " frame " << f;
    }
  }
}

TEST_F(SampleCharacter, OneMotionUsesColourOffsetsAndScale) {
  bool tinted = false, scaled = false;
  for (unsigned m = 0; m < object_.motionCount; ++m) {
    // The walk is passed over, so both effects must come from another motion.
    if (std::strcmp(object_.motions[m].name, kWalk) == 0) continue;
    for (unsigned f = 0; f < object_.motions[m].frameCount; ++f) {
      const VokFrame& frame = object_.motions[m].frames[f];
      for (unsigned k = 0; k < frame.keyCount; ++k) {
        const VokKey& key = frame.keys[k];
        // One key must have both red offsets for the tint, while the scale may come from a
        // different key.
        tinted |= key.diffuseOffset.r > 0.2 && key.ambientOffset.r > 0.1;
        scaled |= key.keyScale.x > 1.05;
      }
    }
  }
  EXPECT_TRUE(tinted);
  EXPECT_TRUE(scaled);
}

// Seen from the viewer's camera, the triangles that face it appear clockwise
// on screen, so culling counter-clockwise ones keeps them.
TEST_F(SampleCharacter, FrontFacesAreClockwiseOnTheViewersScreen) {
  // Elevation 25 and azimuth 200 degrees at distance 380 put the eye near (-118, 161, -324), on
  // the -z side and above the character.
  const float e = 25 * 0.017453292f, a = 200 * 0.017453292f;
  const D3DXVECTOR3 eye(380 * std::cos(e) * std::sin(a), 380 * std::sin(e), 380 * std::cos(e) * std::cos(a));
  const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view, projection;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, 640.0f / 480.0f, 1.0f, 100000.0f);
  const D3DXMATRIX viewProjection = view * projection;
  // Turning, moving and scaling by positive factors keep a triangle's winding, so one pose is
  // enough to judge it.
  const VokFrame& frame = object_.motions[0].frames[0];
  int front = 0, wrong = 0;
  for (unsigned k = 0; k < frame.keyCount; ++k) {
    const assetgen::Mesh mesh = assetgen::PartGeometry(assetgen::PartId(frame.keys[k].part));
    const D3DXMATRIX world = PartWorld(frame.keys[k]);
    const D3DXMATRIX all = world * viewProjection;
    for (const auto& face : mesh.faces) {
      D3DXVECTOR3 w[3], s[3];
      for (int i = 0; i < 3; ++i) {
        // World positions serve the facing test and projected ones the winding test. Facing rests
        // on the stored normals and not on the vertex order, so each can be checked against the
        // other.
        w[i] = Transform(world, mesh.positions[face[i]]);
        s[i] = Transform(all, mesh.positions[face[i]]);
      }
      // A triangle faces the camera when each of its vertex normals, turned
      // into the world, does (clearly: grazing ones and those at a crease,
      // where the normals disagree, are left out).
      bool facing = true;
      for (int i = 0; i < 3 && facing; ++i) {
        const assetgen::Vec3& p = mesh.positions[face[i]];
        const assetgen::Vec3& n = mesh.normals[face[i]];
        // The normal's tip and base are both transformed and then subtracted, which cancels the
        // translation. The scale stays in, so the length need not be 1 and has to enter the limit
        // below.
        const D3DXVECTOR3 normal = Transform(world, assetgen::Vec3{p.x + n.x, p.y + n.y, p.z + n.z}) - w[i];
        const D3DXVECTOR3 toEye = eye - w[i];
        const float dot = normal.x * toEye.x + normal.y * toEye.y + normal.z * toEye.z;
        // The cosine between normal and eye direction must exceed 0.2, an angle below about 78
        // degrees. Multiplying by the lengths instead of dividing lets a zero normal simply fail.
        facing = dot > 0.2f * std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z) *
                           std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z);
      }
      if (!facing) continue;
      ++front;
      // Screen y grows upwards here (before the viewport flip): clockwise is a negative signed area.
      const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x);
      // Zero counts as wrong too: a triangle that clearly faces the eye should not collapse to a
      // line.
      if (area >= 0) ++wrong;
    }
  }
  // Without this floor the next check would pass when no triangle was judged at all.
  EXPECT_GT(front, 500);
  EXPECT_EQ(wrong, 0) << "of " << front << " triangles facing the camera";
}

}  // namespace

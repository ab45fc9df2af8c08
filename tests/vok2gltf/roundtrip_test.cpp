// The export read back from its .glb bytes against what the viewer itself
// loads and draws (its own load cycle and pose code on the reference
// device): every part's triangle count and bounding box, every motion's name
// and frame count, each node's place in a still pose, the winding of front
// faces and the colours of a tinted pose. Run on the sample and on every
// character under assets/examples/*/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "../stack/StackFixture.h"
#include "character_scene.h"
#include "gltf_document.h"
#include "gltf_file.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A .glb parsed from its bytes: the JSON chunk and the BIN chunk.
struct Glb {
  json doc;
  std::string bin;

  static Glb Parse(const std::string& bytes) {
    Glb out;
    auto u32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + at, 4);
      return v;
    };
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(u32(4), 2u);
    EXPECT_EQ(u32(8), bytes.size());
    const uint32_t jsonLength = u32(12);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    EXPECT_EQ(jsonLength % 4, 0u);
    out.doc = json::parse(bytes.substr(20, jsonLength));
    const size_t binAt = 20 + jsonLength;
    if (binAt < bytes.size()) {
      EXPECT_EQ(bytes.substr(binAt + 4, 4), std::string("BIN\0", 4));
      out.bin = bytes.substr(binAt + 8, u32(binAt));
    }
    return out;
  }

  // The components of an accessor as doubles (floats and unsigned indices).
  std::vector<double> Read(int accessor) const {
    const json& a = doc["accessors"][accessor];
    const json& v = doc["bufferViews"][a["bufferView"].get<int>()];
    const size_t count = a["count"], offset = v["byteOffset"].get<size_t>() + a.value("byteOffset", 0);
    const std::string type = a["type"];
    const int components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    const int kind = a["componentType"];
    std::vector<double> out;
    for (size_t i = 0; i < count * components; ++i) {
      if (kind == 5126) {
        float f;
        std::memcpy(&f, bin.data() + offset + i * 4, 4);
        out.push_back(f);
      } else if (kind == 5125) {
        uint32_t u;
        std::memcpy(&u, bin.data() + offset + i * 4, 4);
        out.push_back(u);
      } else {
        uint16_t u;
        std::memcpy(&u, bin.data() + offset + i * 2, 2);
        out.push_back(u);
      }
    }
    return out;
  }
};

using Mat4 = std::array<double, 16>;  // column-major, for column vectors

Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
  return m;
}

Mat4 NodeMatrix(const json& node) {
  const auto t = node["translation"].get<std::vector<double>>();
  const auto q = node["rotation"].get<std::vector<double>>();
  const auto s = node["scale"].get<std::vector<double>>();
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                       2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                       2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
  Mat4 m{};
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) m[c * 4 + row] = r[c * 3 + row] * s[c];
  m[12] = t[0], m[13] = t[1], m[14] = t[2], m[15] = 1;
  return m;
}

// The viewer's row-vector world matrix seen through z -> -z, for column vectors.
Mat4 MirroredColumnMatrix(const D3DMATRIX& row, bool mirror) {
  Mat4 m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const double sign = mirror && ((r == 2) != (c == 2)) ? -1.0 : 1.0;
      m[r * 4 + c] = sign * row.m[r][c];  // element (row c, column r) of the transpose
    }
  return m;
}

std::vector<fs::path> Characters() {
  std::vector<fs::path> out = {fs::path(VOK_SOURCE_DIR) / "assets" / "VokSmpl.vok", fs::path(VOK_FIXTURE)};
  const fs::path examples = fs::path(VOK_SOURCE_DIR) / "assets" / "examples";
  if (fs::is_directory(examples))
    for (const auto& dir : fs::directory_iterator(examples))
      if (dir.is_directory())
        for (const auto& file : fs::directory_iterator(dir.path()))
          if (file.path().extension() == ".vok") out.push_back(file.path());
  std::sort(out.begin(), out.end());
  return out;
}

class GltfRoundTrip : public StackFixture, public ::testing::WithParamInterface<fs::path> {
 protected:
  CSampleApp app;
  VokObject object{};
  fs::path previous;
  vok2gltf::Character character;

  void SetUp() override {
    StartPlatform();
    app.InitD3D(window);
    ASSERT_NE(app.device, nullptr);
    std::string error;
    ASSERT_TRUE(vok2gltf::LoadCharacter(GetParam().string(), &character, &error)) << error;
    previous = fs::current_path();
    fs::current_path(GetParam().parent_path());
    app.ResetObject(&object);
    ASSERT_EQ(app.LoadCharacter(&object, GetParam().filename().c_str(), ""), 0);
  }
  void TearDown() override {
    app.UnloadCharacter(&object);
    fs::current_path(previous);
    if (app.device) app.device->Release();
    if (app.d3d) app.d3d->Release();
    app.device = nullptr;
    app.d3d = nullptr;
    StackFixture::TearDown();
  }

  Glb Export(const vok2gltf::ExportOptions& options) {
    vok2gltf::Document doc;
    std::string error;
    EXPECT_TRUE(vok2gltf::BuildDocument(character, options, &doc, &error)) << error;
    return Glb::Parse(vok2gltf::GlbBytes(doc));
  }

  // The first node that draws part p.
  static const json* NodeOf(const Glb& glb, int p) {
    for (const json& node : glb.doc["nodes"])
      if (node.contains("extras") && node["extras"]["part"] == p) return &node;
    return nullptr;
  }
};

TEST_P(GltfRoundTrip, PartsKeepTheViewersTrianglesAndBounds) {
  const Glb glb = Export({});
  const bool mirror = !object.rightHanded;
  for (int p = 0; p < object.partCount; ++p) {
    SCOPED_TRACE("part " + std::to_string(p));
    const PartMesh& entry = object.partMeshes[p];
    ASSERT_NE(entry.mesh, nullptr);
    // What the viewer draws: the faces of subsets 0 to materialCount - 1.
    DWORD* attributes = nullptr;
    ASSERT_EQ(entry.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
    size_t triangles = 0;
    for (DWORD f = 0; f < entry.mesh->GetNumFaces(); ++f) triangles += attributes[f] < entry.materialCount;
    entry.mesh->UnlockAttributeBuffer();
    BYTE* vertices = nullptr;
    ASSERT_EQ(entry.mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices), D3D_OK);
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (DWORD v = 0; v < entry.mesh->GetNumVertices(); ++v) {
      float pos[3];
      std::memcpy(pos, vertices + v * 32, sizeof pos);
      if (mirror) pos[2] = -pos[2];
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], double(pos[i])), hi[i] = std::max(hi[i], double(pos[i]));
    }
    entry.mesh->UnlockVertexBuffer();

    const json* node = NodeOf(glb, p);
    ASSERT_NE(node, nullptr);
    const json& mesh = glb.doc["meshes"][(*node)["mesh"].get<int>()];
    size_t exported = 0;
    for (const json& primitive : mesh["primitives"]) {
      exported += glb.doc["accessors"][primitive["indices"].get<int>()]["count"].get<size_t>() / 3;
      const int position = primitive["attributes"]["POSITION"];
      const std::vector<double> values = glb.Read(position);
      double elo[3] = {1e30, 1e30, 1e30}, ehi[3] = {-1e30, -1e30, -1e30};
      for (size_t i = 0; i < values.size(); ++i)
        elo[i % 3] = std::min(elo[i % 3], values[i]), ehi[i % 3] = std::max(ehi[i % 3], values[i]);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(elo[i], lo[i]) << "axis " << i;
        EXPECT_EQ(ehi[i], hi[i]) << "axis " << i;
        EXPECT_EQ(glb.doc["accessors"][position]["min"][i].get<double>(), lo[i]);
        EXPECT_EQ(glb.doc["accessors"][position]["max"][i].get<double>(), hi[i]);
      }
    }
    EXPECT_EQ(exported, triangles);
  }
}

TEST_P(GltfRoundTrip, AnimationsHaveTheMotionsFramesEvery30Ms) {
  const Glb glb = Export({});
  ASSERT_EQ(glb.doc["animations"].size(), object.motionCount);
  for (int m = 0; m < object.motionCount; ++m) {
    const json& animation = glb.doc["animations"][m];
    std::string name;
    ASSERT_TRUE(vok2gltf::Cp932ToUtf8(object.motions[m].name, &name));
    EXPECT_EQ(animation["name"], name);
    for (const json& sampler : animation["samplers"]) {
      EXPECT_EQ(sampler["interpolation"], "STEP");
      const std::vector<double> times = glb.Read(sampler["input"]);
      ASSERT_EQ(times.size(), object.motions[m].frameCount);
      for (size_t f = 0; f < times.size(); ++f) EXPECT_EQ(times[f], float(f * 0.03));
    }
  }
}

// Each node's world matrix in a still pose is the viewer's world matrix of
// its key (the viewer's own SetPartWorld, read back from the device), seen
// through the mirror; a part the frame does not pose has scale 0.
TEST_P(GltfRoundTrip, StillPosePlacesEveryPartWhereTheViewerDrawsIt) {
  for (int m = 0; m < object.motionCount; ++m) {
    const VokMotion& motion = object.motions[m];
    const int frame = motion.frameCount / 2;
    vok2gltf::ExportOptions options;
    options.still = true;
    options.stillMotion = m;
    options.stillFrame = frame;
    const Glb glb = Export(options);
    const json& nodes = glb.doc["nodes"];
    const json& root = nodes[glb.doc["scenes"][0]["nodes"][0].get<int>()];
    const Mat4 rootMatrix = NodeMatrix(root);
    for (const json& node : nodes) {
      if (!node.contains("extras")) continue;
      const int slot = node["extras"]["keySlot"], part = node["extras"]["part"];
      const VokFrame& keys = motion.frames[frame];
      const bool posed = slot >= 0 && slot < keys.keyCount && keys.keys[slot].part == part;
      if (!posed) {
        EXPECT_EQ(node["scale"], json::array({0, 0, 0}));
        continue;
      }
      const VokKey& key = keys.keys[slot];
      app.SetPartWorld(float(key.keyScale.x), float(key.keyScale.y), float(key.keyScale.z), key.keyRotation.x,
                       key.keyRotation.y, key.keyRotation.z, float(key.keyTranslation.x), float(key.keyTranslation.y),
                       float(key.keyTranslation.z), float(object.scale.x), float(object.scale.y), float(object.scale.z),
                       float(object.rotation.x), float(object.rotation.y), float(object.rotation.z),
                       float(object.position.x), float(object.position.y), float(object.position.z));
      D3DMATRIX world;
      ASSERT_EQ(app.device->GetTransform(D3DTS_WORLD, &world), D3D_OK);
      const Mat4 want = MirroredColumnMatrix(world, !object.rightHanded);
      const Mat4 got = Multiply(rootMatrix, NodeMatrix(node));
      for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4 * (1 + std::fabs(want[i])))
            << "motion " << m << " slot " << slot << " element " << i;
    }
  }
}

// Frame f of every animation channel is the node's transform in the still
// pose of frame f, which the test above holds against the viewer: no frame
// is shifted, no channel lands on another node, hidden frames have scale 0.
TEST_P(GltfRoundTrip, AnimationFramesAreTheStillPoses) {
  const Glb animated = Export({});
  for (int m = 0; m < object.motionCount; ++m) {
    const json& animation = animated.doc["animations"][m];
    const int frames = object.motions[m].frameCount;
    for (int frame : {0, frames / 2, frames - 1}) {
      vok2gltf::ExportOptions options;
      options.still = true;
      options.stillMotion = m;
      options.stillFrame = frame;
      const Glb still = Export(options);
      int checked = 0;
      for (const json& channel : animation["channels"]) {
        if (!channel["target"].contains("node")) continue;
        const int node = channel["target"]["node"];
        const std::string path = channel["target"]["path"];
        const auto values = animated.Read(animation["samplers"][channel["sampler"].get<int>()]["output"]);
        const size_t width = values.size() / size_t(frames);
        SCOPED_TRACE(::testing::Message() << "motion " << m << " frame " << frame << " node " << node << " " << path);
        // The still export's node of the same slot and part; a pair that
        // this frame does not pose is hidden there.
        const json* want = nullptr;
        for (const json& n : still.doc["nodes"])
          if (n.contains("extras") && n["extras"] == animated.doc["nodes"][node]["extras"] &&
              n["extras"]["keySlot"] >= 0)
            want = &n;
        if (!want || (*want)["scale"] == json::array({0, 0, 0})) {
          if (path == "scale") {
            for (size_t c = 0; c < width; ++c) EXPECT_EQ(values[size_t(frame) * width + c], 0.0);
          }
        } else {
          for (size_t c = 0; c < width; ++c)
            EXPECT_NEAR(values[size_t(frame) * width + c], (*want)[path][c].get<double>(), 1e-6);
        }
        ++checked;
      }
      EXPECT_EQ(checked, 3 * static_cast<int>(animated.doc["nodes"].size() - 1));
    }
  }
}

// The faces the viewer shows are glTF's front faces: counter-clockwise in
// glTF's right-handed space, so their geometric normal agrees with the
// vertex normals (which D3DX computes, or the file gives, facing outwards).
TEST_P(GltfRoundTrip, ShownFacesAreFrontFaces) {
  if (object.cullMode == 0) GTEST_SKIP() << "no culling: the export is double-sided";
  const Glb glb = Export({});
  size_t agree = 0, total = 0;
  for (const json& mesh : glb.doc["meshes"])
    for (const json& primitive : mesh["primitives"]) {
      const auto pos = glb.Read(primitive["attributes"]["POSITION"]);
      const auto nrm = glb.Read(primitive["attributes"]["NORMAL"]);
      const auto idx = glb.Read(primitive["indices"]);
      for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const size_t a = size_t(idx[t]) * 3, b = size_t(idx[t + 1]) * 3, c = size_t(idx[t + 2]) * 3;
        const double u[3] = {pos[b] - pos[a], pos[b + 1] - pos[a + 1], pos[b + 2] - pos[a + 2]};
        const double v[3] = {pos[c] - pos[a], pos[c + 1] - pos[a + 1], pos[c + 2] - pos[a + 2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double dot = 0;
        for (int i = 0; i < 3; ++i) dot += n[i] * (nrm[a + i] + nrm[b + i] + nrm[c + i]);
        agree += dot > 0;
        ++total;
      }
    }
  ASSERT_GT(total, 0u);
  EXPECT_GT(double(agree) / double(total), 0.95) << agree << " of " << total;
}

// A tinted still pose: each material's base colour is the viewer's part
// material plus the key's diffuse offset, clamped to 0..1, and it blends
// where that alpha or its texture's alpha is below 1.
TEST_P(GltfRoundTrip, StillPoseColoursAreTheMaterialsWithTheKeysOffsets) {
  for (int m = 0; m < object.motionCount; ++m) {
    const int frame = object.motions[m].frameCount / 2;
    vok2gltf::ExportOptions options;
    options.still = true;
    options.stillMotion = m;
    options.stillFrame = frame;
    const Glb glb = Export(options);
    const VokFrame& keys = object.motions[m].frames[frame];
    for (const json& node : glb.doc["nodes"]) {
      if (!node.contains("mesh")) continue;
      const int slot = node["extras"]["keySlot"], part = node["extras"]["part"];
      if (slot < 0 || slot >= keys.keyCount || keys.keys[slot].part != part) continue;
      const VokKey& key = keys.keys[slot];
      const PartMesh& entry = object.partMeshes[part];
      const json& primitives = glb.doc["meshes"][node["mesh"].get<int>()]["primitives"];
      size_t at = 0;
      for (DWORD i = 0; i < entry.materialCount && at < primitives.size(); ++i) {
        if (character.parts[part].subsets[i].empty()) continue;
        const json& material = glb.doc["materials"][primitives[at++]["material"].get<int>()];
        const D3DCOLORVALUE d = entry.materials[i].Diffuse;
        const double want[4] = {d.r + float(key.diffuseOffset.r), d.g + float(key.diffuseOffset.g),
                                d.b + float(key.diffuseOffset.b), d.a + float(key.diffuseOffset.a)};
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(material["pbrMetallicRoughness"]["baseColorFactor"][c].get<double>(),
                      std::clamp(want[c], 0.0, 1.0), 1e-6);
        const bool textureAlpha = character.parts[part].materials[i].texture >= 0 &&
                                  character.textures[character.parts[part].materials[i].texture].alpha;
        if (want[3] < 1 || textureAlpha) {
          EXPECT_EQ(material.value("alphaMode", "OPAQUE"), "BLEND");
        }
      }
    }
  }
}

// The test character: a node per key slot and part, hidden where its slot
// poses another part or nothing; each node tints its own materials; a
// right-handed character is not mirrored.
TEST(GltfExport, NodesFollowKeySlotsAndTheirColours) {
  vok2gltf::Character character;
  std::string error;
  ASSERT_TRUE(vok2gltf::LoadCharacter(VOK_FIXTURE, &character, &error)) << error;
  vok2gltf::Document doc;
  vok2gltf::ExportOptions options;
  options.motion = 0;
  ASSERT_TRUE(vok2gltf::BuildDocument(character, options, &doc, &error)) << error;
  const Glb glb = Glb::Parse(vok2gltf::GlbBytes(doc));
  struct Want {
    int slot, part;
    const char* name;
    std::vector<double> scales;  // x of the scale channel, per frame
  };
  const Want wants[] = {{0, 0, "pelvis (key 0)", {2, 0, 0}}, {0, 2, "foot_l", {0, 1, 0}},
                        {1, 1, "head", {1, 0, 0}},           {1, 3, "upperarm_l", {0, -1, 0}},
                        {2, 0, "pelvis (key 2)", {1, 0, 0}}, {-1, 4, "torso", {0, 0, 0}}};
  const json& nodes = glb.doc["nodes"];
  ASSERT_EQ(nodes.size(), std::size(wants) + 1);  // and the root
  const json& animation = glb.doc["animations"][0];
  std::set<int> tintedMaterials;
  for (const Want& want : wants) {
    SCOPED_TRACE(want.name);
    int index = -1;
    for (size_t n = 0; n < nodes.size(); ++n)
      if (nodes[n].contains("extras") && nodes[n]["extras"]["keySlot"] == want.slot &&
          nodes[n]["extras"]["part"] == want.part)
        index = static_cast<int>(n);
    ASSERT_GE(index, 0);
    EXPECT_EQ(nodes[index]["name"], want.name);
    bool found = false;
    for (const json& channel : animation["channels"]) {
      if (channel["target"].value("node", -1) != index || channel["target"]["path"] != "scale") continue;
      const auto values = glb.Read(animation["samplers"][channel["sampler"].get<int>()]["output"]);
      ASSERT_EQ(values.size(), 9u);
      for (size_t f = 0; f < 3; ++f) EXPECT_EQ(values[f * 3], want.scales[f]) << "frame " << f;
      found = true;
    }
    EXPECT_TRUE(found);
  }
  // Frame 0 of the right-handed character: slot 0's pelvis keeps z.
  for (const json& node : nodes)
    if (node.contains("extras") && node["extras"]["keySlot"] == 2) {
      EXPECT_NEAR(node["translation"][2].get<double>(), -10, 1e-6);
    }

  // The head's colour keys: its base colour (red + 0.5, alpha - 0.5) and
  // emission (green + 0.2, at the viewer's ambient level) move through
  // pointers to its own materials, and the two pelvis nodes do not share one.
  std::map<std::string, std::vector<double>> pointers;
  for (const json& channel : animation["channels"])
    if (channel["target"]["path"] == "pointer")
      pointers[channel["target"]["extensions"]["KHR_animation_pointer"]["pointer"]] =
          glb.Read(animation["samplers"][channel["sampler"].get<int>()]["output"]);
  const auto& head = character.parts[1].materials[0];
  int headMaterial = -1;
  for (const json& node : nodes)
    if (node["name"] == "head") headMaterial = glb.doc["meshes"][node["mesh"].get<int>()]["primitives"][0]["material"];
  const std::string base = "/materials/" + std::to_string(headMaterial) + "/pbrMetallicRoughness/baseColorFactor";
  ASSERT_TRUE(pointers.count(base)) << base;
  EXPECT_NEAR(pointers[base][0], std::min(1.0f, head.diffuse.r + 0.5f), 1e-6);
  EXPECT_NEAR(pointers[base][3], head.diffuse.a - 0.5f, 1e-6);
  const auto& emission = pointers["/materials/" + std::to_string(headMaterial) + "/emissiveFactor"];
  ASSERT_EQ(emission.size(), 9u);
  EXPECT_NEAR(emission[1], vok2gltf::kAmbientLevel * (head.ambient.g + 0.2f), 1e-6);
  EXPECT_EQ(glb.doc["materials"][headMaterial]["alphaMode"], "BLEND");
  EXPECT_EQ(glb.doc["extensionsUsed"], json::array({"KHR_animation_pointer"}));
  EXPECT_FALSE(glb.doc.contains("extensionsRequired"));
  std::set<int> pelvisMaterials;
  for (const json& node : nodes)
    if (node.contains("extras") && node["extras"]["part"] == 0)
      for (const json& p : glb.doc["meshes"][node["mesh"].get<int>()]["primitives"])
        pelvisMaterials.insert(p["material"].get<int>());
  EXPECT_EQ(pelvisMaterials.size(), 2 * character.parts[0].subsets.size());
}

INSTANTIATE_TEST_SUITE_P(Characters, GltfRoundTrip, ::testing::ValuesIn(Characters()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name =
                               info.param.parent_path().filename().string() + "_" + info.param.stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace

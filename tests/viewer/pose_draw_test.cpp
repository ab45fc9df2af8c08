// Posing and drawing: preconditions, the four states, materials and
// textures per subset, and the world matrix chain.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Recording.h"
#include "SampleApp.h"

namespace {

// The point goes in as a row vector with w = 1, so translations in the matrix count, and the
// result is divided by w. The copy into a D3DXMATRIX is there because the D3DX call takes that
// type.
D3DXVECTOR3 Apply(const D3DMATRIX& m, float x, float y, float z) {
  D3DXVECTOR3 in(x, y, z), out;
  D3DXMATRIX mm(m);
  D3DXVec3TransformCoord(&out, &in, &mm);
  return out;
}

// Value initialisation zeroes the rotation, the translation and both colour offsets. The scale has
// to be set to one by hand, since a zero scale would collapse the part to a point.
VokKey NeutralKey(int16_t part) {
  VokKey key{};
  key.part = part;
  key.keyScale = {1.0, 1.0, 1.0};
  return key;
}

// The record is a chain of pointers into the fixture: object to motion to frame to keys, and
// object to parts. The log is declared first because the device and the meshes are constructed
// with its address.
struct PoseFixture : ::testing::Test {
  CallLog log;
  RecordingDevice device{&log};
  CSampleApp app;
  RecordingMesh meshA{&log}, meshB{&log};
  NullTexture textureA;
  D3DMATERIAL8 materialsA[2]{}, materialsB[1]{};
  // The null second entry makes subset 1 of part 0 untextured, so one part covers both texture
  // cases.
  IDirect3DTexture8* texturesA[2] = {&textureA, nullptr};
  IDirect3DTexture8* texturesB[1] = {nullptr};
  PartMesh parts[3]{};
  std::vector<VokKey> keys;
  VokFrame frame{};
  VokMotion motion{};
  VokObject object{};

  void SetUp() override {
    app.device = &device;
    materialsA[0].Diffuse = materialsA[0].Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    materialsA[1].Diffuse = materialsA[1].Ambient = {0.2f, 0.4f, 0.6f, 0.8f};
    materialsB[0].Diffuse = materialsB[0].Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    parts[0] = {&meshA, texturesA, materialsA, 2};
    parts[1] = {nullptr, nullptr, nullptr, 0};  // a part whose mesh failed
    parts[2] = {&meshB, texturesB, materialsB, 1};
    object.partCount = 3;
    object.partMeshes = parts;
    object.scale = {1.0, 1.0, 1.0};
    motion.frameCount = 1;
    motion.frames = &frame;
    object.motions = &motion;
    object.motionCount = 1;
    object.active = 1;
  }
  void TearDown() override { app.device = nullptr; }
  // The frame points into the vector's own storage, so keys must be replaced through this method,
  // which refreshes the pointer and the count together. The count is 16 bits wide.
  void SetKeys(std::vector<VokKey> k) {
    keys = std::move(k);
    frame.keys = keys.data();
    frame.keyCount = static_cast<uint16_t>(keys.size());
  }
};

// Starts from a record that would draw and breaks one condition per case, so a refusal can only
// come from that condition. With one motion of one frame, index 1 is the first invalid value for
// both.
TEST_F(PoseFixture, PreconditionsTouchNoDeviceState) {
  SetKeys({NeutralKey(0)});
  const struct {
    const char* what;
    void (*breakIt)(VokObject&, VokMotion&, VokFrame&);
  } cases[] = {
      {"inactive", [](VokObject& o, VokMotion&, VokFrame&) { o.active = 0; }},
      {"no parts", [](VokObject& o, VokMotion&, VokFrame&) { o.partCount = 0; }},
      {"no motions", [](VokObject& o, VokMotion&, VokFrame&) { o.motionCount = 0; }},
      {"index past motions", [](VokObject& o, VokMotion&, VokFrame&) { o.motionIndex = 1; }},
      {"no frames", [](VokObject&, VokMotion& m, VokFrame&) { m.frameCount = 0; }},
      {"frame past end", [](VokObject& o, VokMotion&, VokFrame&) { o.frame = 1; }},
      {"no keys", [](VokObject&, VokMotion&, VokFrame& f) { f.keyCount = 0; }},
  };
  for (const auto& c : cases) {
    // These copies are shallow: the copied object still points at the fixture's motion, and the
    // copied motion at the fixture's frame. They are linked to each other before the case is
    // applied, so that its change is seen by the draw and does not leak into the next case.
    VokObject o = object;
    VokMotion m = motion;
    VokFrame f = frame;
    m.frames = &f;
    o.motions = &m;
    c.breakIt(o, m, f);
    log.clear();
    EXPECT_FALSE(app.DrawCharacter(&o)) << c.what;
    EXPECT_TRUE(log.empty()) << c.what;
  }
}

TEST_F(PoseFixture, SetsTheFourStatesThenDrawsEachKeyInOrder) {
  // Part 3 equals partCount and is the first index past the end, and -1 is the one below the
  // start. Part 2 comes twice to show that repeated parts are drawn again and that key order, not
  // part order, decides.
  SetKeys({NeutralKey(2), NeutralKey(3), NeutralKey(-1), NeutralKey(1), NeutralKey(0), NeutralKey(2)});
  EXPECT_TRUE(app.DrawCharacter(&object));
  const CallLog expected = {
      RS(D3DRS_AMBIENT, 0xFF3C3C3C), RS(D3DRS_LIGHTING, TRUE), TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
      RS(D3DRS_ALPHABLENDENABLE, TRUE),
      // part 2, one material without texture
      Transform(D3DTS_WORLD), "SetMaterial", "SetTexture(0, null)", "DrawSubset(0)", "SetTexture(0, null)",
      // parts 3 and -1 are skipped; part 1 has no mesh: only the texture is emptied
      "SetTexture(0, null)",
      // part 0, two materials, the first textured
      Transform(D3DTS_WORLD), "SetMaterial", "SetTexture(0, texture)", "DrawSubset(0)", "SetMaterial",
      "SetTexture(0, null)", "DrawSubset(1)", "SetTexture(0, null)",
      // part 2 again
      Transform(D3DTS_WORLD), "SetMaterial", "SetTexture(0, null)", "DrawSubset(0)", "SetTexture(0, null)"};
  // The whole log is compared, so an extra, missing or reordered device call fails too.
  EXPECT_EQ(log, expected);
  // The log text only tells a texture from null. Entry 3 is the fourth SetTexture call, after two
  // for part 2 and one for part 1, which is part 0's first subset.
  EXPECT_EQ(device.textures[3], &textureA);
}

TEST_F(PoseFixture, MaterialIsThePartsWithTheOffsetsAddedUnclamped) {
  VokKey key = NeutralKey(0);
  key.ambientOffset = {0.1, 0.0, 0.0, 0.0};
  key.diffuseOffset = {0.0, 0.0, 0.0, -0.5};
  SetKeys({key});
  const double ambientTint[4] = {0.0, 0.0, 0.0, 0.0};
  const double diffuseTint[4] = {0.0, 0.9, -0.3, 0.0};
  app.DrawCharacter(&object);
  // Part 0 has two materials, so two are set; stopping here keeps the indexing below within the
  // list.
  ASSERT_EQ(device.materials.size(), 2u);
  // This refers into the device's list and must not be read once the list is cleared for the
  // tinted draw.
  const D3DMATERIAL8& m = device.materials[0];
  EXPECT_FLOAT_EQ(m.Diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(m.Diffuse.a, 0.5f);
  EXPECT_FLOAT_EQ(m.Ambient.r, 0.6f);
  EXPECT_FLOAT_EQ(m.Ambient.a, 1.0f);
  EXPECT_EQ(m.Specular.r, 1.0f);
  EXPECT_EQ(m.Specular.a, 1.0f);
  EXPECT_EQ(m.Emissive.g, 0.0f);
  EXPECT_EQ(m.Power, 50.0f);
  // With a tint: the sums are formed in double and passed on unclamped.
  device.materials.clear();
  app.DrawCharacterTinted(&object, ambientTint, diffuseTint);
  // Subset 1 is read here, so the tint must reach the later materials as well. Its green becomes
  // 0.4 + 0.9 = 1.3, which a clamp to 1 would change.
  EXPECT_FLOAT_EQ(device.materials[1].Diffuse.g, 0.4f + 0.9f);
  EXPECT_FLOAT_EQ(device.materials[1].Diffuse.b, 0.6f - 0.3f);
}

// The second case fixes the order: the origin moves to (10, 0, 0), the object's 90 degree turn
// takes it to (0, 0, -10), and the position adds 5 to z, giving -5. Moving before turning would
// give (5, 0, -10). In the last case x first takes (0, 1, 0) to (0, 0, 1) and y then to (1, 0, 0);
// y first would end at (0, 0, 1).
TEST_F(PoseFixture, WorldChainComposesKeyThenObject) {
  const struct {
    const char* what;
    VokVec3s keyRotation;
    VokVec3d keyTranslation;
    VokVec3d objectScale;
    VokVec3i objectRotation;
    VokVec3d objectPosition;
    D3DXVECTOR3 in, out;
  } cases[] = {
      {"key turn about y", {0, 90, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}},
      {"object turn moves the key translation",
       {0, 0, 0},
       {10, 0, 0},
       {1, 1, 1},
       {0, 90, 0},
       {0, 0, 5},
       {0, 0, 0},
       {0, 0, -5}},
      {"object scale about the origin", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {2, 4, 6}},
      {"x before y", {90, 90, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    VokKey key = NeutralKey(0);
    key.keyRotation = c.keyRotation;
    key.keyTranslation = c.keyTranslation;
    SetKeys({key});
    object.scale = c.objectScale;
    object.rotation = c.objectRotation;
    object.position = c.objectPosition;
    // Emptied per case so that entry 0 is the matrix of this draw.
    device.worlds.clear();
    app.DrawCharacter(&object);
    ASSERT_EQ(device.worlds.size(), 1u) << c.what;
    const D3DXVECTOR3 got = Apply(device.worlds[0], c.in.x, c.in.y, c.in.z);
    // The tolerance is needed because 90 degrees in single precision does not give an exact zero
    // cosine.
    EXPECT_NEAR(got.x, c.out.x, 1e-4f) << c.what;
    EXPECT_NEAR(got.y, c.out.y, 1e-4f) << c.what;
    EXPECT_NEAR(got.z, c.out.z, 1e-4f) << c.what;
  }
}

TEST_F(PoseFixture, IdentityFactorsAreSkippedExactly) {
  // Only the key scaling: the matrix is exactly the scaling, no product noise.
  app.SetPartWorld(2, 3, 4, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0);
  D3DXMATRIX scaling;
  D3DXMatrixScaling(&scaling, 2, 3, 4);
  // A byte comparison is stricter than comparing floats: it also tells -0 from +0, which
  // multiplying by further matrices could introduce.
  EXPECT_EQ(std::memcmp(&device.worlds.back(), &scaling, sizeof scaling), 0);
  // A rotation of 360 degrees is applied, not skipped: it is not zero.
  app.SetPartWorld(1, 1, 1, 0, 360, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0);
  D3DXMATRIX turned;
  D3DXMatrixRotationY(&turned, 360 * 0.017453292f);
  // The sine of the rounded angle is tiny but not zero, so this matrix differs from the identity.
  // The bytes only match if the degrees are converted with the same single-precision factor.
  EXPECT_EQ(std::memcmp(&device.worlds.back(), &turned, sizeof turned), 0);
}

}  // namespace

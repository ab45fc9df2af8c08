// The camera, the projection and the fixed scene states on a recording device.
#include <gtest/gtest.h>

#include <cmath>

#include "Recording.h"
#include "SampleApp.h"

namespace {

// The 640 by 480 client area gives the aspect ratio of 4/3 that the projection test relies on.
struct SceneFixture : ::testing::Test {
  CallLog log;
  RecordingDevice device{&log};
  CSampleApp app;
  void SetUp() override {
    app.device = &device;
    const RECT r = {0, 0, 640, 480};
    app.SetClientRect(&r);
  }
  void TearDown() override { app.device = nullptr; }
};

// The cull mode is left out because it depends on the flag passed in; tests add it in front. Order
// matters, as the list is compared entry by entry with the log.
const CallLog kFixedStates = {
    RS(D3DRS_LIGHTING, TRUE),
    RS(D3DRS_SHADEMODE, D3DSHADE_GOURAUD),
    RS(D3DRS_AMBIENT, 0xFF404040),
    RS(D3DRS_ZENABLE, TRUE),
    RS(D3DRS_ZWRITEENABLE, TRUE),
    RS(D3DRS_NORMALIZENORMALS, TRUE),
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
    TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
    TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE),
    TSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE),
    TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
    TSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
    RS(D3DRS_ALPHABLENDENABLE, TRUE),
    RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
    RS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
};

TEST_F(SceneFixture, SetsViewProjectionCullAndTheFifteenStatesInOrder) {
  EXPECT_TRUE(app.SetupSceneState(2, 0, 0));
  CallLog expected = {Transform(D3DTS_VIEW), Transform(D3DTS_PROJECTION), RS(D3DRS_CULLMODE, D3DCULL_CCW)};
  expected.insert(expected.end(), kFixedStates.begin(), kFixedStates.end());
  EXPECT_EQ(log, expected);
}

TEST_F(SceneFixture, CullTableAndValuesOutsideIt) {
  const struct {
    BYTE flag;
    // Direct3D's cull constants are positive, so -1 cannot clash with one of them.
    int cull;  // -1: not set
  } cases[] = {{0, D3DCULL_NONE}, {1, D3DCULL_CW}, {2, D3DCULL_CCW}, {3, -1}, {0x7F, -1}};
  for (const auto& c : cases) {
    log.clear();
    // A new object per case keeps a cull mode stored by the previous case from standing in for a
    // value outside the table.
    CSampleApp fresh;
    fresh.device = &device;
    fresh.SetupSceneState(c.flag, 0, 0);
    // The first 18 characters are "SetRenderState(22,", the call without its value, so a cull mode
    // of whatever value is caught.
    const CallLog cull = Only(log, {RS(D3DRS_CULLMODE, 0).substr(0, 18)});
    if (c.cull < 0) {
      EXPECT_TRUE(cull.empty()) << int(c.flag);
    } else {
      EXPECT_EQ(cull, CallLog{RS(D3DRS_CULLMODE, c.cull)}) << int(c.flag);
    }
    // The flag is stored even when it is outside the table and no render state was set, as with 3
    // and 0x7F.
    EXPECT_EQ(fresh.cullMode, c.flag);
    fresh.device = nullptr;
  }
}

TEST_F(SceneFixture, FlagsOfFFKeepTheStoredOnes) {
  app.SetupSceneState(1, 1, 0);
  // Taken by value, because the next call writes the device's entry again and a reference would
  // compare the matrix with itself.
  const D3DMATRIX firstView = device.transforms[D3DTS_VIEW];
  log.clear();
  app.SetupSceneState(0xFF, 0xFF, 0xFF);
  EXPECT_EQ(app.cullMode, 1);
  EXPECT_EQ(app.rightHanded, 1);
  EXPECT_EQ(app.extraFlag, 0);
  // Keeping the stored flag does not mean skipping the call: the cull state is sent again from the
  // stored 1.
  EXPECT_EQ(Only(log, {"SetRenderState(22,"}), CallLog{RS(D3DRS_CULLMODE, D3DCULL_CW)});
  EXPECT_EQ(memcmp(&firstView, &device.transforms[D3DTS_VIEW], sizeof firstView), 0);
  // A record byte of 0xFF at start-up leaves the field at its start value.
  CSampleApp fresh;
  fresh.device = &device;
  fresh.SetupSceneState(0xFF, 0xFF, 0xFF);
  EXPECT_EQ(fresh.cullMode, 0);
  EXPECT_EQ(fresh.rightHanded, 0);
  fresh.device = nullptr;
}

TEST_F(SceneFixture, HandednessChangesOnlyTheMatrices) {
  app.SetCamera(25, 200, 380);
  // SetCamera logs a view transform of its own, which must not end up in the left-handed log.
  log.clear();
  app.SetupSceneState(2, 0, 7);
  const CallLog left = log;
  const D3DMATRIX leftView = device.transforms[D3DTS_VIEW], leftProj = device.transforms[D3DTS_PROJECTION];
  log.clear();
  app.SetupSceneState(0xFF, 1, 0xFF);
  // The log entries do not carry the matrix values, so equal logs show equal calls and the
  // matrices need the byte comparisons below.
  EXPECT_EQ(log, left);
  EXPECT_NE(memcmp(&leftView, &device.transforms[D3DTS_VIEW], sizeof leftView), 0);
  EXPECT_NE(memcmp(&leftProj, &device.transforms[D3DTS_PROJECTION], sizeof leftProj), 0);
  // Right-handed projection puts -1 in _34; left-handed +1.
  EXPECT_EQ(leftProj._34, 1.0f);
  EXPECT_EQ(device.transforms[D3DTS_PROJECTION]._34, -1.0f);
  EXPECT_EQ(app.extraFlag, 7);
}

TEST_F(SceneFixture, ProjectionTakesTheClientAspect) {
  app.SetupSceneState(0, 0, 0);
  const D3DMATRIX& p = device.transforms[D3DTS_PROJECTION];
  // The angle is 45 degrees, the vertical field of view, so h is about 2.414 and _11 about 2.414 /
  // 1.3333 = 1.811. The _33 check corresponds to a near plane at 1 and a far plane at 100000.
  const float h = 1.0f / std::tan(0.7853982f / 2.0f);
  EXPECT_FLOAT_EQ(p._22, h);
  EXPECT_FLOAT_EQ(p._11, h / 1.3333334f);
  EXPECT_FLOAT_EQ(p._33, 100000.0f / (100000.0f - 1.0f));
  // A client area without height keeps the projection finite.
  const RECT empty = {0, 0, 0, 0};
  app.SetClientRect(&empty);
  app.SetupSceneState(0xFF, 0xFF, 0xFF);
  EXPECT_TRUE(std::isfinite(device.transforms[D3DTS_PROJECTION]._11));
}

// Azimuth 0 lies on +z and 90 on +x. For 25, 200, 380 the height is 380 sin 25 = 160.59 and the
// horizontal radius 380 cos 25 = 344.40; times sin 200 and cos 200 that gives x = -117.79 and z =
// -323.63.
TEST_F(SceneFixture, CameraEyeOnTheSphere) {
  const struct {
    int elevation, azimuth, distance;
    float x, y, z;
  } cases[] = {{0, 0, 100, 0, 0, 100}, {0, 90, 100, 100, 0, 0}, {25, 200, 380, -117.79f, 160.59f, -323.63f}};
  for (const auto& c : cases) {
    log.clear();
    EXPECT_TRUE(app.SetCamera(c.elevation, c.azimuth, c.distance));
    EXPECT_NEAR(app.eye.x, c.x, 0.01f);
    EXPECT_NEAR(app.eye.y, c.y, 0.01f);
    EXPECT_NEAR(app.eye.z, c.z, 0.01f);
    EXPECT_EQ(log, CallLog{Transform(D3DTS_VIEW)});
  }
  // The forced failure stays in force for later SetTransform calls, so it comes after the cases
  // that must succeed.
  device.results["SetTransform"] = D3DERR_INVALIDCALL;
  EXPECT_FALSE(app.SetCamera(25, 200, 380));
}

}  // namespace

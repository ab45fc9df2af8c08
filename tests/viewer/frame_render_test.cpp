// One frame on the program's own application object and record.
#include <gtest/gtest.h>

#include <cstring>

#include "Recording.h"
#include "SampleApp.h"

namespace {

// The device takes the address of log, so log has to be declared first.
struct FrameFixture : ::testing::Test {
  CallLog log;
  RecordingDevice device{&log};
  NullDirect3D d3d;
  void SetUp() override {
    theApp.d3d = &d3d;
    theApp.device = &device;
    theApp.eye = D3DXVECTOR3(-117.79f, 160.59f, -323.63f);
    // Clears the direction, so the values checked later must have been set by RenderFrame.
    theApp.light = D3DLIGHT8{};
    theApp.light.Type = D3DLIGHT_DIRECTIONAL;
    theApp.clientRect = {0, 0, 640, 501};
    // With no motions and active at zero, the frame has no character to draw.
    std::memset(&theObject, 0, sizeof theObject);
  }
  void TearDown() override {
    // theApp outlives the fixture and would otherwise keep pointers to its destroyed members.
    theApp.d3d = nullptr;
    theApp.device = nullptr;
  }
};

TEST_F(FrameFixture, RendersTheStepsInOrderWithNoCharacter) {
  RenderFrame();
  const CallLog expected = {
      Fmt("Clear(0, 0x3, 0x00000000, 1, 0)"),
      "BeginScene",
      Transform(D3DTS_WORLD),
      "SetLight(0)",
      "LightEnable(0, 1)",
      "SetTexture(0, null)",
      "SetMaterial",
      "EndScene",
      "Present",
  };
  EXPECT_EQ(log, expected);
  // Identity world, light along the line of sight, the grey material.
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Compares bytes, so even a negative zero in the matrix would fail.
  EXPECT_EQ(std::memcmp(&device.transforms[D3DTS_WORLD], &identity, sizeof identity), 0);
  // The direction is the eye position negated, which points from the eye to the origin: -117.79
  // gives 117.79.
  EXPECT_EQ(device.light.Direction.x, 117.79f);
  EXPECT_EQ(device.light.Direction.y, -160.59f);
  EXPECT_EQ(device.light.Direction.z, 323.63f);
  // Must stop the test on failure, since the next line reads element 0.
  ASSERT_EQ(device.materials.size(), 1u);
  const D3DMATERIAL8& m = device.materials[0];
  for (const D3DCOLORVALUE& c : {m.Diffuse, m.Ambient, m.Specular, m.Emissive}) {
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.a, 0.5f);
  }
  EXPECT_EQ(m.Power, 100.0f);
  // The stored client rectangle is both source and destination.
  EXPECT_EQ(device.presentSource.bottom, 501);
  EXPECT_EQ(device.presentDest.right, 640);
}

TEST_F(FrameFixture, StopsEarlyWhenTheFrameCannotBegin) {
  const struct {
    const char* failing;
    CallLog expected;
  } cases[] = {
      {"Clear", {Fmt("Clear(0, 0x3, 0x00000000, 1, 0)")}},
      {"BeginScene", {Fmt("Clear(0, 0x3, 0x00000000, 1, 0)"), "BeginScene"}},
  };
  for (const auto& c : cases) {
    log.clear();
    // Assigning the whole map also removes the failure set by the previous case.
    device.results = {{c.failing, D3DERR_INVALIDCALL}};
    RenderFrame();
    EXPECT_EQ(log, c.expected) << c.failing;
  }
  // Any status other than D3D_OK counts as a refusal, S_FALSE included.
  log.clear();
  device.results = {{"Clear", S_FALSE}};
  RenderFrame();
  // The single line is the Clear itself, so BeginScene was not reached.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(FrameFixture, NoPresentAfterARefusedEndScene) {
  device.results = {{"EndScene", D3DERR_INVALIDCALL}};
  RenderFrame();
  EXPECT_EQ(log.back(), "EndScene");
}

TEST_F(FrameFixture, NothingWithoutDirect3DOrDevice) {
  // Each pointer is null in turn while the other is set, so both checks are needed to pass.
  theApp.device = nullptr;
  RenderFrame();
  theApp.device = &device;
  theApp.d3d = nullptr;
  RenderFrame();
  EXPECT_TRUE(log.empty());
}

TEST_F(FrameFixture, TickStepsAndRendersOnlyForTimerTen) {
  // Three frames leave room to step from 0 to 1 without reaching the end of the motion.
  VokFrame frames[3] = {};
  VokMotion motion{};
  motion.frameCount = 3;
  motion.frames = frames;
  theObject.motions = &motion;
  theObject.motionCount = 1;
  theObject.active = 1;
  // Timer 11 must neither draw nor step. Timer 10 then does both, so the frame reads 1 and the log
  // ends with Present.
  TimerProc(nullptr, WM_TIMER, 11, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(theObject.frame, 0);
  TimerProc(nullptr, WM_TIMER, 10, 0);
  EXPECT_EQ(theObject.frame, 1);
  EXPECT_EQ(log.back(), "Present");
}

}  // namespace

// Device creation through the fallback chain, on the reference device.
#include "StackFixture.h"

namespace {

using DeviceInit = StackFixture;

// The device goes before the d3d object that created it. Either may be null after a failed
// InitD3D, and both are cleared so that a second call does nothing.
void Release(CSampleApp& app) {
  if (app.device) app.device->Release();
  if (app.d3d) app.d3d->Release();
  app.device = nullptr;
  app.d3d = nullptr;
}

TEST_F(DeviceInit, FallsBackToTheReferenceDeviceAndSetsStageZero) {
  StartPlatform();
  CSampleApp app;
  // The result is 2 because the third attempt is the one that succeeds, after two hardware
  // attempts have failed.
  EXPECT_EQ(app.InitD3D(window), 2);
  ASSERT_NE(app.device, nullptr);
  const auto creates = Calls("d3d#");
  std::vector<std::string> createCalls;
  // Lines starting with "d3d#" can hold other calls on the same object, so only the CreateDevice
  // ones are counted.
  for (const auto& line : creates)
    if (line.find(".CreateDevice(") != std::string::npos) createCalls.push_back(line);
  ASSERT_EQ(createCalls.size(), 3u);
  EXPECT_NE(createCalls[0].find("D3DDEVTYPE_HAL"), std::string::npos) << createCalls[0];
  EXPECT_NE(createCalls[0].find("0x00000040"), std::string::npos) << createCalls[0];
  EXPECT_NE(createCalls[1].find("0x00000020"), std::string::npos) << createCalls[1];
  EXPECT_NE(createCalls[2].find("D3DDEVTYPE_REF"), std::string::npos) << createCalls[2];
  const std::vector<std::string> expected = {
      "SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE) = D3D_OK",
      "SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE) = D3D_OK",
      "SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE) = D3D_OK",
      "SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE) = D3D_OK",
      "SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE) = D3D_OK",
      "SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE) = D3D_OK",
  };
  // Comparing whole lists fixes the order and the number of the calls as well as their arguments.
  EXPECT_EQ(Calls("SetTextureStageState"), expected);
  EXPECT_TRUE(Calls("SetLight").empty()) << "the default light is not handed over";

  // The creation record, and the back buffer it gave: the client size.
  EXPECT_EQ(app.presentParams.BackBufferCount, 1u);
  EXPECT_EQ(app.presentParams.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_TRUE(app.presentParams.Windowed);
  EXPECT_TRUE(app.presentParams.EnableAutoDepthStencil);
  EXPECT_EQ(app.presentParams.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(app.presentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(app.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  // GetBackBuffer hands out a reference that the test has to give back. The description is already
  // copied into desc, so it stays usable.
  back->Release();
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);

  EXPECT_EQ(app.light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(app.light.Diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(app.light.Ambient.g, 0.2f);
  // The direction is (-1, -1, -1) divided by its length, the square root of 3: -1 / 1.73205 =
  // -0.57735.
  EXPECT_NEAR(app.light.Direction.x, -0.57735f, 1e-5f);
  Release(app);
}

TEST_F(DeviceInit, FailuresAndWhatStaysHeld) {
  // Each row names the call made to fail and what InitD3D still holds afterwards. A failed last
  // device attempt also gives up the d3d object, while a failed display mode query keeps it. A
  // failing stage call ends the setup at once, so one call is traced instead of six.
  const struct {
    const char* fail;
    bool d3dHeld, deviceHeld;
    size_t stageCalls;
  } cases[] = {
      {"Direct3DCreate8", false, false, 0},
      {"GetAdapterDisplayMode", true, false, 0},
      {"CreateDevice:REF", false, false, 0},
      {"SetTextureStageState", true, true, 1},
  };
  for (const auto& c : cases) {
    // TearDown does not empty the trace, so without this the counts would include calls from the
    // row before.
    trace.clear();
    StartPlatform(c.fail);
    CSampleApp app;
    EXPECT_EQ(app.InitD3D(window), -1) << c.fail;
    EXPECT_EQ(app.d3d != nullptr, c.d3dHeld) << c.fail;
    EXPECT_EQ(app.device != nullptr, c.deviceHeld) << c.fail;
    EXPECT_EQ(Calls("SetTextureStageState").size(), c.stageCalls) << c.fail;
    Release(app);
    // Each row needs its own platform setup. GoogleTest calls TearDown once more after the last
    // row, so it has to stay repeatable.
    TearDown();
  }
}

}  // namespace

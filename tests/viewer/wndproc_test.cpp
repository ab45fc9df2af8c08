// The window procedure: keys, size changes and the drag, on the program's
// own application object and record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Recording.h"
#include "SampleApp.h"

namespace {

// The window procedure works on globals that outlive a test, so SetUp has to put back what an
// earlier test changed. TearDown takes the two pointers out again because the objects they point
// to die with the fixture while theApp lives on.
struct WndProcFixture : ::testing::Test {
  CallLog log;
  RecordingDevice device{&log};
  NullDirect3D d3d;
  void SetUp() override {
    theApp.d3d = &d3d;
    theApp.device = &device;
    theApp.inSizeMove = 0;
    theApp.presentParams = D3DPRESENT_PARAMETERS{};
    // Zeroing comes before ResetObject, so that fields it does not write start at zero and its
    // start values are not wiped.
    std::memset(&theObject, 0, sizeof theObject);
    theApp.ResetObject(&theObject);
    mainWindow = nullptr;
  }
  void TearDown() override {
    theApp.d3d = nullptr;
    theApp.device = nullptr;
  }
  // The answers are combined with OR, so a nonzero answer to one of several presses still shows in
  // the result.
  LRESULT Key(WPARAM vk, int times = 1) {
    LRESULT r = 0;
    for (int i = 0; i < times; ++i) r |= WndProc(nullptr, WM_KEYDOWN, vk, 0x00000001);
    return r;
  }
};

// Steps accumulate from the reset record: z goes from -10 by three steps of +10 to 20, and the
// turn from 5 by two steps of -5 to -5.
TEST_F(WndProcFixture, KeysMoveScaleAndTurnWithoutRendering) {
  Key(VK_HOME);
  EXPECT_DOUBLE_EQ(theObject.scale.x, 1.1);
  EXPECT_DOUBLE_EQ(theObject.scale.z, 1.1);
  Key(VK_LEFT, 2);
  EXPECT_EQ(theObject.position.x, 20.0);
  Key(VK_RIGHT);
  EXPECT_EQ(theObject.position.x, 10.0);
  Key(VK_UP);
  EXPECT_EQ(theObject.position.z, -10.0);
  Key(VK_DOWN, 3);
  EXPECT_EQ(theObject.position.z, 20.0);
  Key(VK_INSERT);
  EXPECT_EQ(theObject.rotation.y, 5);
  Key(VK_DELETE, 2);
  EXPECT_EQ(theObject.rotation.y, -5);
  EXPECT_EQ(theObject.position.y, 0.0);
  EXPECT_EQ(theObject.rotation.x, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(WndProcFixture, StepsAreUnbounded) {
  Key(VK_END, 10);
  // Ten subtractions of 0.1 from 1.0 leave a rounding rest of about 1.4e-16 rather than zero. The
  // eleventh press therefore takes the scale to about -0.1.
  EXPECT_NE(theObject.scale.x, 0.0);
  EXPECT_LT(std::abs(theObject.scale.x), 1e-15);
  Key(VK_END);
  EXPECT_LT(theObject.scale.x, 0.0);
  Key(VK_INSERT, 72);
  // 72 steps of 5 degrees give 360, which is kept and not wrapped to 0.
  EXPECT_EQ(theObject.rotation.y, 360);
}

TEST_F(WndProcFixture, EveryKeyAndCommandAnswersZero) {
  for (WPARAM vk : {0x41, 0x70, 0x74, 0x7A, 0x0D, 0x20}) EXPECT_EQ(Key(vk), 0) << vk;
  // In 0x10002 the low word is the command id 2 and the high word is 1, the value Windows sends
  // for an accelerator.
  for (WPARAM id : {0, 1, 3, 0x10002}) EXPECT_EQ(WndProc(nullptr, WM_COMMAND, id, 0), 0) << id;
  EXPECT_EQ(WndProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, 0), 0);
  EXPECT_EQ(WndProc(nullptr, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(WndProcFixture, SizeKindsStoreResetAndRender) {
  const struct {
    WPARAM kind;
    bool resets;
  } cases[] = {{SIZE_RESTORED, true}, {SIZE_MAXIMIZED, true}, {SIZE_MINIMIZED, false}, {SIZE_MAXSHOW, false}};
  for (const auto& c : cases) {
    log.clear();
    // The size of 1 by 1 is a marker: if it is still there afterwards, the message did not store
    // its own size.
    theApp.presentParams.BackBufferWidth = 1;
    theApp.presentParams.BackBufferHeight = 1;
    EXPECT_EQ(WndProc(nullptr, WM_SIZE, c.kind, MAKELPARAM(800, 600)), 0);
    const bool reset = !Only(log, {"Reset"}).empty();
    EXPECT_EQ(reset, c.resets) << c.kind;
    EXPECT_EQ(theApp.presentParams.BackBufferWidth, c.resets ? 800u : 1u) << c.kind;
    EXPECT_EQ(theApp.presentParams.BackBufferHeight, c.resets ? 600u : 1u) << c.kind;
    EXPECT_EQ(log.back(), "Present") << c.kind;  // every size renders
    if (reset) {
      EXPECT_EQ(log[0], "Reset(800x600)");
      EXPECT_EQ(log[1], Transform(D3DTS_VIEW));  // the scene state follows the reset
    }
  }
}

// During the drag the two sizes are stored and drawn, but the reset waits for the end and uses the
// last one, 720 by 510.
TEST_F(WndProcFixture, DragResetsOnceAtItsEnd) {
  WndProc(nullptr, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_EQ(theApp.inSizeMove, 1);
  WndProc(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 500));
  WndProc(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(720, 510));
  EXPECT_TRUE(Only(log, {"Reset"}).empty());
  EXPECT_EQ(Only(log, {"Present"}).size(), 2u);
  // Clears the two frames of the drag, so the checks below see only what its end does.
  log.clear();
  WndProc(nullptr, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(theApp.inSizeMove, 0);
  EXPECT_EQ(Only(log, {"Reset"}), CallLog{"Reset(720x510)"});
  EXPECT_TRUE(Only(log, {"Present", "Clear"}).empty());  // no frame at the drag's end
}

TEST_F(WndProcFixture, WithoutADeviceSizeAndDragOnlyStore) {
  theApp.device = nullptr;
  WndProc(nullptr, WM_ENTERSIZEMOVE, 0, 0);
  WndProc(nullptr, WM_EXITSIZEMOVE, 0, 0);
  // This size arrives outside a drag, where a device would have been reset at once.
  WndProc(nullptr, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 200));
  EXPECT_EQ(theApp.inSizeMove, 0);
  EXPECT_EQ(theApp.presentParams.BackBufferWidth, 320u);
  EXPECT_TRUE(log.empty());
}

TEST_F(WndProcFixture, UnloadKeyOnAnEmptyRecordIsHarmless) {
  // The record holds nothing loaded, and the second press runs on whatever the first one left
  // behind.
  Key(VK_F2, 2);
  EXPECT_EQ(theObject.active, 0);
  EXPECT_EQ(theObject.partMeshes, nullptr);
}

}  // namespace

// The application object's lifetime: the device goes before Direct3D.
#include <gtest/gtest.h>

#include <memory>

#include "Recording.h"
#include "SampleApp.h"

namespace {

// Logs instead of counting: refs stays at 1, and the returned 0 tells the caller that the last
// reference is gone.
struct LoggedDirect3D : NullDirect3D {
  explicit LoggedDirect3D(CallLog* l) : log(l) {}
  ULONG Release() override {
    log->push_back("Direct3D.Release");
    return 0;
  }
  CallLog* log;
};

struct LoggedDevice : NullDevice {
  explicit LoggedDevice(CallLog* l) : log(l) {}
  ULONG Release() override {
    log->push_back("Device.Release");
    return 0;
  }
  CallLog* log;
};

// The inner block ends the application's life before the log is compared, while both logged
// objects still exist.
TEST(AppObject, ReleasesTheDeviceThenDirect3D) {
  CallLog log;
  LoggedDirect3D d3d(&log);
  LoggedDevice device(&log);
  {
    std::unique_ptr<CD3DBase> app = std::make_unique<CSampleApp>();  // through the base: virtual destructor
    app->d3d = &d3d;
    app->device = &device;
  }
  EXPECT_EQ(log, (CallLog{"Device.Release", "Direct3D.Release"}));
}

// An application holding nothing must log nothing, and one holding only Direct3D must log one
// line, so each pointer is tested by itself.
TEST(AppObject, ReleasesOnlyWhatItHolds) {
  CallLog log;
  LoggedDirect3D d3d(&log);
  { CSampleApp app; }
  EXPECT_TRUE(log.empty());
  {
    CSampleApp app;
    app.d3d = &d3d;
  }
  EXPECT_EQ(log, CallLog{"Direct3D.Release"});
}

TEST(AppObject, StartsZeroed) {
  // Declared without an initialiser, so the zeros have to come from the class itself.
  CSampleApp app;
  EXPECT_EQ(app.d3d, nullptr);
  EXPECT_EQ(app.device, nullptr);
  EXPECT_EQ(app.presentParams.BackBufferWidth, 0u);
  EXPECT_EQ(app.cullMode, 0);
  EXPECT_EQ(app.eye.x, 0.0f);
  EXPECT_EQ(app.clientRect.right, 0);
  EXPECT_EQ(app.message[0], '\0');
  EXPECT_EQ(app.inSizeMove, 0);
}

}  // namespace

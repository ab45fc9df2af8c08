// Message boxes: code page 932 texts shown in UTF-8, one line on standard
// error headless, and no timer callback while a box is shown.
#include "recorder.h"

namespace {

using MessageBoxes = Win32Test;

// "Vokサンプル Ver1.01" and "DirectXが正常に稼動しませんでした。" in code page 932.
const char kTitle[] = "Vok\x83T\x83\x93\x83v\x83\x8b Ver1.01";
const char kDeviceFailed[] =
    "DirectX\x82\xaa\x90\xb3\x8f\xed\x82\xc9\x89\xd2\x93\xae\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
    "B";

TEST_F(MessageBoxes, HeadlessBoxIsOneLineOnStandardErrorInUtf8) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  ::testing::internal::CaptureStderr();
  int answer = MessageBoxA(hwnd, kDeviceFailed, kTitle, MB_ICONHAND | MB_OK);
  std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(line, "message box: Vokサンプル Ver1.01: DirectXが正常に稼動しませんでした。\n");
}

TEST_F(MessageBoxes, BytesThatAreNotCodePage932BecomeReplacementCharacters) {
  ::testing::internal::CaptureStderr();
  // 0x82 0x20 is a lead byte without a valid trail byte; 0xFD is not used.
  MessageBoxA(nullptr, "a\x82 b\xfd", "c", MB_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "message box: c: a\xEF\xBF\xBD b\xEF\xBF\xBD\n");
}

int timerCallbacks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++timerCallbacks; }

struct Pumped {
  int messages = 0;
  int callbacksDuring = 0;
};

// Stands in for the box's window: time passes and something pumps the queue
// while the box is up, as a modal loop would.
int PumpingPresenter(HWND, const char*, const char*, UINT, void* context) {
  auto* p = static_cast<Pumped*>(context);
  Sleep(1000);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&m);
    ++p->messages;
  }
  WaitMessage();  // with a box up, a timer is nothing to wait for
  p->callbacksDuring = timerCallbacks;
  return IDCANCEL;
}

TEST_F(MessageBoxes, NoTimerCallbackRunsWhileABoxIsShown) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  timerCallbacks = 0;
  SetTimer(hwnd, 10, 30, CountTick);
  PostMessageA(hwnd, WM_USER, 0, 0);
  Pumped pumped;
  VokPlatform_SetMessageBoxPresenter(PumpingPresenter, &pumped);
  EXPECT_EQ(MessageBoxA(hwnd, "text", "caption", MB_OKCANCEL), IDCANCEL);
  VokPlatform_SetMessageBoxPresenter(nullptr, nullptr);
  EXPECT_EQ(pumped.callbacksDuring, 0);
  EXPECT_EQ(pumped.messages, 1);  // the posted message still went through
  // Once the box is gone the overdue timer fires, once.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(timerCallbacks, 1);
}

}  // namespace

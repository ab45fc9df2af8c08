// A window procedure that writes down what it receives, for the tests of the
// message rules, and a fixture that starts each test from a clean window
// system.
#ifndef VOK_TESTS_WIN32_RECORDER_H
#define VOK_TESTS_WIN32_RECORDER_H

#include <gtest/gtest.h>
#include <vok_platform.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Win32Test : public ::testing::Test {
 public:
  static inline std::vector<Seen> seen;
  // Runs inside the procedure before the default handling; return true to
  // answer `result` instead.
  static inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    seen.push_back({hwnd, msg, wParam, lParam});
    LRESULT result = 0;
    if (hook && hook(hwnd, msg, wParam, lParam, &result)) return result;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

 protected:
  void SetUp() override {
    VokPlatform_Reset();
    seen.clear();
    hook = nullptr;
  }
  void TearDown() override {
    VokPlatform_Reset();
    hook = nullptr;
  }

  ATOM Register(const char* name = "TestWindow", UINT style = 0) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = name;
    return RegisterClassExA(&wc);
  }

  HWND Create(int width = 656, int height = 539, const char* cls = "TestWindow") {
    return CreateWindowExA(0, cls, "test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, width, height,
                           nullptr, nullptr, nullptr, nullptr);
  }

  // The messages seen, as a list of their numbers, leaving out the given ones.
  static std::vector<UINT> Messages(std::initializer_list<UINT> skip = {}) {
    std::vector<UINT> out;
    for (const Seen& s : seen) {
      bool skipped = false;
      for (UINT k : skip) skipped = skipped || k == s.msg;
      if (!skipped) out.push_back(s.msg);
    }
    return out;
  }

  // Runs the viewer's loop: Peek (no remove), Wait, Get, Translate, Dispatch.
  // Returns the quit code, or -1 when `limit` messages went by first.
  static int RunLoop(int limit = 100000) {
    MSG m;
    for (int n = 0; n < limit;) {
      if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        WaitMessage();
        continue;
      }
      if (GetMessageA(&m, nullptr, 0, 0) == 0) return static_cast<int>(m.wParam);
      TranslateMessage(&m);
      DispatchMessageA(&m);
      ++n;
    }
    return -1;
  }

  static int Configure(std::vector<const char*> args) {
    args.insert(args.begin(), "test");
    return VokPlatform_Configure(static_cast<int>(args.size()), args.data(), nullptr);
  }
};

#endif  // VOK_TESTS_WIN32_RECORDER_H

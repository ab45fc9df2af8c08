// StackFixture.h - the viewer's operations on the real stand-ins: a headless
// window, the reference device and the trace of its calls.
#ifndef VOK_TESTS_STACKFIXTURE_H
#define VOK_TESTS_STACKFIXTURE_H

#include <gtest/gtest.h>
#include <vok_d3d8_trace.h>
#include <vok_platform.h>

#include <string>
#include <vector>

#include "SampleApp.h"

class StackFixture : public ::testing::Test {
 protected:
  std::vector<std::string> trace;
  HWND window = nullptr;

  // Configures the headless display (with the launcher's --fail NAMES when
  // given) and makes a window whose client area is 640 x 480.
  void StartPlatform(const char* failNames = nullptr) {
    VokPlatform_Reset();
    std::vector<const char*> args = {"test", "--headless"};
    if (failNames) {
      args.push_back("--fail");
      args.push_back(failNames);
    }
    ASSERT_EQ(VokPlatform_Configure(static_cast<int>(args.size()), args.data(), nullptr), 0);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "stack test";
    RegisterClassExA(&wc);
    RECT r = {0, 0, 640, 480};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    window = CreateWindowExA(0, "stack test", "stack", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    VokD3D8_SetTraceCallback(
        [](const char* line, void* self) { static_cast<StackFixture*>(self)->trace.emplace_back(line); }, this);
  }

  void TearDown() override {
    VokD3D8_SetTraceCallback(nullptr, nullptr);
    VokPlatform_Reset();
  }

  // Trace lines that start with prefix, in order.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : trace)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
};

#endif  // VOK_TESTS_STACKFIXTURE_H

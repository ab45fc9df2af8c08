// The headless display: no window system. Client areas are images in memory
// (kept by the window table), message boxes are one line on standard error,
// and waiting is either nothing (virtual time moves the clock instead) or a
// sleep until the next timer (real time).
#include <chrono>
#include <cstdio>
#include <thread>

#include "display.h"
#include "state.h"

namespace vok::win32 {
namespace {

constexpr UINT kHeadlessWidth = 1920;
constexpr UINT kHeadlessHeight = 1080;

class HeadlessDisplay final : public Display {
 public:
  bool Headless() const override { return true; }
  void Size(UINT* width, UINT* height) const override {
    *width = kHeadlessWidth;
    *height = kHeadlessHeight;
  }
  void WaitUntil(int64_t until) override {
    int64_t now = Now();
    if (until <= now || until == INT64_MAX) return;
    Platform& p = State();
    std::unique_lock<std::mutex> lock(p.inboxMutex);
    p.inboxReady.wait_for(lock, std::chrono::milliseconds(until - now), [&p] { return !p.inbox.empty(); });
  }
  void Wake() override { State().inboxReady.notify_all(); }
  int MessageBox(Window*, const std::string& caption, const std::string& text, UINT type) override {
    std::fprintf(stderr, "message box: %s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // The first button of the box's kind, as pressing Enter would choose.
    switch (type & 0xF) {
      case MB_ABORTRETRYIGNORE: return IDABORT;
      case MB_YESNO:
      case MB_YESNOCANCEL: return IDYES;
      case MB_RETRYCANCEL: return IDRETRY;
      default: return IDOK;
    }
  }
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace vok::win32

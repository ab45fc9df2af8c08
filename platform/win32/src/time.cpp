// The platform's clock: virtual in headless runs (the queue moves it to the
// next timer when there is nothing else to do), real otherwise.
#include <chrono>
#include <thread>

#include "state.h"

namespace vok::win32 {

static int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t Now() {
  Platform& p = State();
  if (p.virtualTime) return p.virtualNow;
  if (p.realStart == 0) p.realStart = SteadyMs() - 1;
  return SteadyMs() - p.realStart;
}

void AdvanceVirtualTime(int64_t to) {
  Platform& p = State();
  if (p.virtualTime && to > p.virtualNow) p.virtualNow = to;
}

}  // namespace vok::win32

using namespace vok::win32;

extern "C" {

// Milliseconds since the start of the run; wraps after 49.7 days, as on the
// platform.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(Now()); }

void WINAPI Sleep(DWORD milliseconds) {
  Platform& p = State();
  if (p.virtualTime) {
    AdvanceVirtualTime(p.virtualNow + milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // extern "C"

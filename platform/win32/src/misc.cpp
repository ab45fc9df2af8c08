// Time, the last error and debug output.
#include <chrono>
#include <cstdio>
#include <thread>

#include "display.h"
#include "state.h"

using namespace vok::win32;

namespace {
thread_local DWORD lastError = 0;
}

extern "C" {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Milliseconds of the platform's clock: virtual in headless runs, since the
// start otherwise. Wraps after 49.7 days, as on the platform.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(Now()); }

void WINAPI Sleep(DWORD milliseconds) {
  Platform& p = State();
  if (p.virtualTime) {
    AdvanceVirtualTime(p.virtualNow + milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD WINAPI GetLastError(void) { return lastError; }
void WINAPI SetLastError(DWORD error) { lastError = error; }

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (text) std::fprintf(stderr, "%s", text);
}

}  // extern "C"

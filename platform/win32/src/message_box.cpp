// Message boxes. The box is modal: MessageBoxA returns when it is closed,
// and while it is shown the queue makes no WM_TIMER (modalDepth), so no
// timer callback runs, even if something pumps messages meanwhile. The
// headless display writes one line on standard error and answers at once;
// the real window shows an SDL message box. A box shown headless before the
// first tick (a start-up failure) is followed by one hint naming --log,
// unless logging is on already.
#include <vok_log.h>
#include <vok_platform.h>

#include <cstdio>

#include "cp932.h"
#include "display.h"
#include "state.h"

using namespace vok::win32;

extern "C" {

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  Platform& p = State();
  std::string utf8Caption = caption ? Cp932ToUtf8(caption) : std::string("Error");
  std::string utf8Text = Cp932ToUtf8(text);
  ++p.modalDepth;
  int result;
  if (p.boxPresenter)
    result = p.boxPresenter(owner, utf8Caption.c_str(), utf8Text.c_str(), type, p.boxPresenterContext);
  else
    result = CurrentDisplay().MessageBox(FindWindow(owner), utf8Caption, utf8Text, type);
  --p.modalDepth;
  VokLog("win32", "MessageBoxA \"%s\": \"%s\" -> %d", utf8Caption.c_str(), utf8Text.c_str(), result);
  static bool hinted = false;
  bool logging = false;
  for (const char* channel : {"file", "dazive", "d3dx", "d3d8", "win32"}) logging = logging || VokLog_Enabled(channel);
  if (p.configured && !p.boxPresenter && CurrentDisplay().Headless() && p.ticksTaken == 0 && !logging && !hinted) {
    hinted = true;
    std::fprintf(stderr, "hint: run with --log all (or VOK_LOG=all) to see which file, line or call failed\n");
  }
  return result;
}

}  // extern "C"

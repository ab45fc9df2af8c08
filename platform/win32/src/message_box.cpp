// Message boxes. The box is modal: MessageBoxA returns when it is closed,
// and while it is shown the queue makes no WM_TIMER (modalDepth), so no
// timer callback runs, even if something pumps messages meanwhile. The
// headless display writes one line on standard error and answers at once;
// the real window shows an SDL message box.
#include <vok_platform.h>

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
  return result;
}

}  // extern "C"

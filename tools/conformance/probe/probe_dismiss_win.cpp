// On the platform a message box waits for the user. A thread timer, which the
// box's own message loop dispatches, finds the box by its caption and
// presses its OK button.
#include "msgprobe.h"

namespace conformance {
namespace {

void CALLBACK DismissBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA(nullptr, "probe box");
  if (!box) return;
  KillTimer(nullptr, id);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

void ArrangeMessageBoxDismissal() { SetTimer(nullptr, 0, 200, DismissBox); }

}  // namespace conformance

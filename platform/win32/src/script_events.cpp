// What the input script's events do. Keys go to the window with the focus
// (else the main window), the mouse button to the window with the capture
// (else the main window) at the centre of its client area; size events
// change the main window as the user would and send their messages when the
// queue reaches them.
//
// A drag (drag=WxH at tick N) is WM_ENTERSIZEMOVE and a first WM_SIZE before
// tick N, one WM_SIZE before each of ticks N+1 and N+2, and the last WM_SIZE
// (exactly WxH) followed by WM_EXITSIZEMOVE before tick N+3; each step covers
// an equal part of the way left. The ticks between the steps are dispatched
// during the drag, as the platform's modal sizing loop does.
#include "state.h"

namespace vok::win32 {
namespace {

HWND KeyTarget() {
  Platform& p = State();
  if (p.focus && FindWindow(p.focus)) return p.focus;
  Window* main = MainWindow();
  return main ? main->Handle() : nullptr;
}

HWND MouseTarget() {
  Platform& p = State();
  if (p.capture && FindWindow(p.capture)) return p.capture;
  Window* main = MainWindow();
  return main ? main->Handle() : nullptr;
}

void PostTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd) PostInput(hwnd, msg, wParam, lParam);
}

void QueueAction(std::function<void()> action) { PostInputAction(std::move(action)); }

void DragStep(const ScriptEvent& e) {
  Window* main = MainWindow();
  if (!main) return;
  HWND hwnd = main->Handle();
  if (e.action == ScriptAction::DragBegin) {
    Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    if (!(main = FindWindow(hwnd))) return;
  }
  int left = kDragSteps - e.step + 1;
  int w = main->clientWidth + (e.width - main->clientWidth) / left;
  int h = main->clientHeight + (e.height - main->clientHeight) / left;
  if (e.action == ScriptAction::DragEnd) {
    w = e.width;
    h = e.height;
  }
  UserSetClientSize(hwnd, SIZE_RESTORED, w, h);
  if (e.action == ScriptAction::DragEnd && FindWindow(hwnd)) Send(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

void PressKey(unsigned virtualKey) {
  HWND target = KeyTarget();
  PostTo(target, WM_KEYDOWN, virtualKey, 1);
  PostTo(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void ApplyScriptEvent(const ScriptEvent& e) {
  switch (e.action) {
    case ScriptAction::Key:
      PressKey(e.key);
      break;
    case ScriptAction::Close:
      if (Window* main = MainWindow()) PostTo(main->Handle(), WM_CLOSE, 0, 0);
      break;
    case ScriptAction::LButtonDown:
    case ScriptAction::LButtonUp: {
      HWND target = MouseTarget();
      Window* w = FindWindow(target);
      if (!w) break;
      LPARAM at = MAKELPARAM(w->clientWidth / 2, w->clientHeight / 2);
      bool down = e.action == ScriptAction::LButtonDown;
      PostTo(target, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0, at);
      break;
    }
    case ScriptAction::Size: {
      int w = e.width, h = e.height;
      QueueAction([w, h] {
        if (Window* main = MainWindow()) UserSetClientSize(main->Handle(), SIZE_RESTORED, w, h);
      });
      break;
    }
    case ScriptAction::DragBegin:
    case ScriptAction::DragStep:
    case ScriptAction::DragEnd:
      QueueAction([e] { DragStep(e); });
      break;
    case ScriptAction::Minimize:
      QueueAction([] {
        if (Window* main = MainWindow()) UserMinimize(main->Handle());
      });
      break;
    case ScriptAction::Restore:
      QueueAction([] {
        if (Window* main = MainWindow()) UserRestore(main->Handle());
      });
      break;
    case ScriptAction::Maximize:
      QueueAction([] {
        if (Window* main = MainWindow()) UserMaximize(main->Handle());
      });
      break;
  }
}

}  // namespace vok::win32

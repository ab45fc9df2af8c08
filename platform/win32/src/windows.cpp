// Windows: creation and destruction, showing, sizes, painting, text,
// capture and focus, and the default window procedure. Every message these
// functions send goes straight to the window procedure; after each one the
// window is looked up again, since the procedure may have destroyed it.
#include <algorithm>
#include <cstring>

#include <vok_log.h>
#include <vok_platform.h>

#include "cp932.h"
#include "display.h"
#include "state.h"

namespace vok::win32 {
namespace {

constexpr int kDefaultWidth = 800;   // outer size for CW_USEDEFAULT
constexpr int kDefaultHeight = 600;
constexpr int kDefaultX = 64;        // first CW_USEDEFAULT position, then cascaded
constexpr int kDefaultY = 48;
constexpr int kCascade = 26;
// Left and top of a minimised window's outer rectangle, and also the position its WM_MOVE reports.
constexpr LONG kMinimizedPos = -32000;

// The result holds four frame thicknesses, not a rectangle: left and top are added to the outer
// corner to reach the client area, and all four are taken off the outer size. A menu changes them.
RECT Insets(const Window& w) {
  RECT in;
  NonClientInsets(w.style, w.exStyle, w.menu != nullptr, &in);
  return in;
}

// Client size from the outer rectangle.
void UpdateClientFromOuter(Window& w) {
  // An outer rectangle smaller than its frame gives an empty client area, not a negative one: with
  // 4 pixels of frame on each side, an outer width of 10 leaves 2 and an outer width of 5 leaves
  // 0.
  RECT in = Insets(w);
  w.clientWidth = std::max<LONG>(0, (w.outer.right - w.outer.left) - in.left - in.right);
  w.clientHeight = std::max<LONG>(0, (w.outer.bottom - w.outer.top) - in.top - in.bottom);
}

// The client area's top left corner in the coordinates of the outer rectangle, that is, the
// screen's.
POINT ClientOrigin(const Window& w) {
  RECT in = Insets(w);
  return POINT{w.outer.left + in.left, w.outer.top + in.top};
}

// Width goes in the low word and height in the high word. Each is cut to 16 bits, so a width of
// 65536 would arrive as 0.
LPARAM SizeParam(int width, int height) {
  return MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height));
}

// The coordinates pass through SHORT so that negative ones keep their sign bit: -32000 travels as
// 0x8300, and the receiver must read the word as signed to get it back.
LPARAM PointParam(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// Puts the window into a size kind with the given client size (ignored for
// minimised windows), then sends WM_MOVE and WM_SIZE for what changed (in
// the order of the first show, WM_SIZE first, when `force`).
void Place(HWND hwnd, int kind, int width, int height, bool force, const POINT* moveTo = nullptr) {
  Window* w = FindWindow(hwnd);
  if (!w) return;
  int oldKind = w->sizeKind;
  int oldW = w->clientWidth, oldH = w->clientHeight;
  // The old kind, size and origin are taken before anything changes; the messages at the end
  // depend on comparing them with the new ones.
  POINT oldOrigin = ClientOrigin(*w);
  RECT in = Insets(*w);
  // The rectangle is saved only on leaving the restored state. Going from maximised to minimised
  // keeps the earlier one, so a later restore still finds the normal position and size.
  if (oldKind == SIZE_RESTORED && kind != SIZE_RESTORED) w->restoredOuter = w->outer;
  if (kind == SIZE_MINIMIZED) {
    w->outer = RECT{kMinimizedPos, kMinimizedPos, kMinimizedPos + 160, kMinimizedPos + 28};
    w->clientWidth = 0;
    w->clientHeight = 0;
  } else if (kind == SIZE_MAXIMIZED) {
    LONG caption = GetSystemMetrics(SM_CYCAPTION);
    // The frame hangs off the screen's edges so that the client area starts at x 0, just below one
    // caption height. With insets of 4 at the sides, 23 at the top and a caption of 19, the outer
    // corner is (-4, -4) and the client origin (0, 19).
    w->outer = RECT{-in.left, caption - in.top, width + in.right, caption + height + in.bottom};
    w->clientWidth = width;
    w->clientHeight = height;
  } else {
    // Coming back from another kind, the saved rectangle supplies the corner; its right and bottom
    // are replaced below by the size asked for.
    if (oldKind != SIZE_RESTORED) w->outer = w->restoredOuter;
    if (moveTo) {
      w->outer.left = moveTo->x;
      w->outer.top = moveTo->y;
    }
    w->outer.right = w->outer.left + in.left + width + in.right;
    w->outer.bottom = w->outer.top + in.top + height + in.bottom;
    // Reading the size back through the clamp turns a negative width or height into 0.
    UpdateClientFromOuter(*w);
  }
  w->sizeKind = kind;
  // The image follows the client size before any message goes out, so a procedure handling WM_SIZE
  // finds the two in step.
  w->image.Resize(w->clientWidth, w->clientHeight);
  bool sized = force || kind != oldKind || w->clientWidth != oldW || w->clientHeight != oldH;
  bool grew = w->clientWidth > oldW || w->clientHeight > oldH;
  // Growth in either direction exposes area that has never been painted. Without growth, either
  // redraw style is enough to ask for a repaint, whichever dimension changed.
  if (sized && (grew || (w->classStyle & (CS_HREDRAW | CS_VREDRAW)))) w->needsPaint = true;
  POINT origin = ClientOrigin(*w);
  bool moved = force || origin.x != oldOrigin.x || origin.y != oldOrigin.y;
  // Copied because the first message may destroy the window and leave `w` dangling; from here on
  // only these copies and the handle are used.
  int cw = w->clientWidth, ch = w->clientHeight;
  CurrentDisplay().WindowPlacementChanged(*w);
  // A minimised window reports the iconic position itself, as the platform does.
  const LPARAM movedTo = kind == SIZE_MINIMIZED ? PointParam(kMinimizedPos, kMinimizedPos)
                                                : PointParam(origin.x, origin.y);
  if (force) {
    // The first show: WM_SIZE, then WM_MOVE.
    if (sized) Send(hwnd, WM_SIZE, static_cast<WPARAM>(kind), SizeParam(cw, ch));
    if (moved && FindWindow(hwnd)) Send(hwnd, WM_MOVE, 0, movedTo);
    return;
  }
  // Later changes of placement: WM_MOVE, then WM_SIZE.
  if (moved) Send(hwnd, WM_MOVE, 0, movedTo);
  if (sized && FindWindow(hwnd)) Send(hwnd, WM_SIZE, static_cast<WPARAM>(kind), SizeParam(cw, ch));
}

// The new active window is recorded before any message goes out, so a procedure that activates the
// same window again returns at once instead of recursing. The old window hears first, then the new
// one, and focus follows last.
void Activate(HWND hwnd) {
  Platform& p = State();
  if (p.active == hwnd) return;
  HWND old = p.active;
  p.active = hwnd;
  if (old && FindWindow(old)) Send(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (FindWindow(hwnd)) Send(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  if (FindWindow(hwnd) && p.focus != hwnd) SetFocus(hwnd);
}

}  // namespace

// The procedure is called directly, on the caller's stack. A window that is gone yields 0, which
// WM_NCCREATE's sender reads as refusal but WM_CREATE's sender reads as success, so callers must
// look the window up again instead of trusting the result.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindow(hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// For a restored window the top left corner stays where it is and the right and bottom edges
// follow the new size.
void UserSetClientSize(HWND hwnd, int kind, int width, int height) {
  Place(hwnd, kind, width, height, false);
}

void UserMinimize(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (w && w->sizeKind != SIZE_MINIMIZED) Place(hwnd, SIZE_MINIMIZED, 0, 0, false);
}

void UserMaximize(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w || w->sizeKind == SIZE_MAXIMIZED) return;
  int mw = 0, mh = 0;
  MaximizedClientSize(*w, &mw, &mh);
  Place(hwnd, SIZE_MAXIMIZED, mw, mh, false);
}

void UserRestore(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w || w->sizeKind == SIZE_RESTORED) return;
  RECT in = Insets(*w);
  // The saved rectangle is an outer one while Place takes a client size, so the frame comes off
  // here and Place adds it again: a saved 800 with 4 pixels at each side becomes 792, then 800.
  int rw = std::max<LONG>(0, w->restoredOuter.right - w->restoredOuter.left - in.left - in.right);
  int rh = std::max<LONG>(0, w->restoredOuter.bottom - w->restoredOuter.top - in.top - in.bottom);
  Place(hwnd, SIZE_RESTORED, rw, rh, false);
}

}  // namespace vok::win32

using namespace vok::win32;

extern "C" {

// All checks come before the window is allocated, so an early failure leaves nothing to undo. The
// window is registered before WM_NCCREATE, because its procedure may already use the handle; from
// then on a refusal has to go through DestroyWindow.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (VokPlatform_ShouldFail("CreateWindowExA")) {
    VokLog("win32", "CreateWindowExA \"%s\": failed (--fail)", Cp932ToUtf8(windowName ? windowName : "").c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const WindowClass* cls = FindClass(className);
  if (cls == nullptr) {
    VokLog("win32", "CreateWindowExA: failed: no window class \"%s\"", className ? className : "(null)");
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A parent that is given must exist, and a child must have one; the child's position is later
  // computed from that parent without another check.
  if ((parent && !FindWindow(parent)) || ((style & WS_CHILD) && !parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Platform& p = State();
  // The first window created fixes the UI thread. The id is written before the flag is released,
  // so a thread that acquires the flag as true also sees the complete id.
  if (!p.uiThreadKnown.load(std::memory_order_acquire)) {
    p.uiThread = std::this_thread::get_id();
    p.uiThreadKnown.store(true, std::memory_order_release);
  }
  auto owned = std::make_unique<Window>();
  Window& w = *owned;
  w.id = p.nextWindowId;
  p.nextWindowId += 2;  // handles are never reused
  w.className = cls->name;
  w.proc = cls->record.lpfnWndProc;
  w.classStyle = cls->record.style;
  // Visibility is tracked in `visible`, not in the stored style. The argument keeps WS_VISIBLE for
  // the show at the end.
  w.style = style & ~static_cast<DWORD>(WS_VISIBLE);
  w.exStyle = exStyle;
  w.parent = parent;
  // For a child this argument is a control identifier, not a menu; storing it would make the
  // insets allow for a menu bar.
  w.menu = (style & WS_CHILD) ? nullptr : menu;
  w.instance = instance;
  w.title = windowName ? windowName : "";
  bool topLevel = !(style & WS_CHILD);
  // Only x is tested, and y is then ignored. The count covers top-level windows still alive and
  // wraps at eight: with three alive the next one goes to 64 + 3 * 26 = 142 across and 48 + 78 =
  // 126 down, and with eight it is back at (64, 48).
  if (x == CW_USEDEFAULT) {
    int n = static_cast<int>(p.creationOrder.size() % 8);
    x = topLevel ? kDefaultX + kCascade * n : 0;
    y = topLevel ? kDefaultY + kCascade * n : 0;
  }
  if (width == CW_USEDEFAULT) {
    width = topLevel ? kDefaultWidth : 0;
    height = topLevel ? kDefaultHeight : 0;
  }
  width = std::max(0, width);
  height = std::max(0, height);
  // A child's position is given relative to its parent's client area, while outer rectangles are
  // kept in screen coordinates. With the parent at 64 and a left inset of 4, an x of 10 becomes
  // 78.
  if (!topLevel) {
    Window* pw = FindWindow(parent);
    RECT in;
    NonClientInsets(pw->style, pw->exStyle, pw->menu != nullptr, &in);
    x += pw->outer.left + in.left;
    y += pw->outer.top + in.top;
  }
  w.outer = RECT{x, y, x + width, y + height};
  w.restoredOuter = w.outer;
  UpdateClientFromOuter(w);
  w.image.Resize(w.clientWidth, w.clientHeight);
  HWND hwnd = w.Handle();
  // Only ownership moves into the map; the Window stays at its address, so `w` remains valid until
  // a message is sent.
  p.windows[w.id] = std::move(owned);
  if (topLevel) p.creationOrder.push_back(w.id);
  CurrentDisplay().WindowCreated(w);

  // This lives on the stack, so the procedure may use the pointer only while it handles the two
  // creation messages. Defaulted positions and sizes are already resolved here, and the style
  // still includes WS_VISIBLE.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  if (Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
    DestroyWindow(hwnd);
    // The error is set after DestroyWindow, since the procedure runs during the teardown and could
    // overwrite it.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A procedure can destroy its window and still return success, so the result alone does not
  // prove that the handle is alive.
  if (!FindWindow(hwnd)) return nullptr;
  if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!FindWindow(hwnd)) return nullptr;
  if (VokLog_Enabled("win32"))
    VokLog("win32", "CreateWindowExA \"%s\" (class %s): window %p, client %dx%d", Cp932ToUtf8(w.title.c_str()).c_str(),
           w.className.c_str(), static_cast<void*>(hwnd), w.clientWidth, w.clientHeight);
  if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  return hwnd;
}

// Teardown runs from the outside in: hide, give up activation, focus and capture, send WM_DESTROY,
// destroy the children, drop timers and queued messages, send WM_NCDESTROY, and only then free the
// Window.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->destroying) return TRUE;  // already on its way
  VokLog("win32", "DestroyWindow %p", static_cast<void*>(hwnd));
  // Set before the first message, so a procedure that calls DestroyWindow again gets TRUE at once
  // and the teardown runs only once.
  w->destroying = true;
  Platform& p = State();
  if (w->visible) {
    w->visible = false;
    CurrentDisplay().WindowHidden(*w);
  }
  if (p.active == hwnd) {
    // Each of these roles is cleared before its message goes out, so the procedure no longer finds
    // itself the holder when it asks.
    p.active = nullptr;
    Send(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  if (p.focus == hwnd) {
    p.focus = nullptr;
    Send(hwnd, WM_KILLFOCUS, 0, 0);
  }
  if (p.capture == hwnd) {
    p.capture = nullptr;
    CurrentDisplay().CaptureChanged(nullptr);
    Send(hwnd, WM_CAPTURECHANGED, 0, 0);
  }
  Send(hwnd, WM_DESTROY, 0, 0);
  // Children go after their parent's WM_DESTROY and before its WM_NCDESTROY.
  std::vector<HWND> children;
  // The handles are gathered first because each DestroyWindow erases from this map and would break
  // the iteration. Top-level windows created with this one as parent are included, and deeper
  // levels follow by recursion.
  for (auto& [id, c] : p.windows)
    if (c->parent == hwnd) children.push_back(c->Handle());
  for (HWND c : children) DestroyWindow(c);
  // Timers and messages go after WM_DESTROY, so those added by its handler are removed as well.
  // Queue items that carry an action stay, whatever window they name.
  KillWindowTimers(hwnd);
  p.queue.erase(std::remove_if(p.queue.begin(), p.queue.end(),
                               [hwnd](const QueueItem& q) { return !q.action && q.msg.hwnd == hwnd; }),
                p.queue.end());
  Send(hwnd, WM_NCDESTROY, 0, 0);
  w = FindWindow(hwnd);
  if (w) CurrentDisplay().WindowDestroyed(*w);
  // The handle's value is the window's id, so it serves directly as the key in both containers.
  p.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
  std::erase(p.creationOrder, reinterpret_cast<uintptr_t>(hwnd));
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return FindWindow(hwnd) ? TRUE : FALSE; }

// The result tells whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasVisible = w->visible;
  if (cmdShow == SW_HIDE) {
    if (!wasVisible) return FALSE;
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if ((w = FindWindow(hwnd))) {
      w->visible = false;
      CurrentDisplay().WindowHidden(*w);
      Platform& p = State();
      if (p.active == hwnd) {
        p.active = nullptr;
        Send(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
      }
    }
    return TRUE;
  }
  // SW_SHOW and SW_SHOWNA leave the kind as it is, so a minimised window stays minimised.
  int kind = w->sizeKind;
  bool activate = true;
  switch (cmdShow) {
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: kind = SIZE_RESTORED; break;
    case SW_SHOWNOACTIVATE: kind = SIZE_RESTORED; activate = false; break;
    case SW_SHOWMINIMIZED: kind = SIZE_MINIMIZED; break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: kind = SIZE_MINIMIZED; activate = false; break;
    case SW_SHOWMAXIMIZED: kind = SIZE_MAXIMIZED; break;
    case SW_SHOW: break;
    case SW_SHOWNA: activate = false; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (!wasVisible) {
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = FindWindow(hwnd))) return FALSE;
    w->visible = true;
    w->needsPaint = true;
    CurrentDisplay().WindowShown(*w, cmdShow);
  }
  // The first show makes Place send WM_SIZE and WM_MOVE even if nothing changed, so the procedure
  // learns its initial size. The flag is set before activation, so a nested ShowWindow from there
  // is not taken for the first.
  bool first = !w->shownOnce;
  w->shownOnce = true;
  if (activate && kind != SIZE_MINIMIZED && !(w->style & WS_CHILD)) Activate(hwnd);
  if (!(w = FindWindow(hwnd))) return wasVisible;
  // The current size is passed on unless the kind needs another: the display's for maximised, the
  // saved one when coming back to restored.
  int width = w->clientWidth, height = w->clientHeight;
  if (kind == SIZE_MAXIMIZED) {
    MaximizedClientSize(*w, &width, &height);
  } else if (kind == SIZE_RESTORED && w->sizeKind != SIZE_RESTORED) {
    RECT in = Insets(*w);
    width = std::max<LONG>(0, w->restoredOuter.right - w->restoredOuter.left - in.left - in.right);
    height = std::max<LONG>(0, w->restoredOuter.bottom - w->restoredOuter.top - in.top - in.bottom);
  }
  Place(hwnd, kind, width, height, first);
  return wasVisible ? TRUE : FALSE;
}

// The paint message bypasses the queue. The flag is left to BeginPaint, ValidateRect or the
// default procedure to clear; if the window's procedure uses none of them, the window still counts
// as needing paint.
BOOL WINAPI UpdateWindow(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->visible && w->needsPaint && w->sizeKind != SIZE_MINIMIZED) Send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// Damage is one flag per window, so any rectangle marks the whole client area. A null handle marks
// every window.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (hwnd == nullptr) {
    for (auto& [id, w] : State().windows) w->needsPaint = true;
    return TRUE;
  }
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->needsPaint = true;
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT*) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->needsPaint = false;
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = FindWindow(hwnd);
  if (!w || !ps) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Only the address of this byte matters: it gives a handle that is not null, shared by all
  // windows.
  static char deviceContext;
  std::memset(ps, 0, sizeof(*ps));
  ps->hdc = reinterpret_cast<HDC>(&deviceContext);
  ps->rcPaint = RECT{0, 0, w->clientWidth, w->clientHeight};
  // Cleared at the start of painting, so an InvalidateRect made while painting asks for another
  // round.
  w->needsPaint = false;
  return ps->hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = w->outer;
  return TRUE;
}

// The title changes only when WM_SETTEXT reaches the default procedure, so a window procedure can
// intercept or refuse it. Null text counts as empty.
BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int max) {
  if (!FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (text && max > 0) text[0] = '\0';
    return 0;
  }
  if (!text || max <= 0) return 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(text)));
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Moving a minimised or maximised window restores it.
  RECT in = Insets(*w);
  // The caller gives an outer size and Place expects a client size, so the frame is taken off
  // first.
  int cw = std::max<LONG>(0, std::max(0, width) - in.left - in.right);
  int ch = std::max<LONG>(0, std::max(0, height) - in.top - in.bottom);
  POINT to{x, y};
  Place(hwnd, SIZE_RESTORED, cw, ch, false, &to);
  if (repaint && (w = FindWindow(hwnd))) w->needsPaint = true;
  return TRUE;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return Send(hwnd, msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindow(hwnd);
  if (!w) return 0;
  switch (msg) {
    // Zero here would make CreateWindowExA fail for every window that leaves this message to the
    // default.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: w->needsPaint = false; return 0;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->title = text ? text : "";
      CurrentDisplay().WindowTitleChanged(*w);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // The limit includes the terminator: a title of six bytes with a limit of 4 copies three,
      // writes the zero at index 3 and returns 3.
      size_t n = std::min(w->title.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(out, w->title.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_NCACTIVATE: return TRUE;
    default: return 0;
  }
}

HWND WINAPI SetCapture(HWND hwnd) {
  Platform& p = State();
  HWND old = p.capture;
  Window* w = FindWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Taking capture again changes nothing, so no WM_CAPTURECHANGED is sent.
  if (old == hwnd) return old;
  p.capture = hwnd;
  CurrentDisplay().CaptureChanged(w);
  if (old && FindWindow(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  Platform& p = State();
  HWND old = p.capture;
  if (!old) return TRUE;
  p.capture = nullptr;
  CurrentDisplay().CaptureChanged(nullptr);
  if (FindWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) { return State().capture; }

// A null handle is allowed and leaves no window with focus. The new focus is recorded before
// either message, and the new window is looked up again because the old one's WM_KILLFOCUS handler
// may have destroyed it.
HWND WINAPI SetFocus(HWND hwnd) {
  Platform& p = State();
  HWND old = p.focus;
  if (hwnd && !FindWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (old == hwnd) return old;
  p.focus = hwnd;
  if (old && FindWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && FindWindow(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus(void) { return State().focus; }

}  // extern "C"

// The probe's script and its window procedure.
#include "msgprobe.h"

#include <stdio.h>

namespace conformance {
namespace {

// Runs a scripted window session and records it as text lines in the caller's vector.
// RunMessageProbe creates the window, posts kStart and pumps messages; from there each stage posts
// the message that begins the next. Three ticks of a window timer lead to kTimersDone, two ticks
// of a callback timer to kBox, which resizes, minimizes, restores and queues input, and then kBox
// + 1 shows a message box and posts WM_CLOSE. Destroying the window ends the loop. The state lives
// in globals, so only one probe can run at a time.
const char kProbeClass[] = "VokMessageProbe";
// kBox + 1 is used as a fourth private message, so WM_USER + 4 is taken as well.
const UINT kStart = WM_USER + 1, kTimersDone = WM_USER + 2, kBox = WM_USER + 3;
const UINT_PTR kWindowTimer = 10, kProcTimer = 11;

// Borrowed from the caller for the run. It must be set before the window is created, because the
// window procedure already logs during CreateWindowExA.
std::vector<std::string>* g_log = nullptr;
// Stays null until CreateWindowExA has returned; the timer callback compares its window with it.
HWND g_window = nullptr;
int g_windowTicks = 0, g_procTicks = 0;

void Log(const std::string& line) { g_log->push_back(line); }

// Pointer arguments differ from run to run; they are logged as "ptr".
bool LParamIsPointer(UINT msg) {
  // For WM_TIMER the lParam is the callback's address, or zero for a timer without one; Args lets
  // that zero through as a number.
  switch (msg) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_NCCALCSIZE:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case 0x007F:  // WM_GETICON
    case WM_TIMER:
      return true;
    default:
      return false;
  }
}

// Handles and device contexts in wParam, which differ from run to run too.
bool WParamIsHandle(UINT msg) {
  return msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ERASEBKGND;
}

// Messages whose lParam is a window handle or IME flags.
bool LParamIsHandle(UINT msg) {
  return msg == WM_ACTIVATE || msg == WM_NCACTIVATE || msg == 0x0281 || msg == 0x0285;
}

std::string Args(UINT msg, WPARAM wParam, LPARAM wideLParam) {
  // Message arguments are 32-bit values on the 32-bit platform build; a
  // 64-bit LPARAM holds the same bits without sign extension. Log the low
  // 32 bits, signed, on both.
  const long lParam = long(int32_t(uint32_t(uint64_t(wideLParam))));
  char text[64];
  // The first matching rule wins. WM_SETFOCUS logs "handle 0" or "0 0", depending on whether
  // another window had the focus. The window timer logs "10 0" and the callback timer "11 ptr".
  if (msg == WM_NCPAINT && wParam != 1)  // a region handle; 1 means the whole frame
    snprintf(text, sizeof text, "handle %ld", lParam);
  else if (WParamIsHandle(msg))
    snprintf(text, sizeof text, "%s %ld", wParam ? "handle" : "0", lParam);
  else if (LParamIsHandle(msg))
    snprintf(text, sizeof text, "%lu %s", (unsigned long)wParam, lParam ? "handle" : "0");
  else if (LParamIsPointer(msg) && !(msg == WM_TIMER && lParam == 0))
    snprintf(text, sizeof text, "%lu ptr", (unsigned long)wParam);
  else
    snprintf(text, sizeof text, "%lu %ld", (unsigned long)wParam, lParam);
  return text;
}

void LogClient(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  Log("client " + std::to_string(client.right - client.left) + "x" + std::to_string(client.bottom - client.top));
}

// DispatchMessageA calls this directly for a timer that has a callback, so these ticks show up as
// "loop" and "timerproc" lines but never as "wndproc" ones. The second tick stops the timer and
// starts the kBox stage.
void CALLBACK ProbeTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
  Log("timerproc " + MessageName(msg) + " " + std::to_string((unsigned long)id) + (hwnd == g_window ? " own" : " other"));
  if (++g_procTicks == 2) {
    KillTimer(hwnd, kProcTimer);
    PostMessageA(hwnd, kBox, 0, 0);
  }
}

LRESULT CALLBACK ProbeWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before the message is handled, so messages sent while handling it appear after it. A
  // posted message shows up twice, first from the loop and then here; a sent one only here.
  Log("wndproc " + MessageName(msg) + " " + Args(msg, wParam, lParam));
  switch (msg) {
    case kStart:
      SetTimer(hwnd, kWindowTimer, 30, nullptr);
      return 0;
    case WM_TIMER:
      // The id is tested first, so ticks of another timer do not count toward the three.
      if (wParam == kWindowTimer && ++g_windowTicks == 3) {
        KillTimer(hwnd, kWindowTimer);
        PostMessageA(hwnd, kTimersDone, 0, 0);
      }
      return 0;
    case kTimersDone:
      // Started only after the window timer has been stopped, so the two kinds of tick do not mix
      // in the log.
      SetTimer(hwnd, kProcTimer, 30, ProbeTimerProc);
      return 0;
    case kBox: {
      Log("step resize");
      // The size wanted is that of the client area. AdjustWindowRect widens the rectangle by the
      // frame and can make left and top negative, so the outer size is taken as differences.
      RECT outer = {0, 0, 240, 180};
      AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
      // MoveWindow and the ShowWindow calls below send their messages before they return, so those
      // lines fall between the "step" line and the "client" line.
      MoveWindow(hwnd, 10, 10, outer.right - outer.left, outer.bottom - outer.top, TRUE);
      LogClient(hwnd);
      Log("step minimize");
      ShowWindow(hwnd, SW_MINIMIZE);
      LogClient(hwnd);
      Log("step restore");
      ShowWindow(hwnd, SW_RESTORE);
      LogClient(hwnd);
      Log("step input");
      // Posted messages wait until this handler has returned and then arrive in this order, so
      // kBox + 1 must be queued last. The point (20, 30) packs to 30 * 65536 + 20 and is logged as
      // "1 1966100".
      PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
      PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(21, 31));
      PostMessageA(hwnd, WM_COMMAND, 1, 0);
      PostMessageA(hwnd, kBox + 1, 0, 0);
      return 0;
    }
    case kBox + 1: {
      Log("step messagebox");
      // Must come before MessageBoxA, which does not return until the box is closed. Meanwhile the
      // box runs its own message loop, so this window's messages appear as "wndproc" lines without
      // a "loop" line.
      ArrangeMessageBoxDismissal();
      int answer = MessageBoxA(hwnd, "probe", "probe box", MB_OK);
      Log("messagebox returned " + std::to_string(answer));
      Log("step close");
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    }
    // WM_CLOSE falls through to DefWindowProcA, which destroys the window; the quit message posted
    // here then ends the loop.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

std::string MessageName(UINT msg) {
  static const struct {
    UINT id;
    const char* name;
  } names[] = {
      {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"}, {0x000E, "WM_GETTEXTLENGTH"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"},
      {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {0x007F, "WM_GETICON"}, {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCCALCSIZE, "WM_NCCALCSIZE"}, {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCPAINT, "WM_NCPAINT"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"},
      {WM_COMMAND, "WM_COMMAND"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
      {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"}, {0x0281, "WM_IME_SETCONTEXT"}, {0x0282, "WM_IME_NOTIFY"},
      {0x0031, "WM_GETFONT"}, {0x0090, "WM_UAHDESTROYWINDOW"}, {0x0210, "WM_PARENTNOTIFY"},
      {0x0116, "WM_INITMENU"}, {0x0121, "WM_ENTERIDLE"}, {0x0125, "WM_UNINITMENUPOPUP"},
      {0x0200 + 0x0A, "WM_MOUSEWHEEL"}, {0x02A3, "WM_MOUSELEAVE"},
      {kStart, "WM_USER+1"}, {kTimersDone, "WM_USER+2"}, {kBox, "WM_USER+3"}, {kBox + 1, "WM_USER+4"},
  };
  // A message that is not in the table is logged as its number in at least four hex digits, such
  // as 0x0060, so nothing is dropped from the log.
  for (const auto& n : names)
    if (n.id == msg) return n.name;
  char text[16];
  snprintf(text, sizeof text, "0x%04X", msg);
  return text;
}

bool RunMessageProbe(std::vector<std::string>& log) {
  g_log = &log;
  g_window = nullptr;
  // The stages wait for exact tick counts, so a second run that kept the old counts would never
  // reach them.
  g_windowTicks = g_procTicks = 0;
  HINSTANCE instance = GetModuleHandleA(nullptr);

  Log("step register");
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ProbeWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kProbeClass;
  if (!RegisterClassExA(&wc)) {
    Log("fail RegisterClassExA");
    return false;
  }

  Log("step create");
  RECT rect = {0, 0, 200, 150};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowExA(0, kProbeClass, "probe", WS_OVERLAPPEDWINDOW, 10, 10, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    Log("fail CreateWindowExA");
    return false;
  }
  g_window = hwnd;

  Log("step show");
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  LogClient(hwnd);

  Log("step post");
  // Both wait in the queue until the loop starts, the key first. The 11 and 22 are ignored by the
  // handler and only show in the log that both arguments arrive intact.
  PostMessageA(hwnd, WM_KEYDOWN, VK_HOME, 1);
  PostMessageA(hwnd, kStart, 11, 22);

  Log("step loop");
  MSG msg;
  int got;
  // GetMessageA returns 0 for WM_QUIT and -1 on an error, and both end the loop. The line after it
  // logs the value to tell them apart. With no window filter, messages for other windows of this
  // thread and for the thread itself are logged too.
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    Log(std::string("loop ") + MessageName(msg.message) + " " + Args(msg.message, msg.wParam, msg.lParam) +
        (msg.hwnd == hwnd ? " own" : msg.hwnd ? " other" : " thread"));
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Log(std::string("loop ") + MessageName(msg.message) + " " + Args(msg.message, msg.wParam, msg.lParam) +
      " got " + std::to_string(got));
  Log(std::string("step end window ") + (IsWindow(hwnd) ? "alive" : "gone"));
  // Registering a class name that still exists fails, so the class is removed here to allow
  // another run in the same process.
  UnregisterClassA(kProbeClass, instance);
  return true;
}

}  // namespace conformance

// win32demo - an ordinary Win32 program for the platform. It opens one
// window, runs two timers (one with a callback, one through the window
// procedure) and writes every message it cares about to standard output,
// one line each:
//   Esc closes the window, F1 shows a message box, the left mouse button
//   captures the mouse until it is released (mouse moves are written while
//   it is captured).
#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Registration and window creation both use this name; they have to agree or the window cannot be
// created.
const char kClassName[] = "Win32DemoWindow";
// "Win32デモ" in code page 932.
const char kTitle[] = "Win32\x83\x66\x83\x82";
// "こんにちは" in code page 932.
const char kGreeting[] = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd";

// The two ids must differ, because a second SetTimer with the same window and id replaces the
// first timer.
constexpr UINT_PTR kCallbackTimer = 1;
constexpr UINT_PTR kWindowTimer = 2;
// Both counters change only in calls made by this thread's message dispatch, so they need no lock.
int callbackTicks = 0;
int windowTicks = 0;

// Lets the compiler check the arguments against the format as it does for printf: the format is
// parameter 1, the values start at 2.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  // Flushed per line so that a program reading the output through a pipe sees each message as it
  // happens.
  std::fflush(stdout);
}

// DispatchMessageA calls this instead of WndProc for the timer set with it, so those ticks never
// reach the WM_TIMER case.
void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD) { Log("tick %d (timer %u)", ++callbackTicks, (unsigned)id); }

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      // cx and cy are the outer size, frame included, so they exceed the 320x240 client area.
      const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      Log("WM_CREATE %dx%d", cs->cx, cs->cy);
      return 0;
    }
    case WM_SHOWWINDOW: Log("WM_SHOWWINDOW %d", (int)wParam); return 0;
    case WM_ACTIVATE: Log("WM_ACTIVATE %d", (int)LOWORD(wParam)); return 0;
    case WM_SETFOCUS: Log("WM_SETFOCUS"); return 0;
    case WM_KILLFOCUS: Log("WM_KILLFOCUS"); return 0;
    case WM_SIZE: Log("WM_SIZE %d %dx%d", (int)wParam, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_MOVE: Log("WM_MOVE"); return 0;
    // The default handling validates the window; returning 0 here instead would make WM_PAINT come
    // again without end.
    case WM_PAINT: Log("WM_PAINT"); return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ENTERSIZEMOVE: Log("WM_ENTERSIZEMOVE"); return 0;
    case WM_EXITSIZEMOVE: Log("WM_EXITSIZEMOVE"); return 0;
    case WM_TIMER:
      if (wParam == kWindowTimer) Log("WM_TIMER %d (timer %u)", ++windowTicks, (unsigned)wParam);
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set when the key was already down, which marks auto-repeat.
      Log("WM_KEYDOWN %u%s", (unsigned)wParam, (lParam & 0x40000000) ? " repeat" : "");
      if (wParam == VK_ESCAPE) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      // MessageBoxA runs its own message loop, so ticks and other messages are logged before this
      // line is.
      if (wParam == VK_F1) Log("message box -> %d", MessageBoxA(hwnd, kGreeting, kTitle, MB_OK | MB_ICONASTERISK));
      return 0;
    case WM_KEYUP: Log("WM_KEYUP %u", (unsigned)wParam); return 0;
    case WM_CHAR: Log("WM_CHAR %u", (unsigned)wParam); return 0;
    case WM_LBUTTONDOWN:
      // The casts keep the sign: with the mouse captured, 5 pixels left of the window arrives as
      // 65531 and prints as -5.
      Log("WM_LBUTTONDOWN %d,%d", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
      SetCapture(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      // Only while the mouse is captured, to keep the log short.
      if (GetCapture() == hwnd)
        Log("WM_MOUSEMOVE %d,%d captured", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
      return 0;
    case WM_LBUTTONUP:
      Log("WM_LBUTTONUP %d,%d", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
      ReleaseCapture();
      return 0;
    // The default handling destroys the window, which leads to WM_DESTROY and then WM_NCDESTROY.
    case WM_CLOSE: Log("WM_CLOSE"); return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      Log("WM_DESTROY after %d ticks and %d window timer messages", callbackTicks, windowTicks);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: Log("WM_NCDESTROY"); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  Log("command line: \"%s\"", commandLine);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  ATOM atom = RegisterClassExA(&wc);
  if (!atom) {
    Log("RegisterClassExA failed: %lu", (unsigned long)GetLastError());
    return 1;
  }
  RECT rect = {0, 0, 320, 240};
  // Grows the rectangle around a 320x240 client area. Left and top become negative, hence the
  // subtractions below.
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND hwnd = CreateWindowExA(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    Log("CreateWindowExA failed: %lu", (unsigned long)GetLastError());
    return 1;
  }
  SetTimer(hwnd, kCallbackTimer, 50, OnTick);
  SetTimer(hwnd, kWindowTimer, 100, nullptr);
  ShowWindow(hwnd, showCommand);
  UpdateWindow(hwnd);

  MSG msg;
  for (;;) {
    // The peek leaves the message queued for GetMessageA; with nothing queued the thread sleeps in
    // WaitMessage instead of spinning.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    if (GetMessageA(&msg, nullptr, 0, 0) == 0) break;
    // Turns key presses into the WM_CHAR messages that WndProc logs.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Log("exit %d", (int)msg.wParam);
  return static_cast<int>(msg.wParam);
}

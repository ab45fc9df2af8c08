// win32pattern - presents a fixed picture into its window on every tick,
// through the hook the Direct3D device uses, so that a check can read the
// window's pixels back: the client area's four quadrants are red, green,
// blue and white, with one black pixel at (1, 1). Writes "presented WxH"
// after the first present of each client size. The first present of a size
// has the top-left quadrant magenta; later ones name that quadrant alone as
// changed, so the window is right only where changed parts reach it.
#include <vok_platform.h>
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

HWND window = nullptr;
int lastWidth = -1, lastHeight = -1;

void CALLBACK Tick(HWND hwnd, UINT, UINT_PTR, DWORD) {
  RECT r;
  if (!GetClientRect(hwnd, &r) || r.right <= 0 || r.bottom <= 0) return;
  int w = r.right, h = r.bottom;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool right = x >= w / 2, bottom = y >= h / 2;
      uint32_t c = !bottom ? (right ? 0x0000FF00u : 0x00FF0000u) : (right ? 0x00FFFFFFu : 0x000000FFu);
      pixels[static_cast<size_t>(y) * w + x] = c;
    }
  pixels[static_cast<size_t>(1) * w + 1] = 0;
  static unsigned long long serial = 0;
  static const int source = 0;
  const bool newSize = w != lastWidth || h != lastHeight;
  if (newSize) {
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) pixels[static_cast<size_t>(y) * w + x] = 0x00FF00FFu;
  }
  const RECT changed = {0, 0, w / 2, h / 2};
  VokPlatform_PresentChangesToClient(hwnd, 0, 0, w, h, pixels.data(), w * 4, &source, newSize ? nullptr : &changed,
                                     &serial);
  if (newSize) {
    lastWidth = w;
    lastHeight = h;
    std::printf("presented %dx%d\n", w, h);
    std::fflush(stdout);
  }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.lpszClassName = "Pattern";
  if (!RegisterClassExA(&wc)) return 1;
  RECT r = {0, 0, 64, 48};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  window = CreateWindowExA(0, "Pattern", "pattern", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  SetTimer(window, 1, 30, Tick);
  ShowWindow(window, show);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}

// Non-client metrics. They are this window system's own, fixed values, the
// same as the platform's at 96 dots per inch:
//   sizing frame (WS_THICKFRAME)  8 pixels on each side
//   fixed frame (WS_DLGFRAME)     3 pixels on each side
//   thin border (WS_BORDER alone) 1 pixel on each side
//   caption (WS_CAPTION)          23 pixels, above the client area
//   menu bar                      20 pixels, below the caption
//   client edge (WS_EX_CLIENTEDGE) 2 more pixels on each side
// A WS_OVERLAPPEDWINDOW window with a menu bar for a 640 x 480 client area is
// therefore 656 x 539 (-8, -51, 648, 488); without a menu its client area is
// 640 x 500.
#include "display.h"
#include "state.h"

namespace vok::win32 {

constexpr LONG kSizingFrame = 8;
constexpr LONG kFixedFrame = 3;
constexpr LONG kThinBorder = 1;
constexpr LONG kCaption = 23;
constexpr LONG kMenuBar = 20;
constexpr LONG kClientEdge = 2;

void NonClientInsets(DWORD style, DWORD exStyle, bool menu, RECT* insets) {
  LONG frame = 0;
  if (style & WS_THICKFRAME) frame = kSizingFrame;
  else if (style & WS_DLGFRAME) frame = kFixedFrame;
  else if (style & WS_BORDER) frame = kThinBorder;
  if (exStyle & WS_EX_CLIENTEDGE) frame += kClientEdge;
  LONG top = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) top += kCaption;
  if (menu && !(style & WS_CHILD)) top += kMenuBar;
  *insets = RECT{frame, top, frame, frame};
}

void MaximizedClientSize(const Window&, int* width, int* height) {
  UINT w = 0, h = 0;
  CurrentDisplay().Size(&w, &h);
  // The frame goes past the display's edges; the caption stays on it.
  *width = static_cast<int>(w);
  *height = static_cast<int>(h) - kCaption;
}

}  // namespace vok::win32

using namespace vok::win32;

extern "C" {

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT in;
  NonClientInsets(style, exStyle, menu != FALSE, &in);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

int WINAPI GetSystemMetrics(int index) {
  UINT w = 0, h = 0;
  switch (index) {
    case SM_CXSCREEN: CurrentDisplay().Size(&w, &h); return static_cast<int>(w);
    case SM_CYSCREEN: CurrentDisplay().Size(&w, &h); return static_cast<int>(h);
    case SM_CYCAPTION: return kCaption;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CYMENU: return kMenuBar;
    default: return 0;
  }
}

}  // extern "C"

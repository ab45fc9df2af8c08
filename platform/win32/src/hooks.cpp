// The hooks the other stand-ins and the tests call (vok_platform.h).
#include <algorithm>
#include <cstring>

#include <vok_platform.h>

#include "display.h"
#include "frame_recorder.h"
#include "state.h"

using namespace vok::win32;

namespace {

// Copies presented pixels into a window's client image, tells the current display which part to
// show, passes the image to the recorder if one is set, and lets callers read the image back. Both
// present hooks go through Present; the plain one gives no source, changed rectangle or serial, so
// it copies its whole clipped rectangle. The counter is raised before use, so no present gets
// serial 0.
uint64_t g_lastSerial = 0;  // serials of presents, never reused

// The serial is read and then written: a caller that passes the same variable each time proves
// that nothing else has drawn into the image since.
BOOL Present(HWND hwnd, int x, int y, int width, int height, const uint32_t* pixels, int pitchBytes,
             const void* source, const RECT* changed, unsigned long long* serial) {
  Window* w = FindWindow(hwnd);
  if (!w) return FALSE;
  // An empty rectangle may come with null pixels; it copies nothing but still takes a new serial
  // and is recorded as a frame.
  if (width < 0 || height < 0 || ((width > 0 && height > 0) && (pixels == nullptr || pitchBytes < width * 4)))
    return FALSE;
  ClientImage& image = w->image;
  // Clip the rectangle to the client area, in 64 bits so that no sum wraps.
  int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  // With x = -10, width = 100 and an image 640 wide, x0 is 0 and x1 is 90.
  int64_t x1 = std::min<int64_t>(image.width, static_cast<int64_t>(x) + width);
  int64_t y1 = std::min<int64_t>(image.height, static_cast<int64_t>(y) + height);
  // Without this a negative width would reach memcpy as a huge size.
  if (x0 >= x1) y1 = y0;  // nothing of it is inside
  // The image still holds this source's previous present: only what
  // changed since needs copying.
  const bool update = source != nullptr && serial != nullptr && changed != nullptr && *serial != 0 &&
                      image.source == source && image.serial == *serial;
  if (update) {
    // The changed rectangle is in client coordinates, like x0 and y0, not relative to the source's
    // corner.
    x0 = std::max<int64_t>(x0, changed->left), y0 = std::max<int64_t>(y0, changed->top);
    x1 = std::min<int64_t>(x1, changed->right), y1 = std::min<int64_t>(y1, changed->bottom);
    if (x0 >= x1 || y0 >= y1) x1 = x0, y1 = y0;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
  for (int64_t cy = y0; cy < y1; ++cy) {
    // Skips source pixels clipped off at the left and top: x = -10 starts each row 40 bytes in.
    const unsigned char* row = bytes + (cy - y) * static_cast<int64_t>(pitchBytes) + (x0 - x) * 4;
    std::memcpy(&image.pixels[static_cast<size_t>(cy * image.width + x0)], row, static_cast<size_t>(x1 - x0) * 4);
  }
  image.source = source;
  // A present from another source replaces this pair, so the earlier source's next present copies
  // in full.
  image.serial = ++g_lastSerial;
  if (serial) *serial = image.serial;
  // The display gets the changed part only after a present into the whole
  // image it had before.
  if (update) {
    CurrentDisplay().ClientPresented(*w, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                                     static_cast<int>(y1));
  } else {
    CurrentDisplay().ClientPresented(*w, 0, 0, image.width, image.height);
  }
  if (State().recorder) State().recorder->Frame(image);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL VokPlatform_ShouldFail(const char* callName) {
  if (callName == nullptr) return FALSE;
  return State().options.failNames.count(callName) ? TRUE : FALSE;
}

void VokPlatform_GetDisplaySize(UINT* width, UINT* height) {
  UINT w = 0, h = 0;
  CurrentDisplay().Size(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

BOOL VokPlatform_PresentToClient(HWND hwnd, int x, int y, int width, int height, const uint32_t* pixels,
                                 int pitchBytes) {
  return Present(hwnd, x, y, width, height, pixels, pitchBytes, nullptr, nullptr, nullptr);
}

BOOL VokPlatform_PresentChangesToClient(HWND hwnd, int x, int y, int width, int height, const uint32_t* pixels,
                                        int pitchBytes, const void* source, const RECT* changed,
                                        unsigned long long* serial) {
  return Present(hwnd, x, y, width, height, pixels, pitchBytes, source, changed, serial);
}

// The size is filled in before the buffer is checked, so a call with null pixels asks for the size
// only. The count is in pixels, not bytes.
BOOL VokPlatform_ReadClient(HWND hwnd, int* width, int* height, uint32_t* pixels, size_t pixelCount) {
  Window* w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (width) *width = w->image.width;
  if (height) *height = w->image.height;
  if (pixels == nullptr) return TRUE;
  if (pixelCount < w->image.pixels.size()) return FALSE;
  std::copy(w->image.pixels.begin(), w->image.pixels.end(), pixels);
  return TRUE;
}

unsigned long long VokPlatform_TickCount(void) { return State().ticksTaken; }

BOOL VokPlatform_IsHeadless(void) { return CurrentDisplay().Headless() ? TRUE : FALSE; }

// While a presenter is set, MessageBoxA calls it instead of the display; null gives boxes back to
// the display.
void VokPlatform_SetMessageBoxPresenter(VokMessageBoxPresenter presenter, void* context) {
  State().boxPresenter = presenter;
  State().boxPresenterContext = context;
}

void VokPlatform_Reset(void) { ResetState(); }

}  // extern "C"

// Window capture on the platform build. A real implementation's Direct3D
// draws into the window behind GDI's back, so neither the front buffer nor a
// screen DC shows it; the reference script takes the picture from the X
// server instead. This announces where the client area is on the screen and
// waits while the script captures it, leaving the image empty.
#include "scene.h"

#include <stdio.h>

namespace conformance {

bool CaptureClientArea(HWND window, int width, int height, Image& image) {
  POINT origin = {0, 0};
  if (!ClientToScreen(window, &origin)) return false;
  printf("capture %ld %ld %d %d\n", long(origin.x), long(origin.y), width, height);
  fflush(stdout);
  Sleep(3000);
  image = Image{};
  return true;
}

}  // namespace conformance

// Window capture on this project's window system: the client image that
// Present copied into the window.
#include <vok_platform.h>

#include "scene.h"

namespace conformance {

bool CaptureClientArea(HWND window, int width, int height, Image& image) {
  int w = 0, h = 0;
  if (!VokPlatform_ReadClient(window, &w, &h, nullptr, 0) || w != width || h != height) return false;
  image.width = w;
  image.height = h;
  image.pixels.assign(size_t(w) * size_t(h), 0);
  if (!VokPlatform_ReadClient(window, &w, &h, image.pixels.data(), image.pixels.size())) return false;
  for (uint32_t& p : image.pixels) p &= 0x00FFFFFFu;
  return true;
}

}  // namespace conformance

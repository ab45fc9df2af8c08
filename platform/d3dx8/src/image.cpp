// Image size limits and the choice of decoder by the file's signature.
#include "image.h"

#include <cstring>
#include <new>

namespace vok::d3dx {

// Guards the image limits and routes a file to its decoder by its leading bytes. AllocateImage
// applies the limits itself, so no pixel array exceeds them. Both apply at once: 8192 x 8192 just
// fits, 16384 x 16384 has too many pixels.
bool ImageSizeAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

bool AllocateImage(Image* image, uint32_t width, uint32_t height) {
  if (!ImageSizeAllowed(width, height)) return false;
  try {
    image->pixels.assign(static_cast<size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Set only once the pixels exist, so the dimensions match the array.
  image->width = width;
  image->height = height;
  return true;
}

HRESULT DecodeImage(const uint8_t* data, size_t size, Image* out) {
  *out = Image();
  HRESULT hr = D3DXERR_INVALIDDATA;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') hr = DecodeBmp(data, size, out);
  else if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) hr = DecodeDds(data, size, out);
  else if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) hr = DecodePng(data, size, out);
  else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) hr = DecodeJpeg(data, size, out);
  // A decoder may have filled in some fields before failing; the caller gets a blank image
  // instead.
  if (FAILED(hr)) *out = Image();
  return hr;
}

}  // namespace vok::d3dx

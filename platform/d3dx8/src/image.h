// Decoded images: 32-bit A8R8G8B8 pixels, rows top to bottom, and the
// decoders for the file kinds textures come from.
#ifndef VOK_D3DX8_IMAGE_H
#define VOK_D3DX8_IMAGE_H

#include <d3dx8mesh.h>
#include <d3dx8tex.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vok::d3dx {

// Images larger than this are refused before anything is allocated.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  bool alpha = false;                 // the file carries transparency
  D3DFORMAT format = D3DFMT_UNKNOWN;  // the file's own pixel format
  D3DXIMAGE_FILEFORMAT kind = D3DXIFF_BMP;
  std::vector<uint32_t> pixels;       // width * height, A8R8G8B8
};

// True when width x height is within the limits above.
bool ImageSizeAllowed(uint64_t width, uint64_t height);
// Sizes the pixel array; false when the size is refused or memory is short.
bool AllocateImage(Image* image, uint32_t width, uint32_t height);

// Each returns S_OK or D3DXERR_INVALIDDATA (E_OUTOFMEMORY when memory is short).
HRESULT DecodeBmp(const uint8_t* data, size_t size, Image* out);
HRESULT DecodeDds(const uint8_t* data, size_t size, Image* out);
HRESULT DecodePng(const uint8_t* data, size_t size, Image* out);
HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image* out);

// Picks the decoder from the file's first bytes, whatever its name.
HRESULT DecodeImage(const uint8_t* data, size_t size, Image* out);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_IMAGE_H

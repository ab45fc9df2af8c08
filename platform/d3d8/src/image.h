// Pixel storage of a surface or a texture level, in its own format, with an
// A8R8G8B8 copy for sampling when the format is another.
#ifndef VOK_D3D8_IMAGE_H
#define VOK_D3D8_IMAGE_H

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "zeroed_words.h"

namespace vokd3d8 {

struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0, height = 0;
  UINT pitch = 0;  // bytes per row (of blocks for DXT)
  UINT rows = 0;   // rows (of blocks for DXT)
  ZeroedWords storage;  // pitch * rows bytes, kept as 32-bit words for alignment
  std::vector<uint32_t> decoded;  // width * height A8R8G8B8 when format is not A8R8G8B8
  bool locked = false;

  // Zero-filled storage for the format; false when it is not stored.
  // sampled: keep the A8R8G8B8 copy (textures), not needed by render targets.
  bool Allocate(D3DFORMAT f, UINT w, UINT h, bool sampled = true);
  bool sampled = true;
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(storage.data()); }
  size_t ByteSize() const { return static_cast<size_t>(pitch) * rows; }
  uint32_t* Pixels32() { return storage.data(); }  // for 32-bit formats with pitch = 4 * width

  // Refreshes the A8R8G8B8 copy after the storage changed.
  void Refresh();
  void Refresh(UINT top, UINT bottom);  // rows [top, bottom) only
  // The pixels as A8R8G8B8, width * height.
  const uint32_t* Texels() const {
    return format == D3DFMT_A8R8G8B8 ? storage.data() : decoded.data();
  }
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_IMAGE_H

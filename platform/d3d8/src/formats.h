// Pixel formats the device stores: sizes, pitches and decoding to A8R8G8B8.
#ifndef VOK_D3D8_FORMATS_H
#define VOK_D3D8_FORMATS_H

#include <d3d8.h>

#include <cstddef>
#include <cstdint>

namespace vokd3d8 {

struct FormatInfo {
  bool supported;    // the device can store it in a texture or image surface
  bool block;        // 4x4 compressed blocks (DXT)
  UINT bytes;        // bytes per pixel, or per 4x4 block when block is set
};

FormatInfo DescribeFormat(D3DFORMAT format);
bool IsDxt(D3DFORMAT format);

// Bytes from one row of pixels (or of blocks) to the next.
UINT RowPitch(D3DFORMAT format, UINT width);
// Rows of pixels (or of blocks) in an image of the given height.
UINT RowCount(D3DFORMAT format, UINT height);

// Decodes a whole image of the format into A8R8G8B8 pixels (width * height,
// tightly packed). Formats without alpha decode with alpha 0xFF.
void DecodeToArgb(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height, uint32_t* dst);

}  // namespace vokd3d8

#endif  // VOK_D3D8_FORMATS_H

// The back buffer and the 16-bit depth buffer: storage, clears, and the
// block of pixels a present hands to the window.
#ifndef VOK_D3D8_FRAME_BUFFER_H
#define VOK_D3D8_FRAME_BUFFER_H

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "band_workers.h"
#include "image.h"
#include "rasterizer.h"

namespace vokd3d8 {

class FrameBuffer {
 public:
  // False when the size or format cannot be stored.
  bool Allocate(UINT width, UINT height, D3DFORMAT format, bool depth);

  UINT width() const { return color_.width; }
  UINT height() const { return color_.height; }
  bool hasDepth() const { return !depth_.empty(); }
  Image& color() { return color_; }
  Image& depthImage() { return depthImage_; }
  uint16_t* depth() { return depth_.empty() ? nullptr : depth_.data(); }
  RenderTarget Target();

  // Fills the rectangle [x0, x1) x [y0, y1), already clipped, of the colour
  // and/or depth buffer; the bands share the rows.
  void Clear(int x0, int y0, int x1, int y1, bool colour, uint32_t argb, bool depth, uint16_t z,
             BandWorkers& workers);

 private:
  Image color_;
  Image depthImage_;  // describes the depth buffer for its surface (no storage)
  std::vector<uint16_t> depth_;
};

// The block of pixels a present hands to the window.
struct PresentBlock {
  int x, y, width, height;  // where it goes in the client area
  const uint32_t* pixels;
  int pitchBytes;
};

// The source rectangle of the back buffer scaled (nearest pixel) into the
// destination rectangle, clipped to the client area (clientW x clientH) and
// to what maps inside the back buffer. Rectangle values must lie within
// +-2^24. Unscaled blocks point into the back buffer; scaled ones are built
// in scratch, the rows shared between the bands of workers when given.
// False when nothing is left to show.
bool BuildPresentBlock(const Image& back, const RECT& src, const RECT& dst, int clientW, int clientH,
                       std::vector<uint32_t>& scratch, PresentBlock& block, BandWorkers* workers = nullptr);

}  // namespace vokd3d8

#endif  // VOK_D3D8_FRAME_BUFFER_H

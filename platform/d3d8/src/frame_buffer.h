// The back buffer and the 16-bit depth buffer: storage, clears, and the
// block of pixels a present hands to the window.
#ifndef VOK_D3D8_FRAME_BUFFER_H
#define VOK_D3D8_FRAME_BUFFER_H

#include <d3d8.h>

#include <algorithm>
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
  bool hasDepth() const { return !depthWords_.empty(); }
  Image& color() { return color_; }
  Image& depthImage() { return depthImage_; }
  // The depth values, written to the far depth on first use.
  uint16_t* depth();
  RenderTarget Target();

  // Fills the rectangle [x0, x1) x [y0, y1), already clipped, of the colour
  // and/or depth buffer; the bands share the rows.
  // Pixels outside the buffer's written box are known to hold its last
  // whole-buffer clear value, so a clear to that value fills only the box.
  void Clear(int x0, int y0, int x1, int y1, bool colour, uint32_t argb, bool depth, uint16_t z,
             BandWorkers& workers);

  // The pixels a clear fills: the colour and depth rectangles ([x0, y0, x1,
  // y1)), each already cut to what may differ, and the rows of either.
  struct ClearFill {
    bool colour = false, depth = false;
    uint32_t argb = 0;
    uint16_t z = 0;
    int c[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0};
    int top = 0, bottom = 0;
    // Its rows times the wider of its colour and depth spans.
    uint64_t Pixels() const {
      const int span = std::max(colour ? c[2] - c[0] : 0, depth ? d[2] - d[0] : 0);
      return static_cast<uint64_t>(bottom - top) * static_cast<uint64_t>(span);
    }
  };
  // The first half of Clear: what it must fill, with what the buffers are
  // known to hold and the change box brought up to after it. False when it
  // fills nothing. The fill may then be done later, as long as nothing reads
  // or writes the pixels in between.
  bool PlanClear(int x0, int y0, int x1, int y1, bool colour, uint32_t argb, bool depth, uint16_t z,
                 ClearFill& fill);
  // The second half: all of the fill, shared between the bands as Clear does,
  // or only its rows in [from, to) on the calling thread.
  void Fill(const ClearFill& fill, BandWorkers& workers);
  void FillRows(const ClearFill& fill, int from, int to);
  // Drawing wrote colour and depth somewhere in [x0, x1) x [y0, y1).
  void Drawn(int x0, int y0, int x1, int y1);
  // The colour buffer was written by something other than a clear or a draw
  // (a lock, a copy into it): nothing more is known of its pixels.
  void ColourWrittenElsewhere();
  // The box of colour pixels that may have changed since the previous call
  // ([x0, x1) x [y0, y1), empty when nothing did); starts the next box.
  void TakeColourChanges(int& x0, int& y0, int& x1, int& y1);

 private:
  // What is known of a buffer: outside [x0, x1) x [y0, y1) every pixel holds
  // value. An empty box means the whole buffer does.
  struct Known {
    bool valid = false;
    uint32_t value = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // The part of the rectangle that a clear to value must fill, and what is
  // known after it.
  static bool ClearArea(Known& known, uint32_t value, int width, int height, int& x0, int& y0, int& x1, int& y1);

  Image color_;
  Image depthImage_;  // describes the depth buffer for its surface (no storage)
  // The depth buffer's storage, filled with the far depth only when first
  // used: a buffer replaced by a Reset before any frame costs nothing.
  ZeroedWords depthWords_;
  bool depthFilled_ = false;
  Known colourKnown_, depthKnown_;
  int changed_[4] = {0, 0, 0, 0};  // colour changed since TakeColourChanges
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

// Clears by rows split between the bands; the present's stretch and clip.
#include "frame_buffer.h"

#include <algorithm>
#include <cstring>

namespace vokd3d8 {

namespace {

// Fills count values; memset (the C library's fastest store loop) when every
// byte of the value is the same, as for black and for the far depth.
template <typename T>
void FillRow(T* row, size_t count, T value) {
  const uint8_t low = static_cast<uint8_t>(value);
  bool bytesEqual = true;
  for (size_t i = 1; i < sizeof(T); ++i) bytesEqual &= static_cast<uint8_t>(value >> (8 * i)) == low;
  if (bytesEqual) {
    std::memset(row, low, count * sizeof(T));
  } else {
    std::fill(row, row + count, value);
  }
}

}  // namespace

bool FrameBuffer::Allocate(UINT width, UINT height, D3DFORMAT format, bool depth) {
  Image color;
  if (!color.Allocate(format, width, height, false)) return false;
  color_ = std::move(color);
  depthImage_ = Image();
  depth_.clear();
  if (depth) {
    depth_.assign(static_cast<size_t>(width) * height, 0xFFFF);
    depthImage_.format = D3DFMT_D16;
    depthImage_.width = width;
    depthImage_.height = height;
    depthImage_.pitch = width * 2;
    depthImage_.rows = height;
  }
  depth_.shrink_to_fit();
  return true;
}

RenderTarget FrameBuffer::Target() {
  RenderTarget t;
  t.color = color_.Pixels32();
  t.colorPitch = static_cast<int>(color_.pitch / 4);
  t.depth = depth();
  t.depthPitch = static_cast<int>(color_.width);
  t.width = static_cast<int>(color_.width);
  t.height = static_cast<int>(color_.height);
  return t;
}

void FrameBuffer::Clear(int x0, int y0, int x1, int y1, bool colour, uint32_t argb, bool depth, uint16_t z,
                        BandWorkers& workers) {
  if (x0 >= x1 || y0 >= y1) return;
  const bool doDepth = depth && !depth_.empty();
  if (!colour && !doDepth) return;
  const int rows = y1 - y0;
  auto job = [&](int band, int bands) {
    const int from = y0 + rows * band / bands, to = y0 + rows * (band + 1) / bands;
    for (int y = from; y < to; ++y) {
      if (colour) {
        uint32_t* row = color_.Pixels32() + static_cast<size_t>(y) * (color_.pitch / 4);
        FillRow<uint32_t>(row + x0, static_cast<size_t>(x1 - x0), argb);
      }
      if (doDepth) {
        uint16_t* row = depth_.data() + static_cast<size_t>(y) * color_.width;
        FillRow<uint16_t>(row + x0, static_cast<size_t>(x1 - x0), z);
      }
    }
  };
  // A band for every 262144 pixels: filling memory is fast, and the viewer's
  // clears of a window or so stay on the calling thread.
  workers.Run(workers.BandsFor(static_cast<uint64_t>(rows) * static_cast<uint64_t>(x1 - x0), 262144), job);
}

bool BuildPresentBlock(const Image& back, const RECT& src, const RECT& dst, int clientW, int clientH,
                       std::vector<uint32_t>& pixels, PresentBlock& block, BandWorkers* workers) {
  const int64_t sw = int64_t{src.right} - src.left, sh = int64_t{src.bottom} - src.top;
  const int64_t dw = int64_t{dst.right} - dst.left, dh = int64_t{dst.bottom} - dst.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
  // Destination pixel d samples source sx(d) = src.left + floor((d - dst.left + 0.5) * sw / dw).
  auto srcX = [&](int64_t d) { return src.left + ((d - dst.left) * 2 + 1) * sw / (2 * dw); };
  auto srcY = [&](int64_t d) { return src.top + ((d - dst.top) * 2 + 1) * sh / (2 * dh); };
  int64_t x0 = std::max<int64_t>(dst.left, 0), x1 = std::min<int64_t>(dst.right, clientW);
  int64_t y0 = std::max<int64_t>(dst.top, 0), y1 = std::min<int64_t>(dst.bottom, clientH);
  // Keep the destination pixels whose source lies inside the back buffer;
  // the mappings are monotonic, so these form one run, found by bisection.
  auto first = [](int64_t lo, int64_t hi, auto pred) {  // first d in [lo, hi) with pred(d), else hi
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (pred(mid)) hi = mid; else lo = mid + 1;
    }
    return lo;
  };
  const int64_t bw = back.width, bh = back.height;
  x0 = first(x0, x1, [&](int64_t d) { return srcX(d) >= 0; });
  x1 = first(x0, x1, [&](int64_t d) { return srcX(d) >= bw; });
  y0 = first(y0, y1, [&](int64_t d) { return srcY(d) >= 0; });
  y1 = first(y0, y1, [&](int64_t d) { return srcY(d) >= bh; });
  if (x0 >= x1 || y0 >= y1) return false;
  const int outW = static_cast<int>(x1 - x0), outH = static_cast<int>(y1 - y0);
  block.x = static_cast<int>(x0);
  block.y = static_cast<int>(y0);
  block.width = outW;
  block.height = outH;
  const uint32_t* base = reinterpret_cast<const uint32_t*>(back.Bytes());
  const size_t pitch = back.pitch / 4;
  if (sw == dw && sh == dh) {
    block.pixels = base + static_cast<size_t>(srcY(y0)) * pitch + srcX(x0);
    block.pitchBytes = static_cast<int>(back.pitch);
    return true;
  }
  pixels.resize(static_cast<size_t>(outW) * outH);
  auto rows = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      const uint32_t* row = base + static_cast<size_t>(srcY(y0 + y)) * pitch;
      uint32_t* out = pixels.data() + static_cast<size_t>(y) * outW;
      for (int x = 0; x < outW; ++x) out[x] = row[srcX(x0 + x)];
    }
  };
  // As for clears, a band for every 65536 pixels.
  if (workers) {
    workers->Run(workers->BandsFor(static_cast<uint64_t>(outW) * static_cast<uint64_t>(outH), 65536),
                 [&](int band, int bands) { rows(outH * band / bands, outH * (band + 1) / bands); });
  } else {
    rows(0, outH);
  }
  block.pixels = pixels.data();
  block.pitchBytes = outW * 4;
  return true;
}

}  // namespace vokd3d8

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
  depthWords_.Assign(0);
  depthFilled_ = false;
  if (depth) {
    depthWords_.Assign((static_cast<size_t>(width) * height + 1) / 2, true);
    depthImage_.format = D3DFMT_D16;
    depthImage_.width = width;
    depthImage_.height = height;
    depthImage_.pitch = width * 2;
    depthImage_.rows = height;
  }
  // New storage: black colour, far depth.
  colourKnown_ = Known{true, 0, 0, 0, 0, 0};
  depthKnown_ = Known{depth, 0xFFFF, 0, 0, 0, 0};
  changed_[0] = changed_[1] = 0;
  changed_[2] = static_cast<int>(width), changed_[3] = static_cast<int>(height);
  return true;
}

namespace {

// Grows box (x0, y0, x1, y1; empty when x0 >= x1) by the rectangle.
void Grow(int box[4], int x0, int y0, int x1, int y1) {
  if (x0 >= x1 || y0 >= y1) return;
  if (box[0] >= box[2] || box[1] >= box[3]) {
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
  } else {
    box[0] = std::min(box[0], x0), box[1] = std::min(box[1], y0);
    box[2] = std::max(box[2], x1), box[3] = std::max(box[3], y1);
  }
}

}  // namespace

void FrameBuffer::ColourWrittenElsewhere() {
  colourKnown_.valid = false;
  Grow(changed_, 0, 0, static_cast<int>(color_.width), static_cast<int>(color_.height));
}

void FrameBuffer::TakeColourChanges(int& x0, int& y0, int& x1, int& y1) {
  x0 = changed_[0], y0 = changed_[1], x1 = changed_[2], y1 = changed_[3];
  changed_[0] = changed_[1] = changed_[2] = changed_[3] = 0;
}

bool FrameBuffer::ClearArea(Known& known, uint32_t value, int width, int height, int& x0, int& y0, int& x1,
                            int& y1) {
  const bool whole = x0 <= 0 && y0 <= 0 && x1 >= width && y1 >= height;
  if (known.valid && known.value == value) {
    // Only the written box can hold other values.
    const bool covers = x0 <= known.x0 && y0 <= known.y0 && x1 >= known.x1 && y1 >= known.y1;
    x0 = std::max(x0, known.x0), y0 = std::max(y0, known.y0);
    x1 = std::min(x1, known.x1), y1 = std::min(y1, known.y1);
    if (covers) known.x0 = known.y0 = known.x1 = known.y1 = 0;
    return x0 < x1 && y0 < y1;
  }
  known = Known{whole, value, 0, 0, 0, 0};
  return true;
}

void FrameBuffer::Drawn(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, static_cast<int>(color_.width)), y1 = std::min(y1, static_cast<int>(color_.height));
  if (x0 >= x1 || y0 >= y1) return;
  for (Known* k : {&colourKnown_, &depthKnown_}) {
    if (!k->valid) continue;
    int box[4] = {k->x0, k->y0, k->x1, k->y1};
    Grow(box, x0, y0, x1, y1);
    k->x0 = box[0], k->y0 = box[1], k->x1 = box[2], k->y1 = box[3];
  }
  Grow(changed_, x0, y0, x1, y1);
}

uint16_t* FrameBuffer::depth() {
  if (depthWords_.empty()) return nullptr;
  auto* values = reinterpret_cast<uint16_t*>(depthWords_.data());
  if (!depthFilled_) {
    std::fill_n(values, static_cast<size_t>(color_.width) * color_.height, uint16_t{0xFFFF});
    depthFilled_ = true;
  }
  return values;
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
  ClearFill fill;
  if (PlanClear(x0, y0, x1, y1, colour, argb, depth, z, fill)) Fill(fill, workers);
}

bool FrameBuffer::PlanClear(int x0, int y0, int x1, int y1, bool colour, uint32_t argb, bool depth, uint16_t z,
                            ClearFill& fill) {
  if (x0 >= x1 || y0 >= y1) return false;
  const int width = static_cast<int>(color_.width), height = static_cast<int>(color_.height);
  // The colour and depth rectangles to fill, each cut to what may differ.
  int* c = fill.c;
  int* d = fill.d;
  c[0] = d[0] = x0, c[1] = d[1] = y0, c[2] = d[2] = x1, c[3] = d[3] = y1;
  fill.colour = colour && ClearArea(colourKnown_, argb, width, height, c[0], c[1], c[2], c[3]);
  fill.depth = depth && hasDepth() && ClearArea(depthKnown_, z, width, height, d[0], d[1], d[2], d[3]);
  fill.argb = argb;
  fill.z = z;
  // A first clear of the whole depth buffer is its first fill; any other
  // needs the far depth around it first.
  if (fill.depth && !depthFilled_ && d[0] == 0 && d[1] == 0 && d[2] == width && d[3] == height) depthFilled_ = true;
  if (fill.depth) this->depth();
  if (!fill.colour && !fill.depth) return false;
  if (fill.colour) Grow(changed_, c[0], c[1], c[2], c[3]);
  fill.top = std::min(fill.colour ? c[1] : d[1], fill.depth ? d[1] : c[1]);
  fill.bottom = std::max(fill.colour ? c[3] : d[3], fill.depth ? d[3] : c[3]);
  return true;
}

void FrameBuffer::FillRows(const ClearFill& fill, int from, int to) {
  const int* c = fill.c;
  const int* d = fill.d;
  from = std::max(from, fill.top), to = std::min(to, fill.bottom);
  for (int y = from; y < to; ++y) {
    if (fill.colour && y >= c[1] && y < c[3]) {
      uint32_t* row = color_.Pixels32() + static_cast<size_t>(y) * (color_.pitch / 4);
      FillRow<uint32_t>(row + c[0], static_cast<size_t>(c[2] - c[0]), fill.argb);
    }
    if (fill.depth && y >= d[1] && y < d[3]) {
      uint16_t* row = reinterpret_cast<uint16_t*>(depthWords_.data()) + static_cast<size_t>(y) * color_.width;
      FillRow<uint16_t>(row + d[0], static_cast<size_t>(d[2] - d[0]), fill.z);
    }
  }
}

void FrameBuffer::Fill(const ClearFill& fill, BandWorkers& workers) {
  const int rows = fill.bottom - fill.top;
  auto job = [&](int band, int bands) {
    FillRows(fill, fill.top + rows * band / bands, fill.top + rows * (band + 1) / bands);
  };
  // Filling memory is fast: the viewer's clears of a window or so stay on
  // the calling thread. Larger ones are cut into pieces of 65536 pixels that
  // free threads take, so that a thread held up leaves its share to others.
  const uint64_t pixels = fill.Pixels();
  const int bands = workers.BandsFor(pixels, 262144);
  if (bands == 1) {
    job(0, 1);
  } else {
    workers.RunItems(static_cast<int>(std::min<uint64_t>(pixels / 65536, static_cast<uint64_t>(rows))), job,
                     bands - 1);
  }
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

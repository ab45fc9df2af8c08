// Frames as files. A capture file is named after the frame's number from 0:
// DIR/frame-00000.png, DIR/frame-00001.png, ... The sheet lays the frames out
// left to right, top to bottom, each scaled (by averaging) to fit a 160 x 120
// cell; it keeps at most 256 of them, every second one dropped each time
// that is exceeded, so long runs give an evenly thinned sheet.
#include "frame_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "png_file.h"
#include "state.h"

namespace vok::win32 {
namespace {

constexpr int kCellWidth = 160;
constexpr int kCellHeight = 120;
constexpr int kGap = 4;
constexpr size_t kMaxThumbs = 256;
constexpr uint32_t kBackground = 0x00202020;

}  // namespace

FrameRecorder::FrameRecorder(std::string captureDir, std::string sheetFile)
    : captureDir_(std::move(captureDir)), sheetFile_(std::move(sheetFile)) {}

void FrameRecorder::Frame(const ClientImage& image) {
  if (image.width <= 0 || image.height <= 0) return;
  uint64_t index = frames_++;
  if (!captureDir_.empty()) {
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05llu.png", static_cast<unsigned long long>(index));
    if (!WritePng(captureDir_ + name, image.width, image.height, image.pixels.data()) && !warned_) {
      std::fprintf(stderr, "capture: cannot write %s%s\n", captureDir_.c_str(), name);
      warned_ = true;
    }
  }
  if (sheetFile_.empty() || index % stride_ != 0) return;
  // Scale to fit the cell, keeping the aspect ratio; never enlarge.
  double scale = std::min({1.0, static_cast<double>(kCellWidth) / image.width,
                           static_cast<double>(kCellHeight) / image.height});
  Thumb t;
  t.index = index;
  t.width = std::max(1, static_cast<int>(image.width * scale));
  t.height = std::max(1, static_cast<int>(image.height * scale));
  t.pixels.resize(static_cast<size_t>(t.width) * t.height);
  for (int y = 0; y < t.height; ++y) {
    int y0 = static_cast<int>(static_cast<int64_t>(y) * image.height / t.height);
    int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * image.height / t.height));
    for (int x = 0; x < t.width; ++x) {
      int x0 = static_cast<int>(static_cast<int64_t>(x) * image.width / t.width);
      int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * image.width / t.width));
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          uint32_t p = image.pixels[static_cast<size_t>(sy) * image.width + sx];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
          ++n;
        }
      t.pixels[static_cast<size_t>(y) * t.width + x] =
          static_cast<uint32_t>(((r / n) << 16) | ((g / n) << 8) | (b / n));
    }
  }
  thumbs_.push_back(std::move(t));
  if (thumbs_.size() > kMaxThumbs) {
    stride_ *= 2;
    std::erase_if(thumbs_, [this](const Thumb& th) { return th.index % stride_ != 0; });
  }
}

bool FrameRecorder::Finish() {
  if (sheetFile_.empty()) return true;
  if (thumbs_.empty()) {
    std::fprintf(stderr, "sheet: no frames were presented; %s not written\n", sheetFile_.c_str());
    return false;
  }
  int count = static_cast<int>(thumbs_.size());
  int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  int rows = (count + cols - 1) / cols;
  int width = kGap + cols * (kCellWidth + kGap);
  int height = kGap + rows * (kCellHeight + kGap);
  std::vector<uint32_t> sheet(static_cast<size_t>(width) * height, kBackground);
  for (int i = 0; i < count; ++i) {
    const Thumb& t = thumbs_[static_cast<size_t>(i)];
    int ox = kGap + (i % cols) * (kCellWidth + kGap);
    int oy = kGap + (i / cols) * (kCellHeight + kGap);
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x)
        sheet[static_cast<size_t>(oy + y) * width + ox + x] = t.pixels[static_cast<size_t>(y) * t.width + x];
  }
  if (!WritePng(sheetFile_, width, height, sheet.data())) {
    std::fprintf(stderr, "sheet: cannot write %s\n", sheetFile_.c_str());
    return false;
  }
  return true;
}

}  // namespace vok::win32

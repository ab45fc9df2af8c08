// PngImage.h - reading and writing PNG pictures in tests, and the few
// measurements the picture tests make on them.
#ifndef VOK_TESTS_PNGIMAGE_H
#define VOK_TESTS_PNGIMAGE_H

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Moves 32-bit pictures between PNG files and memory through libpng's simplified API, and measures
// them. Load and Save use one pixel layout, so a saved picture reads back in the same form.
// Measure scans a picture for its lit area, while CountDifferent compares two pictures pixel by
// pixel and can save what it found. Check Empty after Load, because a failed read is reported in
// no other way.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Empty() const { return pixels.empty(); }

  static PngImage Load(const std::string& path) {
    PngImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(png.width) * png.height);
    // Row stride 0 lets libpng work out the stride from the width. A failed decode drops the
    // pixels but keeps the size, so a nonzero width does not prove success.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) image.pixels.clear();
    return image;
  }

  bool Save(const std::string& path) const {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
  }
};

// Pixels whose colour is not black (alpha ignored), and their bounding box.
struct Coverage {
  long count = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
};

inline Coverage Measure(const PngImage& image) {
  Coverage c;
  // Start past the far edges so that the first lit pixel sets all four bounds. If none is lit,
  // count stays 0 and the bounds mean nothing.
  c.left = image.width;
  c.top = image.height;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y) & 0x00FFFFFFu) {
        ++c.count;
        if (x < c.left) c.left = x;
        if (x > c.right) c.right = x;
        if (y < c.top) c.top = y;
        if (y > c.bottom) c.bottom = y;
      }
  return c;
}

// Channels that differ by more than the tolerance; writes a difference
// picture when asked.
inline long CountDifferent(const PngImage& a, const PngImage& b, int tolerance, const std::string& diffPath = "") {
  if (a.width != b.width || a.height != b.height) return -1;
  long over = 0;
  PngImage diff{a.width, a.height, std::vector<uint32_t>(a.pixels.size(), 0xFF000000u)};
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    bool bad = false;
    uint32_t d = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const int ca = (a.pixels[i] >> shift) & 0xFF, cb = (b.pixels[i] >> shift) & 0xFF;
      const int delta = ca > cb ? ca - cb : cb - ca;
      if (delta > tolerance) bad = true;
      // Multiplied by four so that small differences show: 10 becomes 40, 63 becomes 252, and 64
      // or more becomes 255.
      d |= static_cast<uint32_t>(delta > 63 ? 255 : delta * 4) << shift;
    }
    // A pixel adds one, however many of its channels are off.
    if (bad) ++over;
    diff.pixels[i] = d;
  }
  if (over && !diffPath.empty()) diff.Save(diffPath);
  return over;
}

#endif  // VOK_TESTS_PNGIMAGE_H

// Image comparison and PNG input and output for the conformance tests.
#include "image_compare.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace conformance {
namespace {

// Compares two images channel by channel and moves images to and from PNG files. A pixel is a
// 0x00RRGGBB word, stored row by row, and channels 0, 1 and 2 are red, green and blue.
// CompareImages checks the sizes, then has IsInterior pick the pixels to measure unless edges
// count, and Summary prints the resulting figures. LoadPng clears the top byte and SavePng sets
// it, so loaded pixels compare on colour alone.
int Channel(uint32_t p, int c) { return int((p >> (16 - 8 * c)) & 0xFF); }

bool IsInterior(const Image& ref, int x, int y, int step) {
  // Border pixels lack a full ring of neighbours; rejecting them first keeps the reads below
  // inside the image.
  if (x == 0 || y == 0 || x == ref.width - 1 || y == ref.height - 1) return false;
  const uint32_t centre = ref.pixels[size_t(y) * size_t(ref.width) + size_t(x)];
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint32_t n = ref.pixels[size_t(y + dy) * size_t(ref.width) + size_t(x + dx)];
      // The step is inclusive: with 24, a neighbour 24 away still passes and one 25 away makes an
      // edge.
      for (int c = 0; c < 3; ++c)
        if (abs(Channel(n, c) - Channel(centre, c)) > step) return false;
    }
  return true;
}

}  // namespace

std::string CompareResult::Summary() const {
  if (!sameSize) return "sizes differ";
  char text[256];
  snprintf(text, sizeof text, "mean %.3f/%.3f/%.3f max %d/%d/%d over %ld of %ld measured", mean[0], mean[1],
           mean[2], max[0], max[1], max[2], overTolerance, measured);
  return text;
}

CompareResult CompareImages(const Image& reference, const Image& actual, const CompareOptions& options) {
  CompareResult r;
  // Two empty images do not count as the same size. On a mismatch every figure stays zero, so
  // callers must test sameSize first.
  r.sameSize = reference.width == actual.width && reference.height == actual.height && reference.width > 0 &&
               reference.pixels.size() == actual.pixels.size();
  if (!r.sameSize) return r;
  r.difference.width = reference.width;
  r.difference.height = reference.height;
  r.difference.pixels.assign(reference.pixels.size(), 0);
  double sum[3] = {0, 0, 0};
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      const size_t i = size_t(y) * size_t(reference.width) + size_t(x);
      int d[3];
      for (int c = 0; c < 3; ++c) d[c] = abs(Channel(reference.pixels[i], c) - Channel(actual.pixels[i], c));
      const bool measured = options.edgesCount || IsInterior(reference, x, y, options.interiorStep);
      uint32_t shown = 0;
      // A difference of 2 shows as 32; from 16 up the clamp to 255 keeps a channel from spilling
      // into the next.
      for (int c = 0; c < 3; ++c) shown |= uint32_t(std::min(255, d[c] * 16)) << (16 - 8 * c);
      if (!measured) {
        // The mask drops the bits that the shift moves in from the neighbouring channel, leaving
        // each at a quarter.
        const uint32_t grey = (reference.pixels[i] >> 2) & 0x003F3F3Fu;
        r.difference.pixels[i] = grey | shown;
        continue;
      }
      ++r.measured;
      bool over = false;
      for (int c = 0; c < 3; ++c) {
        sum[c] += d[c];
        r.max[c] = std::max(r.max[c], d[c]);
        over = over || d[c] > options.tolerance;
      }
      // A pixel counts once, however many of its channels are over.
      if (over) ++r.overTolerance;
      r.difference.pixels[i] = over ? 0x00FF00FFu : shown;
    }
  // With nothing measured the mean is 0, which is no sign of a match.
  for (int c = 0; c < 3; ++c) r.mean[c] = r.measured ? sum[c] / double(r.measured) : 0.0;
  return r;
}

bool LoadPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(png.width) * png.height);
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  image.width = int(png.width);
  image.height = int(png.height);
  // Alpha is dropped here, so it never affects a comparison.
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;  // B, G, R, A in memory: 0xAARRGGBB on little-endian
  image.pixels = std::move(pixels);
  return true;
}

bool SavePng(const std::string& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels = image.pixels;
  // Without full alpha the zero top byte would make the saved picture transparent.
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

}  // namespace conformance

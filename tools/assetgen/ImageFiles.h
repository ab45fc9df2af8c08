// ImageFiles.h - encodes an RGBA image as the file formats the texture
// loader reads: PNG (with or without alpha), JPEG, BMP and DDS.
#ifndef ASSETGEN_IMAGE_FILES_H
#define ASSETGEN_IMAGE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel

  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

std::string PngFile(const Image& image, bool alpha);
std::string JpegFile(const Image& image, int quality);
std::string BmpFile(const Image& image);  // 24-bit, bottom-up rows
std::string DdsFile(const Image& image);  // uncompressed A8R8G8B8, one level

}  // namespace assetgen

#endif  // ASSETGEN_IMAGE_FILES_H

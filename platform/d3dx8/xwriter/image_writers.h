// Small image files for the tests, benchmarks and fuzz seeds: BMP and DDS by hand, PNG and JPEG
// through libpng and libjpeg.
#ifndef VOK_TESTS_D3DX8_IMAGE_WRITERS_H
#define VOK_TESTS_D3DX8_IMAGE_WRITERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vok::d3dx::test {

struct BmpForm {
  int bpp = 24;
  uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown = false;
  uint32_t headerSize = 40;
  uint32_t masks[4] = {0, 0, 0, 0};
};

// `pixels` are A8R8G8B8, rows top to bottom; paletted forms use `palette`
// and `indices`.
std::string MakeBmp(const BmpForm& form, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
                    const std::vector<uint32_t>& palette = {}, const std::vector<uint8_t>& indices = {});

// A DDS file with the given pixel format fields and data.
std::string MakeDds(uint32_t width, uint32_t height, uint32_t pfFlags, const char* fourCC, uint32_t bits,
                    const uint32_t masks[4], const std::string& data);

// PNG of the given colour type and bit depth from 16-bit-per-channel samples
// (channels per pixel as the colour type has them).
std::string MakePng(uint32_t width, uint32_t height, int colorType, int bitDepth, const std::vector<uint16_t>& samples,
                    const std::vector<uint32_t>& palette = {}, const std::vector<uint8_t>& paletteAlpha = {});

// JPEG of 8-bit RGB samples.
std::string MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality = 95);

}  // namespace vok::d3dx::test

#endif  // VOK_TESTS_D3DX8_IMAGE_WRITERS_H

// Image files for the texture tests, benchmarks and fuzz seeds.
#include "image_writers.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace vok::d3dx::test {
namespace {

// Builds BMP, DDS, PNG and JPEG files as byte strings in memory. BMP and DDS are laid out field by
// field through Put16 and Put32, which emit the low byte first whatever the host's byte order; PNG
// and JPEG go through libpng and libjpeg with the output directed to memory. MakeBmp, MakePng and
// MakeJpeg read their samples from the top row down and arrange them as the format wants, while
// MakeDds appends its data as given. The sample arrays must cover the full width and height.
void Put16(std::string& s, uint32_t v) { s.push_back(char(v & 0xFF)), s.push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

}  // namespace

// The body is built first, because the header and the file prefix need its final size. Paletted
// forms read only `indices`, so `pixels` may be empty for them.
std::string MakeBmp(const BmpForm& form, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels,
                    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices) {
  std::string body;
  const bool rle = form.compression == 1 || form.compression == 2;
  for (uint32_t r = 0; r < height; ++r) {
    // A bottom-up file stores the last image row first: with height 4, r = 0 reads row 3.
    const uint32_t y = form.topDown ? r : height - 1 - r;
    std::string row;
    if (rle) {
      // One run per pixel, then end of line.
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t i = indices[y * width + x];
        row.push_back(1);
        // An RLE4 run takes its colours from the two nibbles in turn, so index 5 is doubled to
        // 0x55; RLE8 stores the index itself.
        row.push_back(char(form.compression == 1 ? i : (i << 4) | i));
      }
      // The pair 0, 0 ends a line in RLE data. Encoded rows skip the four-byte padding below.
      row.push_back(0);
      row.push_back(0);
      body += row;
      continue;
    }
    uint32_t bits = 0, nbits = 0;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels.empty() ? 0 : pixels[y * width + x];
      if (form.bpp <= 8) {
        // The leftmost pixel ends up in the highest bits. Each index must fit in bpp bits, and bpp
        // must divide 8 for the count to land exactly on 8.
        bits = (bits << form.bpp) | indices[y * width + x];
        nbits += form.bpp;
        if (nbits == 8) row.push_back(char(bits)), bits = 0, nbits = 0;
      } else if (form.bpp == 16) {
        uint32_t v = 0;
        const uint32_t* m = form.masks;
        // Each zero mask falls back to its 5-5-5 value on its own, which also guarantees that the
        // shift search in `place` finds a set bit.
        const uint32_t rm = m[0] ? m[0] : 0x7C00, gm = m[1] ? m[1] : 0x03E0, bm = m[2] ? m[2] : 0x001F;
        auto place = [&](uint32_t c, uint32_t mask) {
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          const uint32_t max = mask >> shift;
          // Scales 0..255 to the mask's range with rounding; the mask's bits must be contiguous.
          // For mask 0x7C00 the shift is 10 and max is 31, so 128 gives 4095 / 255 = 16, stored as
          // 0x4000.
          return ((c * max + 127) / 255) << shift;
        };
        v = place((p >> 16) & 0xFF, rm) | place((p >> 8) & 0xFF, gm) | place(p & 0xFF, bm);
        Put16(row, v);
      } else if (form.bpp == 24) {
        row.push_back(char(p & 0xFF)), row.push_back(char((p >> 8) & 0xFF)), row.push_back(char((p >> 16) & 0xFF));
      } else {
        Put32(row, p);
      }
    }
    // A partly filled last byte is moved to the high end: ten 1-bit pixels leave two bits, shifted
    // up by six.
    if (nbits) row.push_back(char(bits << (8 - nbits)));
    while (row.size() % 4) row.push_back(0);
    body += row;
  }
  // 0, 1 marks the end of the bitmap. The explicit length is needed because the literal starts
  // with a zero byte.
  if (rle) body += std::string("\0\1", 2);

  std::string header;
  Put32(header, form.headerSize);
  Put32(header, width);
  // A negative height tells readers that the rows run top to bottom.
  Put32(header, form.topDown ? uint32_t(-int32_t(height)) : height);
  Put16(header, 1);
  Put16(header, form.bpp);
  Put32(header, form.compression);
  Put32(header, static_cast<uint32_t>(body.size()));
  Put32(header, 2835);
  Put32(header, 2835);
  Put32(header, static_cast<uint32_t>(palette.size()));
  Put32(header, 0);
  std::string extra;
  if (form.headerSize > 40) {
    // Headers longer than 40 bytes carry the masks inside themselves. The four masks bring the
    // header to 56 bytes, and the resize then pads it or cuts it to headerSize, so 52 drops the
    // fourth mask.
    for (int i = 0; i < 4; ++i) Put32(header, form.masks[i]);
    header.resize(form.headerSize, '\0');
  } else if (form.compression == 3) {
    // With the 40-byte header, the three colour masks follow it as separate data, ahead of any
    // palette.
    for (int i = 0; i < 3; ++i) Put32(extra, form.masks[i]);
  }
  for (uint32_t c : palette) Put32(extra, c & 0xFFFFFF);
  std::string file = "BM";
  // The 14 bytes are the "BM" prefix and its three fields. A 24-bit image with the 40-byte header
  // and no extras has its pixels at 54.
  const uint32_t offset = 14 + static_cast<uint32_t>(header.size() + extra.size());
  Put32(file, offset + static_cast<uint32_t>(body.size()));
  Put32(file, 0);
  Put32(file, offset);
  return file + header + extra + body;
}

// The fields add up to 124 bytes after the four-byte magic, so `data` starts at byte 128. Nothing
// checks that `data` agrees with the size or format given.
std::string MakeDds(uint32_t width, uint32_t height, uint32_t pfFlags, const char* fourCC, uint32_t bits,
                    const uint32_t masks[4], const std::string& data) {
  std::string s = "DDS ";
  Put32(s, 124);
  Put32(s, 0x1007);
  Put32(s, height);
  Put32(s, width);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 1);
  for (int i = 0; i < 11; ++i) Put32(s, 0);
  Put32(s, 32);
  Put32(s, pfFlags);
  // Exactly four bytes are taken, so fourCC needs no terminator; null writes a zero field of the
  // same width.
  if (fourCC) s.append(fourCC, 4); else Put32(s, 0);
  Put32(s, bits);
  for (int i = 0; i < 4; ++i) Put32(s, masks ? masks[i] : 0);
  Put32(s, 0x1000);
  for (int i = 0; i < 4; ++i) Put32(s, 0);
  return s + data;
}

namespace {
// libpng hands back the pointer given to png_set_write_fn, here the output string.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
// Supplied although there is nothing to flush, since libpng's default would treat the string
// pointer as a FILE.
void PngFlush(png_structp) {}
}  // namespace

std::string MakePng(uint32_t width, uint32_t height, int colorType, int bitDepth, const std::vector<uint16_t>& samples,
                    const std::vector<uint32_t>& palette, const std::vector<uint8_t>& paletteAlpha) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> pal;
  for (uint32_t c : palette) pal.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
  if (!pal.empty()) png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
  // The alpha list may be shorter than the palette; the remaining entries are opaque. Both chunks
  // must be set before png_write_info writes them out.
  if (!paletteAlpha.empty())
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  png_write_info(png, info);
  const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGBA ? 4
                       : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  const size_t perRow = static_cast<size_t>(width) * channels;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row;
    uint32_t bits = 0, nbits = 0;
    for (size_t i = 0; i < perRow; ++i) {
      const uint16_t v = samples[y * perRow + i];
      if (bitDepth == 16) {
        // PNG stores 16-bit samples high byte first.
        row.push_back(uint8_t(v >> 8));
        row.push_back(uint8_t(v));
      } else if (bitDepth == 8) {
        row.push_back(uint8_t(v));
      } else {
        // Depths below 8 pack the first sample into the highest bits, and each row starts on a
        // fresh byte. At depth 2, samples 1, 2, 3, 0 become 0x6C.
        bits = (bits << bitDepth) | v;
        nbits += bitDepth;
        if (nbits == 8) row.push_back(uint8_t(bits)), bits = 0, nbits = 0;
      }
    }
    if (nbits) row.push_back(uint8_t(bits << (8 - nbits)));
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  // jpeg_set_defaults derives its settings from the input colour space, so this has to come before
  // it.
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < height) {
    // jpeg_write_scanlines advances next_scanline, which drives the loop. The cast only satisfies
    // the library's non-const row type; the samples are just read.
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(c.next_scanline) * width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // The buffer pointer and size are final only after jpeg_finish_compress. libjpeg allocates the
  // buffer with malloc and leaves it to the caller, hence the copy and the free below.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&c);
  free(buffer);
  return out;
}

}  // namespace vok::d3dx::test

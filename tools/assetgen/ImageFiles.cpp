// PNG through libpng, JPEG through libjpeg, BMP and DDS by hand. Nothing
// time-dependent goes into any file, so the same image gives the same bytes.
#include "ImageFiles.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

namespace assetgen {

namespace {

// Turns an RGBA image in memory into the complete bytes of a PNG, JPEG, BMP or DDS file. The PNG
// and JPEG encoders lead their library through a fixed order: create, set output and format,
// start, feed rows, finish, destroy. The BMP and DDS encoders append header fields and then
// pixels, so the order of the appends is the file layout. Integers are copied in the machine's
// byte order, which must be little-endian for these two formats.
void AppendU16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void AppendU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// libpng hands over its output in pieces; the io pointer is the string given to png_set_write_fn.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// The string needs no flushing, but a null flush function would make libpng use its own stdio one.
void PngFlush(png_structp) {}

}  // namespace

std::string PngFile(const Image& image, bool alpha) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports later errors by jumping back to this setjmp with a nonzero value, so one branch
  // serves failed creation and failed encoding. The null checks come first because png_jmpbuf
  // reads the struct.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png encoding failed");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, image.width, image.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Four bytes a pixel is enough for both layouts; without alpha only the first three quarters are
  // filled.
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 4);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* source = &image.rgba[static_cast<size_t>(y) * image.width * 4];
    size_t n = 0;
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < (alpha ? 4 : 3); ++c) row[n++] = source[x * 4 + c];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string JpegFile(const Image& image, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer itself and leaves its release to the caller, hence the free at
  // the end.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so they follow it; they also set a quality, so
  // the requested one comes after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which is why the loop has no counter of its own.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* source = &image.rgba[static_cast<size_t>(cinfo.next_scanline) * image.width * 4];
    for (int x = 0; x < image.width; ++x) std::memcpy(&row[x * 3], &source[x * 4], 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Pointer and size are final only after jpeg_finish_compress.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::string BmpFile(const Image& image) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3 = 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
  std::string out = "BM";
  // File header, info header and pixels: a 5 x 2 image gives 14 + 40 + 32 = 86.
  AppendU32(out, 14 + 40 + pixelBytes);
  AppendU32(out, 0);
  AppendU32(out, 14 + 40);
  AppendU32(out, 40);  // BITMAPINFOHEADER
  AppendU32(out, static_cast<uint32_t>(image.width));
  AppendU32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up
  AppendU16(out, 1);
  AppendU16(out, 24);
  AppendU32(out, 0);  // BI_RGB
  AppendU32(out, pixelBytes);
  AppendU32(out, 2835);  // 72 dpi
  AppendU32(out, 2835);
  AppendU32(out, 0);
  AppendU32(out, 0);
  // The last image row is written first, to match the positive height in the header.
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      row += static_cast<char>(p[2]);
      row += static_cast<char>(p[1]);
      row += static_cast<char>(p[0]);
    }
    row.resize(rowBytes, '\0');
    out += row;
  }
  return out;
}

std::string DdsFile(const Image& image) {
  std::string out = "DDS ";
  AppendU32(out, 124);                             // header size
  AppendU32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // CAPS HEIGHT WIDTH PITCH PIXELFORMAT
  AppendU32(out, static_cast<uint32_t>(image.height));
  AppendU32(out, static_cast<uint32_t>(image.width));
  AppendU32(out, static_cast<uint32_t>(image.width) * 4);  // pitch
  AppendU32(out, 0);                                        // depth
  AppendU32(out, 0);                                        // mip levels: just the one
  // Reserved words. They count towards the 124 bytes: 28 before them, 44 here, 32 of pixel format
  // and 20 of capabilities.
  for (int i = 0; i < 11; ++i) AppendU32(out, 0);
  AppendU32(out, 32);          // pixel format size
  AppendU32(out, 0x40 | 0x1);  // RGB with alpha
  AppendU32(out, 0);           // no FourCC
  AppendU32(out, 32);
  // The masks apply to a little-endian 32-bit value, so in the file a pixel's bytes run blue,
  // green, red, alpha.
  AppendU32(out, 0x00FF0000);
  AppendU32(out, 0x0000FF00);
  AppendU32(out, 0x000000FF);
  AppendU32(out, 0xFF000000);
  AppendU32(out, 0x1000);  // DDSCAPS_TEXTURE
  for (int i = 0; i < 4; ++i) AppendU32(out, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      const char bgra[4] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                            static_cast<char>(p[3])};
      out.append(bgra, 4);
    }
  }
  return out;
}

}  // namespace assetgen

// PNG through libpng: every colour type and bit depth becomes 8-bit BGRA
// (palette and grey expanded, 16 bits reduced, tRNS made alpha). libpng's
// errors come back here by longjmp and fail the decode.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "image.h"

namespace vok::d3dx {
namespace {

constexpr uint64_t kMaxDeflateRatio = 1032;

struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
  std::vector<png_bytep> rows;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

HRESULT DecodePng(const uint8_t* data, size_t size, Image* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return E_OUTOFMEMORY;
  }
  Source* src = new (std::nothrow) Source{data, size, 0, {}};
  if (!src) {
    png_destroy_read_struct(&png, &info, nullptr);
    return E_OUTOFMEMORY;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    delete src;
    return D3DXERR_INVALIDDATA;
  }
  png_set_read_fn(png, src, ReadBytes);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (!ImageSizeAllowed(width, height)) png_error(png, "size");
  // Deflate expands at most about 1032 to 1, so a file too small to hold
  // the image's rows even at that ratio is cut short or lies about its
  // size: refuse it before allocating the pixels.
  const uint64_t rowBits = static_cast<uint64_t>(width) * png_get_channels(png, info) * png_get_bit_depth(png, info);
  const uint64_t rawBytes = static_cast<uint64_t>(height) * (1 + (rowBits + 7) / 8);
  if (rawBytes > static_cast<uint64_t>(size) * kMaxDeflateRatio) png_error(png, "too small for its size");

  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "layout");

  if (!AllocateImage(out, width, height)) png_error(png, "memory");
  try {
    src->rows.resize(height);
  } catch (const std::bad_alloc&) {
    png_error(png, "memory");
  }
  for (png_uint_32 y = 0; y < height; ++y)
    src->rows[y] = reinterpret_cast<png_bytep>(&out->pixels[static_cast<size_t>(y) * width]);
  png_read_image(png, src->rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  delete src;
  out->kind = D3DXIFF_PNG;
  out->alpha = alpha;
  out->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  return S_OK;
}

}  // namespace vok::d3dx

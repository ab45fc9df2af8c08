// Texels of a created texture to RGBA, and RGBA to PNG with libpng.
#include "texture_image.h"

#include <png.h>

#include <cstring>

namespace vok2gltf {
namespace {

// Copies a Direct3D texture into tightly packed RGBA and encodes such an image as PNG in memory.
// ReadTextureImage converts texel by texel with Texel, which widens narrow channels with Expand,
// and notes whether any alpha differs from 255. EncodePng uses that flag to choose three or four
// channels and collects libpng's output through AppendBytes.
uint8_t Expand(uint32_t value, int bits) {
  switch (bits) {
    case 1:
      return value ? 255 : 0;
    case 4:
      return static_cast<uint8_t>(value * 17);
    // The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7
    // = 255, and 16 gives 128 | 4 = 132.
    case 5:
      return static_cast<uint8_t>((value << 3) | (value >> 2));
    case 6:
      return static_cast<uint8_t>((value << 2) | (value >> 4));
    default:
      return static_cast<uint8_t>(value);
  }
}

// One texel to R, G, B, A.
bool Texel(D3DFORMAT format, const uint8_t* at, uint8_t rgba[4]) {
  // Starts at zero because the 16-bit formats copy only two bytes, and the unmasked shifts by 15
  // and 12 below rely on the upper half being empty.
  uint32_t v = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      std::memcpy(&v, at, 4);
      rgba[0] = uint8_t(v >> 16), rgba[1] = uint8_t(v >> 8), rgba[2] = uint8_t(v);
      rgba[3] = format == D3DFMT_A8R8G8B8 ? uint8_t(v >> 24) : 255;
      return true;
    case D3DFMT_R5G6B5:
      std::memcpy(&v, at, 2);
      rgba[0] = Expand((v >> 11) & 31, 5), rgba[1] = Expand((v >> 5) & 63, 6), rgba[2] = Expand(v & 31, 5);
      rgba[3] = 255;
      return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      std::memcpy(&v, at, 2);
      rgba[0] = Expand((v >> 10) & 31, 5), rgba[1] = Expand((v >> 5) & 31, 5), rgba[2] = Expand(v & 31, 5);
      rgba[3] = format == D3DFMT_A1R5G5B5 ? Expand(v >> 15, 1) : 255;
      return true;
    case D3DFMT_A4R4G4B4:
      std::memcpy(&v, at, 2);
      rgba[0] = Expand((v >> 8) & 15, 4), rgba[1] = Expand((v >> 4) & 15, 4), rgba[2] = Expand(v & 15, 4);
      rgba[3] = Expand(v >> 12, 4);
      return true;
    default:
      return false;
  }
}

// The 2 fits the 16-bit formats Texel knows; ReadTextureImage turns unknown formats away before
// asking.
int BytesPerTexel(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2; }

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

bool ReadTextureImage(IDirect3DTexture8* texture, TextureImage* out) {
  D3DSURFACE_DESC desc;
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  uint8_t probe[4];
  const uint8_t zero[4] = {0, 0, 0, 0};
  // A trial texel tests the format before the lock, so a refusal has nothing to unlock and the
  // loop can ignore Texel's result.
  if (!Texel(desc.Format, zero, probe)) return false;
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) return false;
  out->width = desc.Width;
  out->height = desc.Height;
  out->rgba.resize(size_t(desc.Width) * desc.Height * 4);
  out->alpha = false;
  const int step = BytesPerTexel(desc.Format);
  for (uint32_t y = 0; y < desc.Height; ++y) {
    // Rows are found by Pitch, which may be larger than the width times the texel size.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    for (uint32_t x = 0; x < desc.Width; ++x) {
      uint8_t* texel = &out->rgba[(size_t(y) * desc.Width + x) * 4];
      Texel(desc.Format, row + size_t(x) * step, texel);
      if (texel[3] != 255) out->alpha = true;
    }
  }
  texture->UnlockRect(0);
  return true;
}

bool EncodePng(const TextureImage& image, std::vector<uint8_t>* out) {
  out->clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const int channels = image.alpha ? 4 : 3;
  std::vector<uint8_t> row(size_t(image.width) * channels);
  // libpng reports an error by jumping back here with a nonzero value. row is constructed before
  // this point, so the jump skips no destructor of it and the return frees it. On failure out may
  // hold part of a PNG.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendBytes, nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, image.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* src = &image.rgba[size_t(y) * image.width * 4];
    // With three channels the alpha byte of each texel is dropped.
    for (uint32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < channels; ++c) row[size_t(x) * channels + c] = src[size_t(x) * 4 + c];
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace vok2gltf

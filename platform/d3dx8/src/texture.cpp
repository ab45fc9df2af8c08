// Textures from image files: the image's own size, its format where the
// device takes it (else A8R8G8B8 with alpha, X8R8G8B8 without), a full chain
// of box-filtered mipmaps, in the pool asked for (managed by default).
//
// DXT files are decoded and their textures made A8R8G8B8 (X8R8G8B8 for a
// DXT1 file without transparent texels): the chain is built from the top
// level, which needs the pixels.
#include <algorithm>
#include <cstring>
#include <new>

#include <vok_log.h>

#include "file_name.h"
#include "image.h"
#include "x_errors.h"

namespace vok::d3dx {
namespace {

// One level of 32-bit pixels.
struct Level {
  uint32_t width, height;
  // Rows run top to bottom without padding, width * height entries, each 0xAARRGGBB.
  std::vector<uint32_t> pixels;
};

// Averages 2x2 blocks (2x1 or 1x2 once a side is down to one texel).
void HalveInto(const Level& src, Level* dst) {
  // Odd sides round down: a width of 5 becomes 2, and source column 4 is not sampled. A side of 1
  // stays 1.
  dst->width = std::max(1u, src.width / 2);
  dst->height = std::max(1u, src.height / 2);
  dst->pixels.resize(static_cast<size_t>(dst->width) * dst->height);
  // A side of one texel is stepped by 1, since reading a second texel there would run outside the
  // image.
  const uint32_t sx = src.width > 1 ? 2 : 1, sy = src.height > 1 ? 2 : 1;
  for (uint32_t y = 0; y < dst->height; ++y) {
    for (uint32_t x = 0; x < dst->width; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (uint32_t dy = 0; dy < sy; ++dy) {
        for (uint32_t dx = 0; dx < sx; ++dx) {
          const uint32_t p = src.pixels[static_cast<size_t>(y * sy + dy) * src.width + x * sx + dx];
          // Channels are summed apart so that none carries into its neighbour; four texels give at
          // most 1020.
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      const uint32_t n = sx * sy;
      uint32_t out = 0;
      // Adding n / 2 rounds to nearest: channel values 0, 0, 1, 1 sum to 2, and (2 + 2) / 4 gives
      // 1 where plain division gives 0.
      for (int c = 0; c < 4; ++c) out |= ((sum[c] + n / 2) / n) << (8 * c);
      dst->pixels[static_cast<size_t>(y) * dst->width + x] = out;
    }
  }
}

// Point-samples an image to another size (only when a size is asked for).
void Resample(const Level& src, uint32_t width, uint32_t height, Level* dst) {
  dst->width = width;
  dst->height = height;
  dst->pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    // The product is taken in 64 bits so it cannot overflow, and as y < height the result stays
    // below src.height: going from 3 rows to 6, row 5 reads 15 / 6 = 2.
    const uint32_t sy = static_cast<uint32_t>(static_cast<uint64_t>(y) * src.height / height);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t sx = static_cast<uint32_t>(static_cast<uint64_t>(x) * src.width / width);
      dst->pixels[static_cast<size_t>(y) * width + x] = src.pixels[static_cast<size_t>(sy) * src.width + sx];
    }
  }
}

// Doubles as the list of formats Upload can write: 0 means unsupported, and CreateFromImage turns
// such a format down.
UINT PixelBytes(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
  }
}

// Channels are cut to their top bits without rounding or dithering. For example 0x80FF8040 becomes
// 0xFE08 in A1R5G5B5 (alpha 128 just sets the bit) and 0x8F84 in A4R4G4B4, which is the default
// case. A format added to PixelBytes with 2 bytes needs a case here too, or it would be packed as
// A4R4G4B4.
uint16_t Pack16(uint32_t p, D3DFORMAT f) {
  const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  switch (f) {
    case D3DFMT_R5G6B5: return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    case D3DFMT_X1R5G5B5: return static_cast<uint16_t>(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case D3DFMT_A1R5G5B5:
      return static_cast<uint16_t>(((a >= 128) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    default: return static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
  }
}

// Expects `l` to have exactly the size of the texture's level and `format` to be the one the
// texture was created with; CreateFromImage checks the size before each call.
HRESULT Upload(IDirect3DTexture8* texture, UINT level, const Level& l, D3DFORMAT format) {
  D3DLOCKED_RECT locked;
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  auto* base = static_cast<uint8_t*>(locked.pBits);
  for (uint32_t y = 0; y < l.height; ++y) {
    // The pitch is the driver's and may be larger than the row's pixels, so rows are addressed one
    // by one and not copied as one block.
    uint8_t* row = base + static_cast<ptrdiff_t>(y) * locked.Pitch;
    const uint32_t* src = &l.pixels[static_cast<size_t>(y) * l.width];
    if (format == D3DFMT_A8R8G8B8) {
      std::memcpy(row, src, 4 * static_cast<size_t>(l.width));
    } else if (format == D3DFMT_X8R8G8B8) {
      for (uint32_t x = 0; x < l.width; ++x) {
        // The unused byte is written as 255, so the texel is opaque if it is ever read as alpha.
        const uint32_t p = src[x] | 0xFF000000u;
        std::memcpy(row + 4 * x, &p, 4);
      }
    } else {
      for (uint32_t x = 0; x < l.width; ++x) {
        const uint16_t p = Pack16(src[x], format);
        std::memcpy(row + 2 * x, &p, 2);
      }
    }
  }
  return texture->UnlockRect(level);
}

// Consumes the image: its pixels are moved out once the texture exists. `out` is written only on
// success; on failure the texture is released here.
HRESULT CreateFromImage(IDirect3DDevice8* device, Image& image, UINT width, UINT height, UINT mipLevels,
                        DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                        IDirect3DTexture8** out) {
  // Filled before anything below can fail, so the caller learns the image's own size and format
  // even when no texture comes of it. These are not the texture's: scaling and a changed format do
  // not show here.
  if (info) {
    info->Width = image.width;
    info->Height = image.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = image.format;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = image.kind;
  }
  // A key of 0 means no keying. The whole value is compared, alpha included: key 0xFF000000
  // matches opaque black but not 0x80000000. It runs before scaling and mipmapping, while the
  // texels still have their exact colours.
  if (colorKey) {
    // Texels of the key colour become transparent black.
    for (uint32_t& p : image.pixels)
      if (p == colorKey) p = 0;
    image.alpha = true;
  }
  const D3DFORMAT fallback = image.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  D3DFORMAT chosen = format;
  if (chosen == D3DFMT_UNKNOWN) {
    // A format without a pixel size here, such as a DXT one, cannot be uploaded and gives way to
    // the 32-bit fallback.
    chosen = PixelBytes(image.format) ? image.format : fallback;
    // Keyed texels need an alpha channel to show as transparent, so an R5G6B5 image with a key
    // becomes A8R8G8B8. A format the caller named is left as it is.
    if (colorKey && chosen != D3DFMT_A8R8G8B8 && chosen != D3DFMT_A1R5G5B5 && chosen != D3DFMT_A4R4G4B4)
      chosen = D3DFMT_A8R8G8B8;
  }
  if (!PixelBytes(chosen)) return D3DERR_INVALIDCALL;
  if (width == D3DX_DEFAULT || width == 0) width = image.width;
  if (height == D3DX_DEFAULT || height == 0) height = image.height;
  if (!ImageSizeAllowed(width, height)) return D3DERR_INVALIDCALL;
  // Direct3D takes 0 levels as a request for the full chain down to 1x1.
  if (mipLevels == D3DX_DEFAULT) mipLevels = 0;

  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = device->CreateTexture(width, height, mipLevels, usage, chosen, pool, &texture);
  // Only a format derived from the image is retried; when the caller named one, the device's error
  // is returned.
  if (FAILED(hr) && format == D3DFMT_UNKNOWN && chosen != fallback) {
    chosen = fallback;
    hr = device->CreateTexture(width, height, mipLevels, usage, chosen, pool, &texture);
  }
  if (FAILED(hr)) return hr;
  if (!texture) return E_FAIL;

  // The texture is held by a bare pointer, so an allocation failure is caught here and turned into
  // a status that leads to the Release below.
  try {
    Level current{image.width, image.height, std::move(image.pixels)};
    if (width != current.width || height != current.height) {
      Level scaled;
      Resample(current, width, height, &scaled);
      current = std::move(scaled);
    }
    // Read back from the texture, because a request for 0 levels leaves the count to the runtime.
    const DWORD levels = texture->GetLevelCount();
    for (DWORD level = 0; level < levels && SUCCEEDED(hr); ++level) {
      D3DSURFACE_DESC desc;
      hr = texture->GetLevelDesc(level, &desc);
      if (FAILED(hr)) break;
      // Each level is made from the one before, so levels must be visited in order: 8x2 gives 4x1,
      // then 2x1, then 1x1.
      if (level > 0) {
        Level next;
        HalveInto(current, &next);
        current = std::move(next);
      }
      // Upload writes as many rows and texels as `current` has, so a differing level size must
      // stop here before it writes outside the locked level.
      if (desc.Width != current.width || desc.Height != current.height) {
        hr = E_FAIL;
        break;
      }
      hr = Upload(texture, level, current, chosen);
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    texture->Release();
    return hr;
  }
  *out = texture;
  return S_OK;
}

// Shared by the file and memory entry points. The catch-all keeps C++ exceptions from reaching
// callers of the C interface, and reports each of them as out of memory.
HRESULT FromMemory(IDirect3DDevice8* device, const uint8_t* data, size_t size, UINT width, UINT height,
                   UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
                   D3DXIMAGE_INFO* info, IDirect3DTexture8** texture) {
  try {
    Image image;
    HRESULT hr = DecodeImage(data, size, &image);
    if (FAILED(hr)) return hr;
    return CreateFromImage(device, image, width, height, mipLevels, usage, format, pool, colorKey, info, texture);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace
}  // namespace vok::d3dx

extern "C" {

// The filter arguments and the palette are unnamed and ignored: scaling is point-sampled and
// mipmaps are box-filtered whatever is passed.
HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD,
                                            DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            LPDIRECT3DTEXTURE8* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // The output is already null by now, so every failure from here on leaves the caller with a null
  // texture.
  if (!device || !srcFile) return D3DERR_INVALIDCALL;
  vok::d3dx::FileBytes file;
  HRESULT hr;
  try {
    hr = vok::d3dx::ReadWindowsFile(srcFile, D3DXERR_INVALIDDATA, &file);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr))
    VokLog("d3dx", "texture \"%s\": failed: the file cannot be read (the file channel says why)", srcFile);
  if (FAILED(hr)) return hr;
  // Collected even when the caller wants no info, as the log line prints the size. A width still 0
  // means the image was not decoded, and then the caller's struct is left untouched.
  D3DXIMAGE_INFO seen{};
  hr = vok::d3dx::FromMemory(device, file.data(), file.size(), width, height, mipLevels, usage, format, pool,
                             colorKey, &seen, texture);
  if (srcInfo && seen.Width != 0) *srcInfo = seen;
  VokLog("d3dx", "texture \"%s\": %s: %ux%u, %s (0x%08x)", srcFile, SUCCEEDED(hr) ? "loaded" : "failed", seen.Width,
         seen.Height, vok::d3dx::DescribeStatus(hr), static_cast<unsigned>(hr));
  return hr;
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 device, LPCSTR srcFile, LPDIRECT3DTEXTURE8* texture) {
  // The image's own size, a full mipmap chain, a format taken from the image, the managed pool and
  // no colour key.
  return D3DXCreateTextureFromFileExA(device, srcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE8 device, LPCVOID srcData, UINT srcDataSize,
                                                 LPDIRECT3DTEXTURE8* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !srcData) return D3DERR_INVALIDCALL;
  // Same defaults as loading from a file by name, but without a log line.
  return vok::d3dx::FromMemory(device, static_cast<const uint8_t*>(srcData), srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, nullptr, texture);
}

}  // extern "C"

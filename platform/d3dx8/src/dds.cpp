// DirectDraw surface files: uncompressed 16-, 24- and 32-bit RGB(A) with bit
// masks, and DXT1, DXT3 and DXT5 (DXT2 and DXT4 read as 3 and 5). Only the
// top level is read; the texture's chain is made from it.
#include <cstring>

#include "image.h"

namespace vok::d3dx {
namespace {

// Turns a DDS file in memory into A8R8G8B8 pixels. DecodeDds checks the 128-byte header and the
// size limits, then takes one of two paths: compressed files go block by block through ColorBlock
// and the alpha step of their kind, the others pixel by pixel through one Channel per mask. On
// both paths the input length is checked before the pixel array is allocated, and no later read is
// checked again.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint32_t kAlphaPixels = 0x1, kFourCC = 0x4, kRgb = 0x40;
constexpr uint32_t kCaps2Cubemap = 0x200, kCaps2Volume = 0x200000;

uint32_t FourCC(const char* s) { return s[0] | (s[1] << 8) | (s[2] << 16) | (uint32_t(s[3]) << 24); }

uint32_t Expand565(uint16_t c) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // The top bits are repeated in the low ones so that the full range is reached: red 31 gives 248
  // | 7 = 255, and 16 gives 128 | 4 = 132.
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Weighted mean of two colours, byte by byte and rounded down; wa + wb must equal div to keep each
// result within 8 bits. Alpha is not mixed but set to opaque.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * wa + cb * wb) / div) << shift;
  }
  return out;
}

// The 16 colours of one block; `fourColors` forces the four-colour mode.
void ColorBlock(const uint8_t* b, bool fourColors, uint32_t out[16]) {
  const uint16_t c0 = U16(b), c1 = U16(b + 2);
  uint32_t pal[4];
  pal[0] = Expand565(c0);
  pal[1] = Expand565(c1);
  // The order of the two stored colours selects the mode: c0 > c1 gives two blends at thirds,
  // otherwise one midpoint and transparent black. The raw 16-bit values are compared, before
  // expansion.
  if (fourColors || c0 > c1) {
    pal[2] = Mix(pal[0], pal[1], 2, 1, 3);
    pal[3] = Mix(pal[0], pal[1], 1, 2, 3);
  } else {
    pal[2] = Mix(pal[0], pal[1], 1, 1, 2);
    pal[3] = 0;  // transparent black
  }
  const uint32_t bits = U32(b + 4);
  // Two bits per pixel, lowest first, in row order: pixel 5 (second row, second column) uses bits
  // 10 and 11.
  for (int i = 0; i < 16; ++i) out[i] = pal[(bits >> (2 * i)) & 3];
}

// Replaces only the alpha byte of each pixel, so ColorBlock must have filled out beforehand.
void Dxt5Alpha(const uint8_t* b, uint32_t out[16]) {
  const uint32_t a0 = b[0], a1 = b[1];
  uint32_t pal[8] = {a0, a1};
  if (a0 > a1) {
    // Six steps between the ends, rounded down: for a0 = 255 and a1 = 0, entry 2 is 6 * 255 / 7 =
    // 218 and entry 7 is 255 / 7 = 36.
    for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i < 5; ++i) pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
  uint64_t bits = 0;
  // The sixteen 3-bit indices fill 48 bits, more than a 32-bit word holds, and some of them
  // straddle two bytes.
  for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (pal[(bits >> (3 * i)) & 7] << 24);
}

// Extracts one colour channel by its mask and scales it to 0..255. The mask is expected to be one
// unbroken run of bits, since max is the mask moved down to bit 0.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint32_t Get(uint32_t px) const {
    // Adding max / 2 rounds to nearest: for mask 0xF800, value 16 gives (4080 + 15) / 31 = 132.
    // The product is 64-bit because a wide mask times 255 overflows 32 bits. An empty mask yields
    // 0 and so avoids dividing by zero.
    return mask ? static_cast<uint32_t>((uint64_t((px & mask) >> shift) * 255 + max / 2) / max) : 0;
  }
};

D3DFORMAT FormatOfMasks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F && !a) return D3DFMT_R5G6B5;
  if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) return a == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
  if (bits == 16 && r == 0x0F00 && g == 0x00F0 && b == 0x000F && a == 0xF000) return D3DFMT_A4R4G4B4;
  return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

}  // namespace

HRESULT DecodeDds(const uint8_t* data, size_t size, Image* out) {
  if (size < 128 || std::memcmp(data, "DDS ", 4) != 0 || U32(data + 4) != 124) return D3DXERR_INVALIDDATA;
  const uint32_t height = U32(data + 12), width = U32(data + 16);
  const uint8_t* pf = data + 76;
  const uint32_t pfFlags = U32(pf + 4), fourCC = U32(pf + 8), bits = U32(pf + 12);
  const uint32_t caps2 = U32(data + 112);
  if (caps2 & (kCaps2Cubemap | kCaps2Volume)) return D3DXERR_INVALIDDATA;
  // This also rules out a zero width, which the length checks below divide by.
  if (!ImageSizeAllowed(width, height)) return D3DXERR_INVALIDDATA;
  const uint8_t* src = data + 128;
  const size_t available = size - 128;
  out->kind = D3DXIFF_DDS;

  if (pfFlags & kFourCC) {
    int kind;
    if (fourCC == FourCC("DXT1")) kind = 1;
    else if (fourCC == FourCC("DXT2") || fourCC == FourCC("DXT3")) kind = 3;
    else if (fourCC == FourCC("DXT4") || fourCC == FourCC("DXT5")) kind = 5;
    else return D3DXERR_INVALIDDATA;
    // Sizes round up to whole blocks: a width of 5 takes 2 blocks.
    const size_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const size_t blockBytes = kind == 1 ? 8 : 16;
    // Dividing the available bytes, rather than multiplying the dimensions, keeps the check free
    // of overflow.
    if (available / blockBytes / bw < bh) return D3DXERR_INVALIDDATA;
    if (!AllocateImage(out, width, height)) return E_OUTOFMEMORY;
    for (size_t by = 0; by < bh; ++by) {
      for (size_t bx = 0; bx < bw; ++bx) {
        const uint8_t* b = src + (by * bw + bx) * blockBytes;
        uint32_t px[16];
        if (kind == 1) {
          ColorBlock(b, false, px);
        } else {
          ColorBlock(b + 8, true, px);
          if (kind == 3) {
            for (int i = 0; i < 16; ++i) {
              // Four bits of alpha per pixel, even pixels in the low half of the byte; times 17
              // maps 15 to 255.
              const uint32_t a4 = (b[i / 2] >> (4 * (i & 1))) & 0xF;
              px[i] = (px[i] & 0x00FFFFFFu) | ((a4 * 17) << 24);
            }
          } else {
            Dxt5Alpha(b, px);
          }
        }
        for (int i = 0; i < 16; ++i) {
          const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
          // Blocks at the right and bottom edges can reach past the image, so their surplus pixels
          // are dropped.
          if (x < width && y < height) out->pixels[y * width + x] = px[i];
        }
      }
    }
    // DXT1 counts as having alpha when a block uses its transparent colour.
    bool transparent = kind != 1;
    for (size_t i = 0; i < out->pixels.size() && !transparent; ++i) transparent = (out->pixels[i] >> 24) != 0xFF;
    out->alpha = transparent;
    out->format = kind == 1 ? D3DFMT_DXT1 : (kind == 3 ? D3DFMT_DXT3 : D3DFMT_DXT5);
    return S_OK;
  }

  if (!(pfFlags & kRgb) || (bits != 16 && bits != 24 && bits != 32)) return D3DXERR_INVALIDDATA;
  const uint32_t rMask = U32(pf + 16), gMask = U32(pf + 20), bMask = U32(pf + 24);
  // Without the flag the alpha mask is ignored, and every pixel becomes opaque below.
  const uint32_t aMask = (pfFlags & kAlphaPixels) ? U32(pf + 28) : 0;
  const size_t bytesPerPixel = bits / 8;
  const size_t rowBytes = bytesPerPixel * width;
  if (available / rowBytes < height) return D3DXERR_INVALIDDATA;
  if (!AllocateImage(out, width, height)) return E_OUTOFMEMORY;
  const Channel r(rMask), g(gMask), b(bMask), a(aMask);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = src + y * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * bytesPerPixel;
      uint32_t px = p[0] | (p[1] << 8);
      if (bits >= 24) px |= p[2] << 16;
      if (bits == 32) px |= uint32_t(p[3]) << 24;
      const uint32_t av = aMask ? a.Get(px) : 255;
      out->pixels[static_cast<size_t>(y) * width + x] = (av << 24) | (r.Get(px) << 16) | (g.Get(px) << 8) | b.Get(px);
    }
  }
  out->alpha = aMask != 0;
  out->format = FormatOfMasks(bits, rMask, gMask, bMask, aMask);
  return S_OK;
}

}  // namespace vok::d3dx

// Windows bitmaps: 1, 4 and 8 bits with a palette (8 and 4 also RLE), 16, 24
// and 32 bits, with or without bit masks, bottom-up or top-down.
#include <cstring>

#include "image.h"

namespace vok::d3dx {
namespace {

// Decodes a bitmap held in memory into 32-bit pixels stored top row first. Decoding validates the
// headers, settles the channel masks or the palette, allocates the image and then takes one of two
// paths: run-length data is replayed through a moving cursor, while other data is read in rows of
// fixed length. Both paths place rows through the same helper, which handles the file's row order.
// Multi-byte fields are assembled from single bytes, so neither alignment nor the machine's byte
// order matters.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Scales the bits of `value` under `mask` to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    // An empty mask has no lowest set bit for the loop below to find, so it leaves early and Get
    // returns 0 for the channel.
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    // The largest value the channel can hold. Mask 0x7C00 gives shift 10 and max 31.
    max = m >> shift;
  }
  uint32_t Get(uint32_t px) const {
    if (!mask) return 0;
    // Adding max / 2 rounds to nearest: a 5-bit value of 16 becomes (4080 + 15) / 31 = 132. The
    // 64-bit product leaves room for masks up to 32 bits wide.
    return static_cast<uint32_t>((uint64_t((px & mask) >> shift) * 255 + max / 2) / max);
  }
};

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

}  // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, Image* out) {
  // The file header takes 14 bytes and the smallest info header 12, so the fixed reads below stay
  // inside the data.
  if (size < 14 + 12) return D3DXERR_INVALIDDATA;
  const uint32_t dataOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if (headerSize < 12 || headerSize > size - 14) return D3DXERR_INVALIDDATA;
  const uint8_t* h = data + 14;
  int64_t width, height;
  uint32_t bpp, compression = kRgb, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  // The 12-byte header has 16-bit dimensions, no compression field and palette entries of 3 bytes
  // instead of 4.
  if (headerSize == 12) {
    width = U16(h + 4);
    height = static_cast<int16_t>(U16(h + 6));
    bpp = U16(h + 10);
    paletteEntrySize = 3;
  } else {
    if (headerSize < 40) return D3DXERR_INVALIDDATA;
    width = static_cast<int32_t>(U32(h + 4));
    height = static_cast<int32_t>(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    colorsUsed = U32(h + 32);
  }
  // A negative height marks rows stored from the top down. The 64-bit type lets even the lowest
  // 32-bit value be negated.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || !ImageSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return D3DXERR_INVALIDDATA;

  // Bit masks: in the header from version 2 on, else right behind it.
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t afterHeader = 14 + headerSize;
  if (compression == kBitfields || compression == kAlphaBitfields) {
    if (bpp != 16 && bpp != 32) return D3DXERR_INVALIDDATA;
    const int count = compression == kAlphaBitfields ? 4 : 3;
    if (headerSize >= 52) {
      // The bound stops at the end of the header, so a 52-byte header yields three masks and one
      // of 56 bytes or more also yields alpha.
      for (int i = 0; i < 4 && 40 + 4 * i + 4 <= static_cast<int>(headerSize); ++i) masks[i] = U32(h + 40 + 4 * i);
      if (compression == kBitfields && headerSize < 56) masks[3] = 0;
    } else {
      if (size - afterHeader < static_cast<size_t>(4 * count)) return D3DXERR_INVALIDDATA;
      for (int i = 0; i < count; ++i) masks[i] = U32(data + afterHeader + 4 * i);
      afterHeader += 4 * count;
    }
  } else if (compression == kRgb) {
    if (bpp == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
    if (bpp == 24 || bpp == 32) { masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; }
  } else if (!((compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4))) {
    return D3DXERR_INVALIDDATA;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return D3DXERR_INVALIDDATA;
  if ((compression == kRle8 || compression == kRle4) && topDown) return D3DXERR_INVALIDDATA;

  uint32_t palette[256] = {};
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    // Zero means a full palette, and a count too large for the bit depth is cut to the maximum,
    // which also keeps the loop inside the 256 entries.
    const uint32_t n = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
    if (afterHeader > size || (size - afterHeader) / paletteEntrySize < n) return D3DXERR_INVALIDDATA;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = data + afterHeader + i * paletteEntrySize;
      // Entries are stored blue, green, red. Alpha is set to opaque here, and a fourth byte is
      // ignored.
      palette[i] = 0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0];
    }
  }
  if (dataOffset >= size) return D3DXERR_INVALIDDATA;
  const uint8_t* pixels = data + dataOffset;
  const size_t available = size - dataOffset;
  const uint32_t w = static_cast<uint32_t>(width), ht = static_cast<uint32_t>(height);
  // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits need 30 bytes and occupy 32.
  const size_t rowBytes = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  // Run-length data is exempt because its size cannot be known beforehand; its loop checks each
  // read instead. Dividing avoids a product that might overflow.
  if (compression != kRle8 && compression != kRle4 && available / rowBytes < ht) return D3DXERR_INVALIDDATA;

  if (!AllocateImage(out, w, ht)) return E_OUTOFMEMORY;
  out->kind = D3DXIFF_BMP;
  // Bottom-up files are flipped here: with 4 rows, file row 0 lands in output row 3.
  auto rowOut = [&](uint32_t fileRow) { return &out->pixels[static_cast<size_t>(topDown ? fileRow : ht - 1 - fileRow) * w]; };

  if (compression == kRle8 || compression == kRle4) {
    // Runs and escapes; pixels no run reaches stay index 0.
    for (uint32_t y = 0; y < ht; ++y) {
      uint32_t* row = rowOut(y);
      for (uint32_t x = 0; x < w; ++x) row[x] = palette[0];
    }
    size_t p = 0;
    uint32_t x = 0, y = 0;
    auto put = [&](uint32_t index) {
      // Pixels outside the image are dropped, but x still advances, so an overlong run cannot
      // write into the next row.
      if (x < w && y < ht) rowOut(y)[x] = palette[index & 0xFF];
      ++x;
    };
    for (;;) {
      if (available - p < 2) return D3DXERR_INVALIDDATA;
      const uint8_t count = pixels[p], value = pixels[p + 1];
      p += 2;
      if (count) {
        // In 4-bit data the two halves of the byte alternate, high half first: count 5 with value
        // 0x12 gives 1, 2, 1, 2, 1.
        for (uint32_t i = 0; i < count; ++i)
          put(compression == kRle8 ? value : (i & 1 ? value & 0x0F : value >> 4));
        continue;
      }
      if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (available - p < 2) return D3DXERR_INVALIDDATA;
        // A delta moves the cursor right and onward in file rows, and the skipped pixels keep the
        // background colour.
        x += pixels[p];
        y += pixels[p + 1];
        p += 2;
      } else {
        const size_t bytes = compression == kRle8 ? value : (value + 1u) / 2;
        // Literal runs are padded to an even length: 5 pixels at 4 bits take 3 bytes, and 4 are
        // skipped.
        const size_t padded = (bytes + 1) & ~size_t(1);
        if (available - p < padded) return D3DXERR_INVALIDDATA;
        for (uint32_t i = 0; i < value; ++i) {
          const uint8_t b = pixels[p + (compression == kRle8 ? i : i / 2)];
          put(compression == kRle8 ? b : (i & 1 ? b & 0x0F : b >> 4));
        }
        p += padded;
      }
      // Row ht itself is tolerated, so an end-of-line after the last row can still be followed by
      // the end marker.
      if (y > ht) break;
    }
    out->format = D3DFMT_X8R8G8B8;
    return S_OK;
  }

  const Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  const bool alpha = masks[3] != 0;
  for (uint32_t y = 0; y < ht; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * rowBytes;
    uint32_t* dst = rowOut(y);
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t px;
      switch (bpp) {
        // The leftmost pixel is in the highest bit. The palette cases use continue because their
        // colours are already complete and need no channel scaling.
        case 1: dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1]; continue;
        case 4: dst[x] = palette[(src[x / 2] >> (x & 1 ? 0 : 4)) & 0xF]; continue;
        case 8: dst[x] = palette[src[x]]; continue;
        case 16: px = U16(src + 2 * x); break;
        case 24: px = src[3 * x] | (src[3 * x + 1] << 8) | (src[3 * x + 2] << 16); break;
        default: px = U32(src + 4 * x); break;
      }
      // Without an alpha mask each pixel is made opaque, and the format chosen below reports that
      // alpha carries no information.
      const uint32_t av = alpha ? a.Get(px) : 255;
      dst[x] = (av << 24) | (r.Get(px) << 16) | (g.Get(px) << 8) | b.Get(px);
    }
  }
  out->alpha = alpha;
  out->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  return S_OK;
}

}  // namespace vok::d3dx

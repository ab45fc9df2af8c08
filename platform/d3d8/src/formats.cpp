// Sizes of the stored formats and their conversion to A8R8G8B8 for sampling.
#include "formats.h"

#include <algorithm>

namespace vokd3d8 {

// Describes how each storable format is laid out and unpacks images into 32-bit ARGB.
// DescribeFormat is the table behind IsDxt, RowPitch and RowCount, so a new format starts there
// and needs decoding below as well. DecodeToArgb sends block formats to DecodeDxt, which gets its
// palette from BlockColours, and converts the others pixel by pixel. Nothing here allocates or
// checks buffer sizes: the caller provides room for width * height output pixels.
FormatInfo DescribeFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return {true, false, 4};
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      return {true, false, 2};
    case D3DFMT_DXT1:
      return {true, true, 8};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return {true, true, 16};
    default:
      return {false, false, 0};
  }
}

bool IsDxt(D3DFORMAT format) { return DescribeFormat(format).block; }

UINT RowPitch(D3DFORMAT format, UINT width) {
  const FormatInfo info = DescribeFormat(format);
  // Partial blocks are stored whole: a DXT1 row 5 pixels wide takes (5 + 3) / 4 = 2 blocks, or 16
  // bytes. A width of 0 still counts as one block.
  if (info.block) return std::max(1u, (width + 3) / 4) * info.bytes;
  return width * info.bytes;
}

UINT RowCount(D3DFORMAT format, UINT height) {
  if (IsDxt(format)) return std::max(1u, (height + 3) / 4);
  return height;
}

namespace {

// For example, the 5-bit value 16 becomes 128 | 4 = 132. With fewer than 4 bits a single copy
// would leave gaps.
inline uint32_t Expand(uint32_t value, int bits) {
  // Replicates the high bits into the low ones so that full scale maps to 255.
  const uint32_t v = value << (8 - bits);
  return v | (v >> bits);
}

inline uint32_t From565(uint16_t c) {
  return 0xFF000000u | (Expand((c >> 11) & 31, 5) << 16) | (Expand((c >> 5) & 63, 6) << 8) | Expand(c & 31, 5);
}

// Reading byte by byte gives little-endian order on any host and needs no alignment.
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The four colours of a DXT colour block; fourColour selects the opaque mode.
void BlockColours(const uint8_t* block, bool allowTransparent, uint32_t out[4]) {
  const uint16_t c0 = Load16(block), c1 = Load16(block + 2);
  const uint32_t a = From565(c0), b = From565(c1);
  // Blends two colours per channel, adding div / 2 to round to nearest: 255 and 0 weighted 2:1
  // give (510 + 1) / 3 = 170. The loop stops before alpha, which is forced to 255.
  auto mix = [](uint32_t x, uint32_t y, int wx, int wy, int div) {
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int cx = (x >> shift) & 0xFF, cy = (y >> shift) & 0xFF;
      r |= static_cast<uint32_t>((cx * wx + cy * wy + div / 2) / div) << shift;
    }
    return r | 0xFF000000u;
  };
  out[0] = a;
  out[1] = b;
  // The order of the raw 16-bit endpoints selects the mode. Equal endpoints fall into the
  // three-colour mode when transparency is allowed, which is for DXT1 alone.
  if (c0 > c1 || !allowTransparent) {
    out[2] = mix(a, b, 2, 1, 3);
    out[3] = mix(a, b, 1, 2, 3);
  } else {
    out[2] = mix(a, b, 1, 1, 2);
    out[3] = 0x00000000u;
  }
}

void DecodeDxt(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height, uint32_t* dst) {
  const UINT blocksX = std::max(1u, (width + 3) / 4), blocksY = std::max(1u, (height + 3) / 4);
  const bool dxt1 = format == D3DFMT_DXT1;
  const bool explicitAlpha = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
  for (UINT by = 0; by < blocksY; ++by) {
    for (UINT bx = 0; bx < blocksX; ++bx) {
      const uint8_t* block = src + by * pitch + bx * (dxt1 ? 8 : 16);
      // Outside DXT1 the first 8 bytes of a block hold alpha and the colour part follows.
      const uint8_t* colour = dxt1 ? block : block + 8;
      uint32_t colours[4];
      BlockColours(colour, dxt1, colours);
      uint8_t alphas[16];
      if (dxt1) {
        std::fill(alphas, alphas + 16, 0xFF);
      } else if (explicitAlpha) {
        // Two pixels share a byte, low nibble first: pixel 5 is the high nibble of block[2].
        for (int i = 0; i < 16; ++i) alphas[i] = static_cast<uint8_t>(Expand((block[i / 2] >> ((i & 1) * 4)) & 15, 4));
      } else {
        const int a0 = block[0], a1 = block[1];
        int table[8] = {a0, a1};
        if (a0 > a1) {
          // Six steps between the endpoints, rounded: 200 and 100 give (6 * 200 + 100 + 3) / 7 =
          // 186 for table[2].
          for (int i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
        } else {
          // When a0 <= a1 there are just four steps between, which frees two entries for fully
          // clear and fully opaque.
          for (int i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
          table[6] = 0;
          table[7] = 255;
        }
        uint64_t bits = 0;
        // Gathers 48 bits, three for each of the 16 pixels, lowest first.
        for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) alphas[i] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
      }
      const uint32_t indices = colour[4] | (colour[5] << 8) | (colour[6] << 16) | (static_cast<uint32_t>(colour[7]) << 24);
      for (int py = 0; py < 4; ++py) {
        for (int px = 0; px < 4; ++px) {
          const UINT x = bx * 4 + px, y = by * 4 + py;
          // Edge blocks reach past the image: at width 5 the second block writes only column 4.
          // Without this test they would spill into the next row or past the buffer.
          if (x >= width || y >= height) continue;
          const int i = py * 4 + px;
          uint32_t c = colours[(indices >> (2 * i)) & 3];
          // DXT2 and DXT4 colours are kept as stored, without dividing by alpha.
          if (!dxt1) c = (c & 0x00FFFFFFu) | (static_cast<uint32_t>(alphas[i]) << 24);
          dst[y * width + x] = c;
        }
      }
    }
  }
}

}  // namespace

void DecodeToArgb(D3DFORMAT format, const uint8_t* src, UINT pitch, UINT width, UINT height, uint32_t* dst) {
  if (IsDxt(format)) {
    DecodeDxt(format, src, pitch, width, height, dst);
    return;
  }
  for (UINT y = 0; y < height; ++y) {
    // Widened before multiplying so that large offsets do not wrap at 32 bits.
    const uint8_t* row = src + static_cast<size_t>(y) * pitch;
    uint32_t* out = dst + static_cast<size_t>(y) * width;
    for (UINT x = 0; x < width; ++x) {
      uint32_t c = 0;
      switch (format) {
        case D3DFMT_A8R8G8B8:
          c = row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (static_cast<uint32_t>(row[4 * x + 3]) << 24);
          break;
        case D3DFMT_X8R8G8B8:
          c = 0xFF000000u | row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16);
          break;
        case D3DFMT_R5G6B5:
          c = From565(Load16(row + 2 * x));
          break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
          const uint16_t v = Load16(row + 2 * x);
          // The top bit is ignored for X1R5G5B5; for A1R5G5B5 it selects alpha 255 or 0.
          const uint32_t a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF : 0;
          c = (a << 24) | (Expand((v >> 10) & 31, 5) << 16) | (Expand((v >> 5) & 31, 5) << 8) | Expand(v & 31, 5);
          break;
        }
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: {
          const uint16_t v = Load16(row + 2 * x);
          const uint32_t a = format == D3DFMT_X4R4G4B4 ? 0xFF : Expand((v >> 12) & 15, 4);
          c = (a << 24) | (Expand((v >> 8) & 15, 4) << 16) | (Expand((v >> 4) & 15, 4) << 8) | Expand(v & 15, 4);
          break;
        }
        default:
          // An unsupported format leaves c at 0, so its pixels come out transparent black.
          break;
      }
      out[x] = c;
    }
  }
}

}  // namespace vokd3d8

// D3DXCreateTextureFromFileA: each image kind and form, the image's size and
// format, the mipmap chain, and images that do not load.
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>

#include "fixtures.h"
#include "image.h"
#include "image_writers.h"

namespace vok::d3dx::test {
namespace {

// Feeds generated image files to the texture loader and checks the size, format and pixels that
// reach an in-memory device. Most tests go through Texture, which writes the bytes to a scratch
// file, loads it and reads levels back as 32-bit pixels. The BMP and PNG forms are parameterized
// cases with one shared test body each. GoodImages supplies valid files for the tests that cut or
// change bytes, and the last two tests call DecodeImage directly, without a device.
constexpr uint32_t R = 0xFFFF0000, C = 0xFF00FFFF;
// 3 x 2, rows top to bottom.
const std::vector<uint32_t> kPixels = {R, C, R, C, C, R};
// The same picture as kPixels, written as positions in kPalette, so paletted and direct-colour
// files can be checked against one result.
const std::vector<uint8_t> kIndices = {0, 1, 0, 1, 1, 0};
const std::vector<uint32_t> kPalette = {R, C};

// Owns one device and the texture of one load. A test may change the device between construction
// and Load, and the destructor checks that nothing stays alive after the texture is released.
struct Texture {
  MemoryDevice* device = CreateMemoryDevice();
  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = E_FAIL;
  ~Texture() {
    if (texture) texture->Release();
    EXPECT_EQ(device->liveResources, 0);
    device->Release();
  }
  void Load(const std::string& bytes, const std::string& name = "image.bin") {
    // The file is deleted when Load returns, so the texture must already hold its pixels.
    ScratchDir dir;
    const std::string path = dir.Write(name, bytes);
    texture = reinterpret_cast<IDirect3DTexture8*>(1);  // must be replaced or cleared
    hr = D3DXCreateTextureFromFileA(device, path.c_str(), &texture);
  }
  D3DSURFACE_DESC Desc(UINT level = 0) {
    D3DSURFACE_DESC d{};
    EXPECT_EQ(texture->GetLevelDesc(level, &d), S_OK);
    return d;
  }
  // Level pixels as A8R8G8B8 (32-bit formats only).
  std::vector<uint32_t> Pixels(UINT level = 0) {
    const D3DSURFACE_DESC d = Desc(level);
    D3DLOCKED_RECT r;
    EXPECT_EQ(texture->LockRect(level, &r, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<uint32_t> out;
    for (UINT y = 0; y < d.Height; ++y) {
      // Pitch counts bytes and may exceed four times the width, so the row is found on a byte
      // pointer before the cast.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(r.pBits) + y * r.Pitch);
      out.insert(out.end(), row, row + d.Width);
    }
    texture->UnlockRect(level);
    return out;
  }
};

struct BmpCase {
  const char* name;
  BmpForm form;
  D3DFORMAT format;
};
// GoogleTest finds this overload through the namespace of BmpCase and prints the name instead of
// raw bytes.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }


class BmpForms : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpForms, DecodeToTheSamePixels) {
  const BmpCase& c = GetParam();
  // Up to 8 bits per pixel a BMP stores palette indices; deeper forms get an empty palette and
  // index list.
  const bool paletted = c.form.bpp <= 8;
  Texture t;
  t.Load(MakeBmp(c.form, 3, 2, kPixels, paletted ? kPalette : std::vector<uint32_t>{},
                 paletted ? kIndices : std::vector<uint8_t>{}));
  ASSERT_EQ(t.hr, S_OK);
  EXPECT_EQ(t.Desc().Format, c.format);
  EXPECT_EQ(t.Desc().Width, 3u);
  EXPECT_EQ(t.Desc().Height, 2u);
  EXPECT_EQ(t.Desc().Pool, D3DPOOL_MANAGED);
  std::vector<uint32_t> got = t.Pixels();
  // The top byte of X8R8G8B8 has no defined value, so it is set before comparing. The alpha form
  // is compared as it is.
  if (c.format == D3DFMT_X8R8G8B8)
    for (uint32_t& p : got) p |= 0xFF000000u;
  EXPECT_EQ(got, kPixels);
}

// The defaults describe an uncompressed, bottom-up BMP with the 40-byte header. Masks not given
// keep the values BmpForm starts with.
BmpForm Form(int bpp, uint32_t compression = 0, bool topDown = false, uint32_t headerSize = 40,
             std::vector<uint32_t> masks = {}) {
  BmpForm s;
  s.bpp = bpp;
  s.compression = compression;
  s.topDown = topDown;
  s.headerSize = headerSize;
  for (size_t i = 0; i < masks.size(); ++i) s.masks[i] = masks[i];
  return s;
}

// The channels in kPixels are either 0 or 255, so even 5-bit and 6-bit fields return them exactly.
// Plain 32-bit files are expected without alpha; only the form with an alpha mask gives A8R8G8B8.
// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, BmpForms,
    ::testing::Values(BmpCase{"Bits1", Form(1), D3DFMT_X8R8G8B8}, BmpCase{"Bits4", Form(4), D3DFMT_X8R8G8B8},
                      BmpCase{"Bits8", Form(8), D3DFMT_X8R8G8B8}, BmpCase{"Rle8", Form(8, 1), D3DFMT_X8R8G8B8},
                      BmpCase{"Rle4", Form(4, 2), D3DFMT_X8R8G8B8}, BmpCase{"Bits24", Form(24), D3DFMT_X8R8G8B8},
                      BmpCase{"Bits24TopDown", Form(24, 0, true), D3DFMT_X8R8G8B8},
                      BmpCase{"Bits32", Form(32), D3DFMT_X8R8G8B8},
                      BmpCase{"Bits16", Form(16), D3DFMT_X8R8G8B8},
                      BmpCase{"Bits16Masks565", Form(16, 3, false, 40, {0xF800, 0x07E0, 0x001F}), D3DFMT_X8R8G8B8},
                      BmpCase{"Bits32AlphaMaskV4", Form(32, 3, true, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
                              D3DFMT_A8R8G8B8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dds, UncompressedFormatsKeepTheirFormat) {
  // The masks are in the order red, green, blue, alpha.
  const uint32_t argb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  std::string data;
  // The values are appended in the host's byte order, which matches the file's only on a
  // little-endian machine.
  for (uint32_t p : {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFFFFFFFFu}) data.append(reinterpret_cast<const char*>(&p), 4);
  Texture t;
  t.Load(MakeDds(2, 2, 0x41, nullptr, 32, argb, data));
  ASSERT_EQ(t.hr, S_OK);
  EXPECT_EQ(t.Desc().Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(t.Pixels(), (std::vector<uint32_t>{0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFFFFFFFFu}));
  // The chain continues below the 2 x 2 image with a 1 x 1 level.
  EXPECT_EQ(t.texture->GetLevelCount(), 2u);

  const uint32_t m565[4] = {0xF800, 0x07E0, 0x001F, 0};
  std::string d16;
  for (uint16_t p : {uint16_t(0xF800), uint16_t(0x07E0), uint16_t(0x001F), uint16_t(0xFFFF)})
    d16.append(reinterpret_cast<const char*>(&p), 2);
  Texture t16;
  t16.Load(MakeDds(2, 2, 0x40, nullptr, 16, m565, d16));
  ASSERT_EQ(t16.hr, S_OK);
  EXPECT_EQ(t16.Desc().Format, D3DFMT_R5G6B5);
  D3DLOCKED_RECT r;
  t16.texture->LockRect(0, &r, nullptr, 0);
  // Read directly because Pixels() handles only 32-bit formats; the second pixel must still be the
  // original 16-bit value.
  EXPECT_EQ(static_cast<const uint16_t*>(r.pBits)[1], 0x07E0);
  t16.texture->UnlockRect(0);
}

// Packs one 8-byte colour block: two 5-6-5 colours, then sixteen 2-bit indices with texel 0 in the
// lowest bits.
std::string Block(uint16_t c0, uint16_t c1, uint32_t indices) {
  std::string b(reinterpret_cast<const char*>(&c0), 2);
  b.append(reinterpret_cast<const char*>(&c1), 2);
  b.append(reinterpret_cast<const char*>(&indices), 4);
  return b;
}

TEST(Dds, CompressedBlocksDecode) {
  // DXT1, four-colour mode: texel 0 = c0 (red), texel 1 = c1 (blue),
  // texel 2 = 2/3 red + 1/3 blue.
  Texture t1;
  // 0xF800 is greater than 0x001F, which selects the four-colour mode. Read from the low end, the
  // index bits are 00, 01 and 10 for texels 0, 1 and 2.
  t1.Load(MakeDds(4, 4, 0x4, "DXT1", 0, nullptr, Block(0xF800, 0x001F, 0b100100)));
  ASSERT_EQ(t1.hr, S_OK);
  EXPECT_EQ(t1.Desc().Format, D3DFMT_X8R8G8B8);
  auto p = t1.Pixels();
  EXPECT_EQ(p[0] | 0xFF000000u, 0xFFFF0000u);
  EXPECT_EQ(p[1] | 0xFF000000u, 0xFF0000FFu);
  // Red is 2/3 of 255 = 170 = 0xAA and blue is 1/3 = 85 = 0x55.
  EXPECT_EQ(p[2] | 0xFF000000u, 0xFFAA0055u);
  // Three-colour mode with index 3: transparent, so the texture has alpha.
  Texture t1a;
  // Here the first colour is the smaller one, which selects the three-colour mode. The remaining
  // texels have index 0 and so take the first colour, blue.
  t1a.Load(MakeDds(4, 4, 0x4, "DXT1", 0, nullptr, Block(0x001F, 0xF800, 0b11)));
  ASSERT_EQ(t1a.hr, S_OK);
  EXPECT_EQ(t1a.Desc().Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(t1a.Pixels()[0], 0u);
  EXPECT_EQ(t1a.Pixels()[1], 0xFF0000FFu);
  // DXT3: four bits of alpha per texel.
  std::string dxt3("\x0F\0\0\0\0\0\0\0", 8);
  Texture t3;
  // The low four bits of the first byte are texel 0: 15 * 17 = 255. Texel 1 has alpha 0 but must
  // keep its white colour.
  t3.Load(MakeDds(4, 4, 0x4, "DXT3", 0, nullptr, dxt3 + Block(0xFFFF, 0, 0)));
  ASSERT_EQ(t3.hr, S_OK);
  EXPECT_EQ(t3.Pixels()[0], 0xFFFFFFFFu);
  EXPECT_EQ(t3.Pixels()[1], 0x00FFFFFFu);
  // DXT5: alpha 255 and 0 interpolated in eighths; texel 0 uses index 2.
  std::string dxt5("\xFF\x00\x02\0\0\0\0\0", 8);
  Texture t5;
  t5.Load(MakeDds(4, 4, 0x4, "DXT5", 0, nullptr, dxt5 + Block(0, 0, 0)));
  ASSERT_EQ(t5.hr, S_OK);
  // The first alpha is the larger, so index 2 means (6 * 255 + 1 * 0) / 7 = 218. Texel 1 has index
  // 0 and takes the first alpha, 255.
  EXPECT_EQ(t5.Pixels()[0] >> 24, (6u * 255) / 7);
  EXPECT_EQ(t5.Pixels()[1] >> 24, 255u);
}

// A 2 x 1 image. The samples list one entry per channel whatever the bit depth, or one palette
// index per pixel; alpha tells which texture format to expect.
struct PngCase {
  const char* name;
  int colorType, bitDepth;
  std::vector<uint16_t> samples;
  std::vector<uint32_t> expected;
  bool alpha;
};
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }


class PngForms : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngForms, Decode) {
  const PngCase& c = GetParam();
  Texture t;
  // Only the first palette colour is given a transparency value, so the second must come out
  // opaque.
  if (c.colorType == PNG_COLOR_TYPE_PALETTE)
    t.Load(MakePng(2, 1, c.colorType, c.bitDepth, c.samples, {0xFF0000, 0x00FF00}, {0x80}));
  else
    t.Load(MakePng(2, 1, c.colorType, c.bitDepth, c.samples));
  ASSERT_EQ(t.hr, S_OK);
  EXPECT_EQ(t.Desc().Format, c.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  // The top byte is compared too, even for X8R8G8B8, so images without alpha must have it filled
  // with 0xFF.
  EXPECT_EQ(t.Pixels(), c.expected);
}

// 16-bit samples reduce to 8 bits, such as 0x8000 to 0x80, and grey is repeated in all three
// colour channels. A 1-bit sample of 1 must become 255.
INSTANTIATE_TEST_SUITE_P(
    Forms, PngForms,
    ::testing::Values(
        PngCase{"Rgb8", PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 1, 2, 3}, {0xFFFF0000, 0xFF010203}, false},
        PngCase{"Rgba8", PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 128, 1, 2, 3, 255}, {0x80FF0000, 0xFF010203}, true},
        PngCase{"Rgb16", PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0, 0x8000, 0x0100, 0x0200, 0x0300},
                {0xFFFF0080, 0xFF010203}, false},
        PngCase{"Grey8", PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xC0}, {0xFF404040, 0xFFC0C0C0}, false},
        PngCase{"Grey16", PNG_COLOR_TYPE_GRAY, 16, {0x8080, 0x1010}, {0xFF808080, 0xFF101010}, false},
        PngCase{"Grey1", PNG_COLOR_TYPE_GRAY, 1, {1, 0}, {0xFFFFFFFF, 0xFF000000}, false},
        PngCase{"GreyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x20, 0xC0, 0xFF}, {0x20404040, 0xFFC0C0C0}, true},
        PngCase{"PaletteWithTransparency", PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {0x80FF0000, 0xFF00FF00}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Jpeg, DecodesNearTheSourceWithoutAlpha) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  Texture t;
  t.Load(MakeJpeg(16, 16, rgb));
  ASSERT_EQ(t.hr, S_OK);
  EXPECT_EQ(t.Desc().Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(t.Desc().Width, 16u);
  // Pixel 37 is column 5 of row 2. JPEG is lossy, so each channel may be off by up to 4 even in a
  // single-colour image.
  const uint32_t p = t.Pixels()[37];
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 4);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 4);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 4);
}

TEST(Texture, KeepsTheImageSizeWithAFullBoxFilteredChain) {
  // 4 x 2 top level, then 2 x 1 (2 x 2 averages), then 1 x 1.
  const std::vector<uint32_t> px = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00,
                                    0xFF0000FF, 0xFF000000, 0xFFFF0000, 0xFFFF0000};
  Texture t;
  t.Load(MakeBmp(Form(32), 4, 2, px));
  ASSERT_EQ(t.hr, S_OK);
  ASSERT_EQ(t.texture->GetLevelCount(), 3u);
  EXPECT_EQ(t.Desc(1).Width, 2u);
  EXPECT_EQ(t.Desc(1).Height, 1u);
  // The left square has two blue texels of four: 510 / 4 = 127.5, rounded up to 0x80. In the right
  // square green and red each fill half, which gives 0x808000.
  EXPECT_EQ(t.Pixels(1), (std::vector<uint32_t>{0xFF000080, 0xFF808000}));
  // Averaging the two texels above halves each 0x80 to 0x40.
  EXPECT_EQ(t.Pixels(2), (std::vector<uint32_t>{0xFF404040}));
  // A size that is no power of two stays as it is.
  Texture odd;
  odd.Load(MakeBmp(Form(24), 3, 5, std::vector<uint32_t>(15, R)));
  ASSERT_EQ(odd.hr, S_OK);
  EXPECT_EQ(odd.Desc().Width, 3u);
  EXPECT_EQ(odd.Desc().Height, 5u);
  // Halving rounds down and stops at 1: 3 x 5, then 1 x 2, then 1 x 1.
  EXPECT_EQ(odd.texture->GetLevelCount(), 3u);
}

TEST(Texture, KindComesFromTheBytesNotTheName) {
  Texture t;
  t.Load(MakePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), "really_a_png.bmp");
  EXPECT_EQ(t.hr, S_OK);
  Texture j;
  j.Load(MakeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 128)), "photo.png");
  EXPECT_EQ(j.hr, S_OK);
}

TEST(Texture, FallsBackToA32BitFormatTheDeviceTakes) {
  const uint32_t m565[4] = {0xF800, 0x07E0, 0x001F, 0};
  Texture t;
  // The format has to be removed before Load, which is when the loader must choose another.
  t.device->textureFormats.erase(D3DFMT_R5G6B5);
  // The explicit length keeps the leading zero byte; the two bytes are 0xF800, pure red, in
  // little-endian order.
  t.Load(MakeDds(1, 1, 0x40, nullptr, 16, m565, std::string("\x00\xF8", 2)));
  ASSERT_EQ(t.hr, S_OK);
  EXPECT_EQ(t.Desc().Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(t.Pixels()[0] | 0xFF000000u, 0xFFFF0000u);
}

// Small valid files of each kind, labelled for SCOPED_TRACE. The tests below depend on each one
// loading unchanged.
std::vector<std::pair<const char*, std::string>> GoodImages() {
  std::vector<uint8_t> rgb(16 * 16 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint16_t> samples(4 * 4 * 4, 200);
  const uint32_t argb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  return {
      {"bmp8", MakeBmp(Form(8), 3, 2, {}, kPalette, kIndices)},
      {"bmpRle4", MakeBmp(Form(4, 2), 3, 2, {}, kPalette, kIndices)},
      {"bmp24", MakeBmp(Form(24), 3, 2, kPixels)},
      {"dds32", MakeDds(2, 2, 0x41, nullptr, 32, argb, std::string(16, '\x7f'))},
      {"dxt5", MakeDds(4, 4, 0x4, "DXT5", 0, nullptr, std::string(16, '\x35'))},
      {"png", MakePng(4, 4, PNG_COLOR_TYPE_RGBA, 16, samples)},
      {"jpeg", MakeJpeg(16, 16, rgb)},
  };
}

TEST(Texture, TruncatedCorruptAndAbsurdImagesFailAndLeaveThePointerNull) {
  for (const auto& [name, bytes] : GoodImages()) {
    SCOPED_TRACE(name);
    // The whole file is loaded first, so a failure of the half can only come from the cut.
    Texture whole;
    whole.Load(bytes);
    EXPECT_EQ(whole.hr, S_OK);
    Texture half;
    half.Load(bytes.substr(0, bytes.size() / 2));
    EXPECT_TRUE(FAILED(half.hr));
    EXPECT_EQ(half.texture, nullptr);
  }
  std::string huge = MakeBmp(Form(24), 3, 2, kPixels);
  const uint32_t side = 100000;
  // A BMP's width is at byte 18 and its height at 22, after the 14-byte file header and the 4-byte
  // header size. At three bytes a pixel the claimed image would need about 30 GB, so it must fail
  // without being allocated.
  std::memcpy(&huge[18], &side, 4);
  std::memcpy(&huge[22], &side, 4);
  Texture absurd;
  absurd.Load(huge);
  EXPECT_EQ(absurd.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(absurd.texture, nullptr);
  Texture garbage;
  // Starts with the bytes that open a JPEG, so recognizing the kind is not enough to succeed.
  garbage.Load("\xFF\xD8\xFF this is not really a JPEG at all");
  EXPECT_EQ(garbage.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(garbage.texture, nullptr);
  Texture unknown;
  unknown.Load("GIF89a");
  EXPECT_EQ(unknown.hr, D3DXERR_INVALIDDATA);

  MemoryDevice* device = CreateMemoryDevice();
  // The pointer must also be cleared when the call fails before there is an image to decode, for a
  // missing file and for a null device.
  IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, "no\\such\\file.png", &tex)));
  EXPECT_EQ(tex, nullptr);
  tex = reinterpret_cast<IDirect3DTexture8*>(1);
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "x.png", &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
  device->Release();
}

// A small PNG whose header claims a large image (with a valid header CRC):
// the file cannot hold that many rows even at deflate's best ratio, so it
// is refused from its header, before the pixels are allocated (the fuzzer
// ran out of memory on such files when they were read row by row).
TEST(Texture, PngTooSmallForItsDeclaredSizeFails) {
  std::string png = MakePng(4, 4, PNG_COLOR_TYPE_RGBA, 8, std::vector<uint16_t>(4 * 4 * 4, 9));
  const unsigned char side[4] = {0x00, 0x00, 0x1F, 0x40};  // 8000, big-endian
  // The 8-byte signature and the chunk's length and type take 16 bytes, so the width is at 16 and
  // the height at 20.
  std::memcpy(&png[16], side, 4);
  std::memcpy(&png[20], side, 4);
  // The checksum covers the 4-byte type and the 13 data bytes, 17 from byte 12, and is stored
  // right after them at 29. Left unchanged, it would make the file fail for its checksum instead
  // of its size.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  const unsigned char be[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                               static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  std::memcpy(&png[29], be, 4);
  Image image;
  EXPECT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &image), D3DXERR_INVALIDDATA);
  EXPECT_TRUE(image.pixels.empty());
}

TEST(Texture, EveryPrefixAndByteFlipOfEachKindDecodesOrFailsCleanly) {
  for (const auto& [name, bytes] : GoodImages()) {
    SCOPED_TRACE(name);
    // Steps by one byte through the headers, then by seven to limit the number of decodes.
    for (size_t n = 0; n <= bytes.size(); n += (n < 200 ? 1 : 7)) {
      // Each input gets a heap block of its exact size, so a memory checker can catch a read past
      // the end; a std::string would have a terminator there. Length zero still gets one byte to
      // point to.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
      std::memcpy(copy.get(), bytes.data(), n);
      Image image;
      // The result is ignored because a prefix may or may not decode; returning without a crash is
      // what counts.
      DecodeImage(copy.get(), n, &image);
    }
    for (size_t i = 0; i < bytes.size() && i < 400; ++i) {
      std::string changed = bytes;
      // Flips four bits of one byte while the rest of the file stays intact.
      changed[i] = static_cast<char>(changed[i] ^ 0xA5);
      std::unique_ptr<uint8_t[]> copy(new uint8_t[changed.size()]);
      std::memcpy(copy.get(), changed.data(), changed.size());
      Image image;
      if (SUCCEEDED(DecodeImage(copy.get(), changed.size(), &image))) {
        // A damaged file may still decode, but then the pixel count must match the size it
        // reports, since callers index by it.
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height);
      }
    }
  }
}

}  // namespace
}  // namespace vok::d3dx::test

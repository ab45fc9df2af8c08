// Texels read back from the textures the D3DX stand-in creates, in each
// format the device takes, and the PNG they are embedded as: a table of
// texels whose channels sit at different bits in each format (so that a
// swapped channel, a wrong expansion or an alpha read from an X format
// shows), on a 2 x 2 texture whose rows are padded.
#include <gtest/gtest.h>
#include <memory_device.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "PngImage.h"
#include "texture_image.h"

namespace {

struct Row {
  D3DFORMAT format;
  uint32_t texel;  // as stored, 16 or 32 bits
  uint8_t rgba[4];
};

const Row kRows[] = {
    {D3DFMT_A8R8G8B8, 0x80112233u, {0x11, 0x22, 0x33, 0x80}}, {D3DFMT_X8R8G8B8, 0x00112233u, {0x11, 0x22, 0x33, 0xFF}},
    {D3DFMT_R5G6B5, 0xF800u, {0xFF, 0x00, 0x00, 0xFF}},       {D3DFMT_R5G6B5, 0x07E0u, {0x00, 0xFF, 0x00, 0xFF}},
    {D3DFMT_R5G6B5, 0x0811u, {0x08, 0x00, 0x8C, 0xFF}},       {D3DFMT_X1R5G5B5, 0x7C00u, {0xFF, 0x00, 0x00, 0xFF}},
    {D3DFMT_A1R5G5B5, 0x7C00u, {0xFF, 0x00, 0x00, 0x00}},     {D3DFMT_A1R5G5B5, 0x83E0u, {0x00, 0xFF, 0x00, 0xFF}},
    {D3DFMT_A4R4G4B4, 0x8F21u, {0xFF, 0x22, 0x11, 0x88}},
};

class GltfTextureReadBack : public ::testing::Test {
 protected:
  vok::d3dx::MemoryDevice* device = vok::d3dx::CreateMemoryDevice();
  void TearDown() override { device->Release(); }

  // A 2 x 2 texture: the texel at (0, 0) and (1, 1), the other two zero.
  IDirect3DTexture8* Make(const Row& row) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, row.format, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (!texture) return nullptr;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const int bytes = row.format == D3DFMT_A8R8G8B8 || row.format == D3DFMT_X8R8G8B8 ? 4 : 2;
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    for (int y = 0; y < 2; ++y) std::memset(bits + y * locked.Pitch, 0, 2 * bytes);
    std::memcpy(bits, &row.texel, bytes);
    std::memcpy(bits + locked.Pitch + bytes, &row.texel, bytes);
    texture->UnlockRect(0);
    return texture;
  }
};

TEST_F(GltfTextureReadBack, EveryDeviceFormatBecomesRgba) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(::testing::Message() << "format " << row.format << " texel 0x" << std::hex << row.texel);
    IDirect3DTexture8* texture = Make(row);
    ASSERT_NE(texture, nullptr);
    vok2gltf::TextureImage image;
    ASSERT_TRUE(vok2gltf::ReadTextureImage(texture, &image));
    texture->Release();
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(image.rgba[c], row.rgba[c]) << "channel " << c << " at (0, 0)";
      EXPECT_EQ(image.rgba[12 + c], row.rgba[c]) << "channel " << c << " at (1, 1)";
      EXPECT_EQ(image.rgba[4 + c], c == 3 && (row.format == D3DFMT_X8R8G8B8 || row.format == D3DFMT_R5G6B5 ||
                                              row.format == D3DFMT_X1R5G5B5)
                                       ? 255
                                       : 0)
          << "channel " << c << " at (1, 0)";
    }
    const bool transparent = row.rgba[3] != 255 || row.format == D3DFMT_A8R8G8B8 || row.format == D3DFMT_A1R5G5B5 ||
                             row.format == D3DFMT_A4R4G4B4;
    EXPECT_EQ(image.alpha, transparent);
  }
}

// The PNG holds the same texels: RGBA where some texel is transparent, RGB
// (every texel opaque) otherwise.
TEST(GltfTexturePng, EncodesTheTexelsRowsTopToBottom) {
  for (bool alpha : {false, true}) {
    vok2gltf::TextureImage image;
    image.width = 3;
    image.height = 2;
    image.alpha = alpha;
    for (uint32_t i = 0; i < 6; ++i)
      image.rgba.insert(image.rgba.end(),
                        {uint8_t(i * 40), uint8_t(255 - i), uint8_t(i * 7), uint8_t(alpha ? i * 50 : 255)});
    std::vector<uint8_t> png;
    ASSERT_TRUE(vok2gltf::EncodePng(image, &png));
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[25], alpha ? 6 : 2) << "colour type";
    const auto path = std::filesystem::temp_directory_path() / ("vok2gltf-png-" + std::to_string(getpid()) + ".png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const PngImage back = PngImage::Load(path.string());
    std::filesystem::remove(path);
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    for (int i = 0; i < 6; ++i) {
      const uint8_t* t = &image.rgba[size_t(i) * 4];
      const uint32_t want = uint32_t(t[3]) << 24 | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
      EXPECT_EQ(back.pixels[size_t(i)], want) << "texel " << i;
    }
  }
}

}  // namespace

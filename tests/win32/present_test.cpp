// Presenting into the client image, reading it back, and recording frames.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "recorder.h"

namespace {

using Present = Win32Test;

// Asks twice: with no buffer the call just fills in the size, which then sizes the buffer for the
// copy. A minimized window gives 0 x 0, so the second call must also succeed with an empty buffer.
std::vector<uint32_t> Read(HWND hwnd, int* w, int* h) {
  EXPECT_TRUE(VokPlatform_ReadClient(hwnd, w, h, nullptr, 0));
  std::vector<uint32_t> pixels(static_cast<size_t>(*w) * *h);
  EXPECT_TRUE(VokPlatform_ReadClient(hwnd, w, h, pixels.data(), pixels.size()));
  return pixels;
}

TEST_F(Present, PixelsLandAtTheirPlaceAndAreClippedToTheClientArea) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create(36, 39);  // a 20 x 0 client area
  MoveWindow(hwnd, 0, 0, 16 + 4, 39 + 3, FALSE);  // client 4 x 3
  // A 4 x 4 block with a padded pitch, put one pixel up and to the left.
  uint32_t block[4][6];
  // Each pixel holds its row + 1 in the upper half and its column + 1 in the lower, so block[3][3]
  // is 0x00040004. None is 0, which leaves 0 to mean "never written". Columns 4 and 5 are padding.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) block[y][x] = static_cast<uint32_t>(0x00010000 * (y + 1) + x + 1);
  // Client pixel (x, y) should show block[y + 1][x + 1]. The block covers client columns -1 to 2,
  // so column 3 stays 0; a copy that ran on into the padding would put 0x00020005 there.
  ASSERT_TRUE(VokPlatform_PresentToClient(hwnd, -1, -1, 4, 4, &block[0][0], 6 * 4));
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = Read(hwnd, &w, &h);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 3);
  EXPECT_EQ(pixels[0], block[1][1]);
  EXPECT_EQ(pixels[2], block[1][3]);
  EXPECT_EQ(pixels[3], 0u);  // nothing reached it
  EXPECT_EQ(pixels[2 * 4 + 2], block[3][3]);
  // Far outside, or a huge offset: nothing is written, nothing breaks.
  EXPECT_TRUE(VokPlatform_PresentToClient(hwnd, 0x7FFFFFF0, 0x7FFFFFF0, 4, 4, &block[0][0], 24));
  EXPECT_TRUE(VokPlatform_PresentToClient(hwnd, -0x7FFFFFF0, 0, 4, 4, &block[0][0], 24));
  // A block clipped away entirely still counts as success; false is for arguments that make no
  // sense. Here the pitch is 8 bytes and a row of 4 pixels needs 16.
  EXPECT_FALSE(VokPlatform_PresentToClient(hwnd, 0, 0, 4, 4, &block[0][0], 8));  // pitch shorter than a row
  EXPECT_FALSE(VokPlatform_PresentToClient(hwnd, 0, 0, 4, 4, nullptr, 24));
  EXPECT_FALSE(VokPlatform_PresentToClient(hwnd, 0, 0, -1, 4, &block[0][0], 24));
  uint32_t small[1];
  // The capacity counts pixels: 4 x 3 needs 12, and a buffer that is too small is refused.
  EXPECT_FALSE(VokPlatform_ReadClient(hwnd, &w, &h, small, 1));
  DestroyWindow(hwnd);
  // Once the window is destroyed its handle is refused, even for a plain size query.
  EXPECT_FALSE(VokPlatform_PresentToClient(hwnd, 0, 0, 4, 4, &block[0][0], 24));
  EXPECT_FALSE(VokPlatform_ReadClient(hwnd, &w, &h, nullptr, 0));
}

TEST_F(Present, ClientImageFollowsTheClientSizeKeepingWhatOverlaps) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  // The default 656 x 539 window less its 16 x 39 frame, so this present fills the client area.
  std::vector<uint32_t> white(640 * 500, 0x00FFFFFF);
  ASSERT_TRUE(VokPlatform_PresentToClient(hwnd, 0, 0, 640, 500, white.data(), 640 * 4));
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = Read(hwnd, &w, &h);
  ASSERT_EQ(w, 1920);
  ASSERT_EQ(h, 1057);
  // The last white pixel, (639, 499), keeps its place although the row length grew from 640 to
  // 1920; its diagonal neighbour is new area and reads 0.
  EXPECT_EQ(pixels[499 * 1920 + 639], 0x00FFFFFFu);
  EXPECT_EQ(pixels[500 * 1920 + 640], 0u);
  ShowWindow(hwnd, SW_MINIMIZE);
  Read(hwnd, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Present, CaptureWritesEveryFrameAndTheSheetOneGrid) {
  char templ[] = "/tmp/vok-capture-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  std::filesystem::path dir = templ;
  std::string frames = (dir / "frames").string();
  std::string sheet = (dir / "sheet.png").string();
  // Set before the window exists and before the first present, so that all five presents are
  // recorded.
  ASSERT_EQ(Configure({"--headless", "--capture", frames.c_str(), "--sheet", sheet.c_str()}), 0);
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create();
  std::vector<uint32_t> grey(640 * 500, 0x00808080);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(VokPlatform_PresentToClient(hwnd, 0, 0, 640, 500, grey.data(), 640 * 4));
  // Looked at before VokPlatform_Finish, so each frame must already be on disk by then; the sheet
  // appears only with that call.
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%05d.png", i);
    std::filesystem::path file = std::filesystem::path(frames) / name;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    FILE* f = std::fopen(file.c_str(), "rb");
    unsigned char signature[8] = {};
    ASSERT_EQ(std::fread(signature, 1, 8, f), 8u);
    std::fclose(f);
    // A PNG starts with the byte 0x89, so its letters begin at index 1.
    EXPECT_EQ(signature[1], 'P');
    EXPECT_EQ(signature[2], 'N');
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(frames) / "frame-00005.png"));
  EXPECT_FALSE(std::filesystem::exists(sheet));
  VokPlatform_Finish();
  EXPECT_TRUE(std::filesystem::exists(sheet));
  std::filesystem::remove_all(dir);
}

// A source that presents again copies only its changed rectangle, and only
// while the client image still holds its previous present.
TEST_F(Present, ChangesAloneAreCopiedOnlyOverTheSourcesOwnPreviousPresent) {
  ASSERT_NE(Register(), 0);
  HWND hwnd = Create(16 + 8, 39 + 6);  // client 8 x 6
  // The addresses identify the sources; the values are not what the test relies on.
  const int kSource = 0, kOther = 1;
  std::vector<uint32_t> first(8 * 6, 1u), second(8 * 6, 2u);
  // Right and bottom are exclusive: columns 2 and 3 of rows 1 and 2, 4 pixels in all.
  const RECT changed{2, 1, 4, 3};
  struct Case {
    const char* name;
    // Takes the source's serial by reference so that a case can clear it.
    std::function<void(unsigned long long&)> between;  // after the first present
    bool wholeCopied;                                  // the second present copies everything
  };
  const Case cases[] = {
      {"nothing", [](unsigned long long&) {}, false},
      {"another source presents", [&](unsigned long long&) {
         // The other source has a serial of its own and presents the same pixels, so the image
         // looks unchanged; who presented last is what decides.
         unsigned long long s = 0;
         VokPlatform_PresentChangesToClient(hwnd, 0, 0, 8, 6, first.data(), 32, &kOther, nullptr, &s);
       }, true},
      {"a plain present", [&](unsigned long long&) { VokPlatform_PresentToClient(hwnd, 0, 0, 8, 6, first.data(), 32); },
       true},
      {"a resize back and forth", [&](unsigned long long&) {
         // The size ends as it began, so comparing sizes at the second present would not reveal
         // the change.
         MoveWindow(hwnd, 0, 0, 16 + 9, 39 + 6, FALSE);
         MoveWindow(hwnd, 0, 0, 16 + 8, 39 + 6, FALSE);
       }, true},
      {"the source forgets its serial", [](unsigned long long& s) { s = 0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 0 makes this a first present again, which must replace what the previous case
    // left in the window.
    unsigned long long serial = 0;
    // The first present of a source copies all of it, whatever it says changed.
    ASSERT_TRUE(VokPlatform_PresentChangesToClient(hwnd, 0, 0, 8, 6, first.data(), 32, &kSource, &changed, &serial));
    ASSERT_NE(serial, 0u);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = Read(hwnd, &w, &h);
    ASSERT_EQ(pixels, first);
    c.between(serial);
    ASSERT_TRUE(
        VokPlatform_PresentChangesToClient(hwnd, 0, 0, 8, 6, second.data(), 32, &kSource, &changed, &serial));
    pixels = Read(hwnd, &w, &h);
    int copied = 0;
    for (uint32_t p : pixels) copied += p == 2u;
    // Only the second present writes 2s, so their number is the number of pixels it copied: 48 or
    // 4.
    EXPECT_EQ(copied, c.wholeCopied ? 8 * 6 : 4);
    // Opposite corners of the changed rectangle, (2, 1) and (3, 2), show that the copied pixels
    // also landed in the right place.
    EXPECT_EQ(pixels[1 * 8 + 2], 2u);
    EXPECT_EQ(pixels[2 * 8 + 3], 2u);
  }
}

}  // namespace

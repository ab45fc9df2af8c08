// The comparison itself: what counts as an edge, what goes over the
// tolerance, and what the figures say.
#include <gtest/gtest.h>

#include "image_compare.h"

namespace conformance {
namespace {

Image Flat(int w, int h, uint32_t color) {
  Image image;
  image.width = w;
  image.height = h;
  image.pixels.assign(size_t(w) * size_t(h), color);
  return image;
}

void Set(Image& image, int x, int y, uint32_t color) { image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = color; }

TEST(ImageCompare, FlatAreasWithinAndBeyondTheTolerance) {
  const Image reference = Flat(8, 8, 0x00804020);
  struct Case {
    uint32_t actual;
    int tolerance;
    long over;
    int maxRed;
  } cases[] = {
      {0x00804020, 1, 0, 0},  // identical
      {0x00814121, 1, 0, 1},  // one step in every channel
      {0x00824020, 1, 36, 2},  // two steps in red: every interior pixel
      {0x00824020, 2, 0, 2},
      {0x007D4020, 2, 36, 3},  // three steps down
  };
  for (const Case& c : cases) {
    const CompareResult r = CompareImages(reference, Flat(8, 8, c.actual), {c.tolerance, false, 24});
    ASSERT_TRUE(r.sameSize);
    EXPECT_EQ(r.measured, 36) << "the 6x6 interior of an 8x8 image";
    EXPECT_EQ(r.overTolerance, c.over) << std::hex << c.actual;
    EXPECT_EQ(r.max[0], c.maxRed) << std::hex << c.actual;
  }
}

// A pixel next to a sharp edge in the reference is not measured; with
// edgesCount it is.
TEST(ImageCompare, EdgesOfTheReferenceAreLeftOutUnlessTheyCount) {
  Image reference = Flat(10, 10, 0x00000000);
  for (int y = 0; y < 10; ++y)
    for (int x = 5; x < 10; ++x) Set(reference, x, y, 0x00FFFFFF);
  Image actual = reference;
  for (int y = 0; y < 10; ++y) Set(actual, 5, y, 0x00000000);  // the edge moved by one pixel

  const CompareResult interior = CompareImages(reference, actual, {1, false, 24});
  EXPECT_EQ(interior.overTolerance, 0);
  EXPECT_EQ(interior.measured, 2 * 3 * 8) << "columns 1-3 and 6-8 of rows 1-8";

  const CompareResult all = CompareImages(reference, actual, {1, true, 24});
  EXPECT_EQ(all.measured, 100);
  EXPECT_EQ(all.overTolerance, 10);
  EXPECT_EQ(all.max[1], 255);
  EXPECT_EQ(all.difference.pixels[5], 0x00FF00FFu) << "over-tolerance pixels are marked";
}

// A smooth ramp (a filtered texture) stays measured; its steps are below the
// interior threshold.
TEST(ImageCompare, GradientsAreInterior) {
  Image reference = Flat(16, 4, 0);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 4; ++y) Set(reference, x, y, uint32_t(x * 8) << 16);
  const CompareResult r = CompareImages(reference, reference, {1, false, 24});
  EXPECT_EQ(r.measured, 14 * 2);
  EXPECT_EQ(r.mean[0], 0.0);
}

TEST(ImageCompare, DifferentSizesNeverMatch) {
  const CompareResult r = CompareImages(Flat(4, 4, 0), Flat(4, 5, 0), {});
  EXPECT_FALSE(r.sameSize);
  EXPECT_EQ(r.Summary(), "sizes differ");
}

TEST(ImageCompare, PngRoundTripThroughTheScenesWriterAndLibpng) {
  Image image = Flat(300, 3, 0x00102030);  // one stored block
  Set(image, 299, 2, 0x00FF8001);
  Image big = Flat(200, 120, 0x00010203);  // 72 KB of raw data: more than one stored block
  Set(big, 7, 100, 0x00ABCDEF);
  for (const Image* source : {&image, &big}) {
    ASSERT_TRUE(WritePng(*source, "image_compare_roundtrip.png"));
    Image back;
    ASSERT_TRUE(LoadPng("image_compare_roundtrip.png", back));
    EXPECT_EQ(back.width, source->width);
    EXPECT_EQ(back.height, source->height);
    EXPECT_EQ(back.pixels, source->pixels);
  }
  Image empty;
  EXPECT_FALSE(WritePng(empty, "image_compare_empty.png"));
}

}  // namespace
}  // namespace conformance

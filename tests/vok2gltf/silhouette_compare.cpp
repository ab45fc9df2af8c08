// silhouette_compare A.png B.png MIN_IOU DIFF.png: the character's silhouette
// in each picture is every pixel that is not the black background (any
// channel above a small threshold); prints their intersection over union and
// exits 1 when it is below MIN_IOU, writing a picture of the difference
// (white: both, red: only in A, green: only in B).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PngImage.h"

namespace {

constexpr int kThreshold = 6;  // of 255: above the renderers' black

bool Covered(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > kThreshold || ((pixel >> 8) & 0xFF) > kThreshold || (pixel & 0xFF) > kThreshold;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: silhouette_compare A.png B.png MIN_IOU DIFF.png\n");
    return 2;
  }
  const PngImage a = PngImage::Load(argv[1]), b = PngImage::Load(argv[2]);
  if (a.Empty() || b.Empty()) {
    std::fprintf(stderr, "silhouette_compare: cannot read %s\n", a.Empty() ? argv[1] : argv[2]);
    return 1;
  }
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "silhouette_compare: %dx%d and %dx%d differ in size\n", a.width, a.height, b.width, b.height);
    return 1;
  }
  const double minimum = std::atof(argv[3]);
  long both = 0, either = 0;
  PngImage diff{a.width, a.height, std::vector<uint32_t>(a.pixels.size(), 0xFF000000u)};
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const bool inA = Covered(a.pixels[i]), inB = Covered(b.pixels[i]);
    if (inA && inB) ++both, diff.pixels[i] = 0xFFFFFFFFu;
    if (inA || inB) ++either;
    if (inA && !inB) diff.pixels[i] = 0xFFFF0000u;
    if (inB && !inA) diff.pixels[i] = 0xFF00FF00u;
  }
  const double iou = either ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
  std::printf("silhouettes of %s and %s: %ld pixels in both, %ld in one only, IoU %.4f (at least %.2f)\n", argv[1],
              argv[2], both, either - both, iou, minimum);
  if (iou >= minimum && either > 0) return 0;
  diff.Save(argv[4]);
  std::printf("difference written to %s\n", argv[4]);
  return 1;
}

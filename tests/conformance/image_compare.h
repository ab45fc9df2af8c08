// image_compare.h - compares a scene's image with its reference: a
// per-channel tolerance, measured on the reference's interiors (pixels whose
// neighbours in the reference look alike), so that triangle edges, where two
// rasterisers may round differently, do not count unless the scene says so.
#ifndef VOK_CONFORMANCE_IMAGE_COMPARE_H
#define VOK_CONFORMANCE_IMAGE_COMPARE_H

#include <stdint.h>

#include <string>

#include "scene.h"

namespace conformance {

struct CompareOptions {
  int tolerance = 1;        // per channel
  bool edgesCount = false;  // true: every pixel is measured
  int interiorStep = 24;    // a neighbour further than this in any channel makes an edge
};

struct CompareResult {
  bool sameSize = false;
  long measured = 0;         // pixels measured (the interior)
  long overTolerance = 0;    // measured pixels with a channel beyond the tolerance
  double mean[3] = {0, 0, 0};  // mean absolute difference per channel (R, G, B) over the measured pixels
  int max[3] = {0, 0, 0};      // largest difference per channel over the measured pixels
  Image difference;          // per-channel |a - b| scaled up; over-tolerance pixels in magenta, unmeasured dimmed
  std::string Summary() const;
};

CompareResult CompareImages(const Image& reference, const Image& actual, const CompareOptions& options);

// PNG files through libpng (any PNG the reference run or the scenes write).
bool LoadPng(const std::string& path, Image& image);
bool SavePng(const std::string& path, const Image& image);

}  // namespace conformance

#endif  // VOK_CONFORMANCE_IMAGE_COMPARE_H

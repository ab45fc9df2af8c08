// Clips triangles in homogeneous space against the near and far planes and
// the guard band (so that screen coordinates stay in fixed-point range).
#ifndef VOK_D3D8_CLIPPER_H
#define VOK_D3D8_CLIPPER_H

#include "pipeline.h"

namespace vokd3d8 {

// At most 3 + 6 vertices come out of clipping a triangle against 6 planes.
constexpr int kMaxClippedVertices = 9;

// Clips the triangle (a, b, c) against the planes named in planes; writes the
// convex polygon to out in the same winding and returns its vertex count
// (0 when nothing is left).
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes, float guardBand,
                 ClipVertex out[kMaxClippedVertices]);

}  // namespace vokd3d8

#endif  // VOK_D3D8_CLIPPER_H

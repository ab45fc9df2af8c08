// Euler angles to rotations and back, in the X-then-Y-then-Z order of a key.
#include "Geometry.h"

namespace assetgen {

// Converts between angles in degrees and a rotation matrix: the product rz * (ry * rx) turns a
// column vector about X first, and ToEuler reads the angles back from the entries of that same
// product.
Rotation FromEuler(Euler degrees) {
  const double cx = std::cos(degrees.x * kDegree), sx = std::sin(degrees.x * kDegree);
  const double cy = std::cos(degrees.y * kDegree), sy = std::sin(degrees.y * kDegree);
  const double cz = std::cos(degrees.z * kDegree), sz = std::sin(degrees.z * kDegree);
  Rotation rx, ry, rz;
  rx.m = {{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
  ry.m = {{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
  rz.m = {{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
  return rz * (ry * rx);
}

Euler ToEuler(const Rotation& r) {
  // Entry [2][0] is -sin(y); the clamp keeps a rounding excess over 1 from making asin return NaN.
  const double sy = std::fmax(-1.0, std::fmin(1.0, -r.m[2][0]));
  Euler e;
  e.y = std::asin(sy) / kDegree;
  e.x = std::atan2(r.m[2][1], r.m[2][2]) / kDegree;
  e.z = std::atan2(r.m[1][0], r.m[0][0]) / kDegree;
  return e;
}

Euler Rounded(Euler degrees) { return {std::round(degrees.x), std::round(degrees.y), std::round(degrees.z)}; }

}  // namespace assetgen

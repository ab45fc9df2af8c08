// Handedness and transform conversion.
#include "space.h"

#include <cmath>

namespace vok2gltf {
namespace {

constexpr float kDegToRad = 0.017453292f;

using Quat = std::array<double, 4>;  // x, y, z, w

Quat Multiply(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A turn about one axis by the viewer's angle in radians. The platform's
// rotation matrices, read for column vectors, are the usual right-hand-rule
// turns by that angle.
Quat AxisTurn(int axis, int degrees) {
  const double radians = static_cast<double>(static_cast<float>(degrees) * kDegToRad);
  Quat q{0, 0, 0, std::cos(radians / 2)};
  q[axis] = std::sin(radians / 2);
  return q;
}

}  // namespace

Trs ConvertTransform(const double scale[3], const int rotationDegrees[3], const double translation[3], bool mirror) {
  Trs out;
  for (int i = 0; i < 3; ++i) {
    out.scale[i] = static_cast<float>(scale[i]);
    out.translation[i] = static_cast<float>(translation[i]);
  }
  // Row vectors turn about X first, then Y, then Z: v * Rx * Ry * Rz, which
  // for column vectors is Rz * Ry * Rx.
  Quat q = Multiply(AxisTurn(2, rotationDegrees[2]),
                    Multiply(AxisTurn(1, rotationDegrees[1]), AxisTurn(0, rotationDegrees[0])));
  if (q[3] < 0)
    for (double& c : q) c = -c;
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& c : q) c /= n;
  if (mirror) {
    out.translation[2] = -out.translation[2];
    q[0] = -q[0];
    q[1] = -q[1];
  }
  out.rotation = q;
  return out;
}

bool ReversesWinding(uint8_t cullMode) { return cullMode != 1; }

}  // namespace vok2gltf

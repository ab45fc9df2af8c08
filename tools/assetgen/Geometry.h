// Geometry.h - small vector and rotation helpers for the sample character,
// with rotations in the viewer's convention: a part turns about X, then Y,
// then Z (fixed axes), so as a matrix on column vectors R = Rz * Ry * Rx.
#ifndef ASSETGEN_GEOMETRY_H
#define ASSETGEN_GEOMETRY_H

#include <array>
#include <cmath>

namespace assetgen {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(Vec3 a) {
  const double length = Length(a);
  return length > 0 ? a * (1.0 / length) : a;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// A 3x3 rotation acting on column vectors.
struct Rotation {
  std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  Vec3 operator*(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  Rotation operator*(const Rotation& o) const {
    Rotation r;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    }
    return r;
  }
};

// Euler angles in degrees, applied X first, then Y, then Z.
struct Euler {
  double x = 0, y = 0, z = 0;
};

Rotation FromEuler(Euler degrees);

// The X-then-Y-then-Z angles of a rotation, in degrees.
Euler ToEuler(const Rotation& rotation);

// Each angle rounded to whole degrees, as a key stores it.
Euler Rounded(Euler degrees);

}  // namespace assetgen

#endif  // ASSETGEN_GEOMETRY_H

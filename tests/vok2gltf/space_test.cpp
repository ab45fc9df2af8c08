// A key's scale, rotation (X, then Y, then Z) and translation as one glTF
// TRS: for a table of transforms with non-uniform scales and turns about
// every axis (where a wrong order or a wrong mirror gives a different
// matrix), T * R * S equals the platform's matrix chain, transposed for
// column vectors and, for a left-handed character, seen through z -> -z.
#include <gtest/gtest.h>

#include <d3dx8.h>

#include <cmath>

#include "space.h"

namespace {

struct Case {
  double scale[3];
  int rotation[3];
  double translation[3];
};

const Case kCases[] = {
    {{2, 0.5, 3}, {30, 45, 60}, {1, 2, 3}},
    {{1, 1, 1}, {90, 90, 0}, {0, 0, 0}},
    {{1, 1, 1}, {0, 90, 0}, {10, 0, 0}},
    {{0.25, 4, 1}, {0, 0, -45}, {0, 0, -12}},
    {{1.5, 1, 0.75}, {-170, 5, 200}, {-10, 0, 7.5}},
    {{1, 1, 1}, {-1, 0, 8}, {15.1425, 49.696, -0.7155}},
    {{3, 1, 1}, {0, 0, 0}, {0, 0, 0}},
    {{1, 2, 1}, {360, -360, 720}, {0, 1, 0}},
};

// The chain as the viewer builds it for a key (row vectors, left to right).
D3DXMATRIX PlatformChain(const Case& c) {
  const float k = 0.017453292f;
  D3DXMATRIX m, f;
  D3DXMatrixScaling(&m, float(c.scale[0]), float(c.scale[1]), float(c.scale[2]));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationX(&f, float(c.rotation[0]) * k));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationY(&f, float(c.rotation[1]) * k));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationZ(&f, float(c.rotation[2]) * k));
  D3DXMatrixMultiply(
      &m, &m, D3DXMatrixTranslation(&f, float(c.translation[0]), float(c.translation[1]), float(c.translation[2])));
  return m;
}

// T * R * S for column vectors; element (row r, column c) at [r][c].
std::array<std::array<double, 4>, 4> TrsMatrix(const vok2gltf::Trs& t) {
  const double x = t.rotation[0], y = t.rotation[1], z = t.rotation[2], w = t.rotation[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  std::array<std::array<double, 4>, 4> m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = r[i][j] * t.scale[j];
    m[i][3] = t.translation[i];
  }
  m[3][3] = 1;
  return m;
}

TEST(GltfSpace, KeyTransformsBecomeOneTrsInEitherHandedness) {
  for (const Case& c : kCases) {
    const D3DXMATRIX platform = PlatformChain(c);
    for (bool mirror : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "rotation " << c.rotation[0] << "," << c.rotation[1] << "," << c.rotation[2]
                                        << (mirror ? " mirrored" : ""));
      const vok2gltf::Trs trs = vok2gltf::ConvertTransform(c.scale, c.rotation, c.translation, mirror);
      const double norm =
          std::hypot(std::hypot(trs.rotation[0], trs.rotation[1]), std::hypot(trs.rotation[2], trs.rotation[3]));
      EXPECT_NEAR(norm, 1.0, 1e-9);
      const auto got = TrsMatrix(trs);
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
          // Column-vector element (r, col) is the row-vector element (col, r);
          // the mirror negates the entries that mix z with x or y.
          const double sign = mirror && ((r == 2) != (col == 2)) ? -1.0 : 1.0;
          const double want = sign * platform.m[col][r];
          EXPECT_NEAR(got[r][col], want, 2e-5 * (1 + std::fabs(want))) << "element " << r << "," << col;
        }
    }
  }
}

TEST(GltfSpace, WindingFollowsTheFacesTheViewerShows) {
  struct Row {
    uint8_t cull;
    bool reverse, doubleSided;
  };
  // 1 culls clockwise faces: counter-clockwise ones show, as glTF's fronts.
  // 2, and any mode the viewer leaves at the device's default, cull
  // counter-clockwise faces. 0 culls nothing.
  for (const Row& row :
       {Row{0, true, true}, Row{1, false, false}, Row{2, true, false}, Row{3, true, false}, Row{255, true, false}}) {
    EXPECT_EQ(vok2gltf::ReversesWinding(row.cull), row.reverse) << int(row.cull);
    EXPECT_EQ(vok2gltf::DoubleSided(row.cull), row.doubleSided) << int(row.cull);
  }
}

}  // namespace

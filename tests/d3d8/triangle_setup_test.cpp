// Triangle setup: which triangles are rejected, which pixel centres are
// covered (the top-left rule, checked against a reference written from the
// rule's geometry rather than from the edge functions), that bands drawn in
// turn cover the same, and that the gradients have the bits of the formula
// evaluated one attribute at a time in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "rasterizer.h"

namespace {

using namespace vokd3d8;

ScreenVertex At(float x, float y) {
  ScreenVertex v{};
  v.x = x;
  v.y = y;
  v.z = 0.5f;
  v.q = 1.0f;
  for (float& d : v.diffuse) d = 1.0f;
  return v;
}

// No stage, no depth, no blending: every covered pixel becomes white.
PixelState Plain(int width, int height) {
  PixelState ps{};
  ps.stageCount = 0;
  ps.writeMask = 0xFFFFFFFFu;
  ps.clipX1 = width;
  ps.clipY1 = height;
  SelectSpanKernel(ps);
  ps.kernel = 0;
  return ps;
}

TEST(TriangleSetupTest, RejectsCulledDegenerateOffScreenAndEmptyTriangles) {
  const PixelState ps = Plain(16, 16);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // (1,1) (9,1) (1,9) is clockwise on screen (y grows downwards).
  const struct {
    ScreenVertex a, b, c;
    int cull;
    bool drawn;
    bool early;  // rejected by the inline test before setup
  } cases[] = {
      {At(1, 1), At(9, 1), At(1, 9), D3DCULL_NONE, true, false},
      {At(1, 1), At(9, 1), At(1, 9), D3DCULL_CCW, true, false},
      {At(1, 1), At(9, 1), At(1, 9), D3DCULL_CW, false, true},
      {At(1, 1), At(1, 9), At(9, 1), D3DCULL_NONE, true, false},
      {At(1, 1), At(1, 9), At(9, 1), D3DCULL_CCW, false, true},
      {At(1, 1), At(1, 9), At(9, 1), D3DCULL_CW, true, false},
      {At(1, 1), At(5, 5), At(9, 9), D3DCULL_NONE, false, true},       // collinear
      {At(1, 1), At(1, 1), At(9, 1), D3DCULL_NONE, false, true},       // a repeated vertex
      {At(1, 1), At(1.001f, 1), At(1, 9), D3DCULL_NONE, false, true},  // rounds onto the first vertex
      {At(1.2f, 1.2f), At(1.8f, 1.2f), At(1.2f, 1.8f), D3DCULL_NONE, false, false},  // between pixel centres
      {At(-9, -9), At(-1, -9), At(-9, -1), D3DCULL_NONE, false, false},  // outside the clip rectangle
      {At(40000, 1), At(9, 1), At(1, 9), D3DCULL_NONE, false, true},     // beyond fixed-point range
      {At(1, 1), At(9, nan), At(1, 9), D3DCULL_NONE, false, true},
      {At(1, 1), At(9, 1), At(-32767, 9), D3DCULL_NONE, true, false},    // far out, still in range
  };
  int n = 0;
  for (const auto& c : cases) {
    Triangle t;
    EXPECT_EQ(SetupTriangle(c.a, c.b, c.c, c.a, c.cull, ps, t), c.drawn) << "case " << n;
    SetupVertex s[3];
    ToSetupVertex(c.a, s[0]);
    ToSetupVertex(c.b, s[1]);
    ToSetupVertex(c.c, s[2]);
    EXPECT_EQ(CulledEarly(s[0], s[1], s[2], c.cull), c.early) << "case " << n;
    ++n;
  }
}

// Fixed-point position of a screen coordinate that is a multiple of 1/4.
int64_t Fixed(float v) { return static_cast<int64_t>(std::lround(v * 256.0f)); }

// The rule: a pixel centre is drawn when it lies inside the triangle, or on
// an edge that is a top edge (horizontal, the triangle below it) or a left
// edge (the triangle to its right), for every edge it lies on.
bool Covers(const ScreenVertex* v[3], int px, int py) {
  const int64_t X = int64_t{px} * 256, Y = int64_t{py} * 256;
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex &a = *v[i], &b = *v[(i + 1) % 3], &c = *v[(i + 2) % 3];
    const int64_t ax = Fixed(a.x), ay = Fixed(a.y), bx = Fixed(b.x), by = Fixed(b.y);
    const int64_t cx = Fixed(c.x), cy = Fixed(c.y);
    const auto side = [&](int64_t x, int64_t y) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); };
    const int64_t s = side(X, Y), inner = side(cx, cy);
    if (s != 0) {
      if ((s > 0) != (inner > 0)) return false;
      continue;
    }
    bool topOrLeft;
    if (ay == by) {
      topOrLeft = cy > ay;
    } else {
      // The edge's x at the third vertex's height, against the third vertex's x.
      // x_edge = ax + (bx - ax)(cy - ay)/(by - ay) < cx, without dividing.
      const int64_t num = (bx - ax) * (cy - ay), den = by - ay;
      topOrLeft = den > 0 ? ax * den + num < cx * den : ax * den + num > cx * den;
    }
    if (!topOrLeft) return false;
  }
  return true;
}

TEST(TriangleSetupTest, CoverageFollowsTheTopLeftRuleInAnyBandOrder) {
  constexpr int kSize = 12;
  const PixelState ps = Plain(kSize, kSize);
  std::mt19937 engine(20270103);
  // Quarter pixels: many vertices on pixel centres, many edges through them.
  auto coordinate = [&]() { return static_cast<float>(std::uniform_int_distribution<int>(-4, 4 * kSize + 4)(engine)) / 4.0f; };
  int drawn = 0, onEdges = 0;
  for (int round = 0; round < 3000; ++round) {
    ScreenVertex a = At(coordinate(), coordinate()), b = At(coordinate(), coordinate()),
                 c = At(coordinate(), coordinate());
    if (round % 3 == 0) {
      // Axis-aligned edges: horizontal top and bottom edges, vertical left and right ones.
      b.y = a.y;
      c.x = (round % 2) ? a.x : b.x;
    }
    Triangle t;
    if (!SetupTriangle(a, b, c, a, D3DCULL_NONE, ps, t)) continue;
    t.state = 0;
    ++drawn;
    const ScreenVertex* v[3] = {&a, &b, &c};
    for (int bands : {1, 2, 3}) {
      std::vector<uint32_t> colour(kSize * kSize, 0);
      const RenderTarget rt{colour.data(), kSize, nullptr, 0, kSize, kSize};
      for (int band = 0; band < bands; ++band) RasterizeBand(&t, 1, &ps, rt, band, bands, 1);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const bool expect = Covers(v, x, y);
          ASSERT_EQ(colour[static_cast<size_t>(y) * kSize + x] != 0, expect)
              << "round " << round << " bands " << bands << " pixel " << x << "," << y << " triangle (" << a.x << ","
              << a.y << ") (" << b.x << "," << b.y << ") (" << c.x << "," << c.y << ")";
        }
    }
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        int on = 0;
        for (int i = 0; i < 3; ++i) {
          const ScreenVertex &p = *v[i], &q = *v[(i + 1) % 3];
          on += (Fixed(q.x) - Fixed(p.x)) * (int64_t{y} * 256 - Fixed(p.y)) ==
                (Fixed(q.y) - Fixed(p.y)) * (int64_t{x} * 256 - Fixed(p.x));
        }
        onEdges += on > 0;
      }
  }
  // The cases are not all trivial: most triangles draw, and many pixel
  // centres lie exactly on an edge.
  EXPECT_GT(drawn, 1500);
  EXPECT_GT(onEdges, 3000);
}

// The gradient formula, one attribute at a time in doubles.
void Reference(const ScreenVertex* v[3], const PixelState& ps, int xmin, int ymin, float a[kAttrCount],
               float dx[kAttrCount], float dy[kAttrCount]) {
  double X[3], Y[3];
  float A[3][kAttrCount];
  for (int i = 0; i < 3; ++i) {
    X[i] = static_cast<double>(RoundToFixed(v[i]->x)) / 256;
    Y[i] = static_cast<double>(RoundToFixed(v[i]->y)) / 256;
    const ScreenVertex& s = *v[i];
    const float attr[kAttrCount] = {s.q,
                                    s.z,
                                    s.diffuse[0] * s.q,
                                    s.diffuse[1] * s.q,
                                    s.diffuse[2] * s.q,
                                    s.diffuse[3] * s.q,
                                    s.specular[0] * s.q,
                                    s.specular[1] * s.q,
                                    s.specular[2] * s.q,
                                    s.uv[0] * s.q,
                                    s.uv[1] * s.q};
    std::memcpy(A[i], attr, sizeof attr);
  }
  const double x1 = X[1] - X[0], y1 = Y[1] - Y[0], x2 = X[2] - X[0], y2 = Y[2] - Y[0];
  const double inv = 1.0 / (x1 * y2 - x2 * y1);
  const double rx = xmin - X[0], ry = ymin - Y[0];
  for (int k = 0; k < kAttrCount; ++k) {
    const bool unread = (!ps.specularAdd && k >= kSR && k <= kSB) || (!ps.needTexture && k >= kU);
    const double d1 = static_cast<double>(A[1][k]) - A[0][k], d2 = static_cast<double>(A[2][k]) - A[0][k];
    const double gx = (d1 * y2 - d2 * y1) * inv, gy = (d2 * x1 - d1 * x2) * inv;
    dx[k] = unread ? 0.0f : static_cast<float>(gx);
    dy[k] = unread ? 0.0f : static_cast<float>(gy);
    a[k] = unread ? 0.0f : static_cast<float>(A[0][k] + gx * rx + gy * ry);
  }
}

TEST(TriangleSetupTest, GradientsHaveTheBitsOfTheFormulaInDoubles) {
  std::mt19937 engine(7);
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); };
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    PixelState ps = Plain(640, 480);
    ps.specularAdd = round & 1;
    ps.needTexture = round & 2;
    ScreenVertex s[3];
    for (ScreenVertex& v : s) {
      // Small triangles far from the origin as well as large ones.
      v = At(real(-50, 700), real(-50, 530));
      v.z = real(0, 1);
      v.q = real(0.01f, 4);
      for (float& d : v.diffuse) d = real(-0.5f, 1.5f);
      for (float& d : v.specular) d = real(0, 1);
      v.uv[0] = real(-8, 8);
      v.uv[1] = real(-8, 8);
    }
    if (round % 2) {
      for (int i = 1; i < 3; ++i) {
        s[i].x = s[0].x + real(-3, 3);
        s[i].y = s[0].y + real(-3, 3);
      }
    }
    Triangle t;
    if (!SetupTriangle(s[0], s[1], s[2], s[0], D3DCULL_NONE, ps, t)) continue;
    // Setup turns counter-clockwise triangles round: the reference takes the same order.
    const int64_t area = (RoundToFixed(s[1].x) - int64_t{RoundToFixed(s[0].x)}) *
                             (RoundToFixed(s[2].y) - int64_t{RoundToFixed(s[0].y)}) -
                         (RoundToFixed(s[1].y) - int64_t{RoundToFixed(s[0].y)}) *
                             (RoundToFixed(s[2].x) - int64_t{RoundToFixed(s[0].x)});
    const ScreenVertex* v[3] = {&s[0], area > 0 ? &s[1] : &s[2], area > 0 ? &s[2] : &s[1]};
    float a[kAttrCount], dx[kAttrCount], dy[kAttrCount];
    Reference(v, ps, t.xmin, t.ymin, a, dx, dy);
    ++compared;
    for (int k = 0; k < kAttrCount; ++k) {
      ASSERT_EQ(std::memcmp(&t.a[k], &a[k], 4), 0) << "round " << round << " attribute " << k;
      ASSERT_EQ(std::memcmp(&t.dx[k], &dx[k], 4), 0) << "round " << round << " attribute " << k;
      ASSERT_EQ(std::memcmp(&t.dy[k], &dy[k], 4), 0) << "round " << round << " attribute " << k;
    }
  }
  EXPECT_GT(compared, 3000);
}

}  // namespace

// The span kernels (four pixels with SSE2, eight with AVX2, each that this
// machine runs) against the general span loop: random states that the
// kernels accept, random textures, triangles and buffer contents, drawn every
// way; every colour and depth value must be the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rasterizer.h"

namespace {

using namespace vokd3d8;

// The fixed seed makes every run of a build draw the same cases. All draws share one engine, so
// adding, removing or reordering a call changes every case after it.
struct Random {
  std::mt19937 engine{20261224};
  // Both bounds are included, so Int(0, 4) == 0 holds one time in five; lo must not exceed hi.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
  uint32_t Bits() { return static_cast<uint32_t>(engine()); }
};

// A stage 0 the kernel takes: each of colour and alpha the texture, the
// diffuse colour (or CURRENT, the same at stage 0), or their product.
StageProgram RandomStage(Random& r) {
  const DWORD args[] = {D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT};
  // Fills one operation with its two arguments. A select leaves a random value in the argument it
  // does not use, so the comparison also covers a kernel that would wrongly read it.
  auto pick = [&](int& op, DWORD& a1, DWORD& a2) {
    const int kind = r.Int(0, 2);
    a1 = args[r.Int(0, 2)];
    a2 = args[r.Int(0, 2)];
    if (kind == 0) {
      op = D3DTOP_SELECTARG1;
    } else if (kind == 1) {
      op = D3DTOP_SELECTARG2;
    } else {
      op = D3DTOP_MODULATE;
      // A product overwrites both random arguments: one is the texture and the other the diffuse
      // colour, in either order, never the same source twice.
      a1 = D3DTA_TEXTURE;
      a2 = r.Int(0, 1) ? D3DTA_DIFFUSE : D3DTA_CURRENT;
      if (r.Int(0, 1)) std::swap(a1, a2);
    }
  };
  // Zeroed first, because the disabled alpha branch sets no alpha arguments and RandomState still
  // passes them to ReadsTexture.
  StageProgram p{};
  pick(p.colorOp, p.colorArg1, p.colorArg2);
  if (r.Int(0, 3) == 0) {
    p.alphaOp = D3DTOP_DISABLE;
  } else {
    pick(p.alphaOp, p.alphaArg1, p.alphaArg2);
  }
  return p;
}

// texels owns the memory that state.sampler points into, so a Case must outlive every draw with
// its state or with a copy of that state.
struct Case {
  PixelState state{};
  std::vector<uint32_t> texels;
};

void RandomState(Random& r, int width, int height, Case& c) {
  PixelState& ps = c.state;
  ps.stageCount = r.Int(0, 4) == 0 ? 0 : 1;
  if (ps.stageCount) ps.stages[0] = RandomStage(r);
  // With no stages this is the zeroed stage of a new Case; the stageCount test below keeps it from
  // asking for a texture.
  const StageProgram& p = ps.stages[0];
  ps.needTexture = ps.stageCount && (ReadsTexture(static_cast<DWORD>(p.colorOp), p.colorArg1, p.colorArg2) ||
                                     ReadsTexture(static_cast<DWORD>(p.alphaOp), p.alphaArg1, p.alphaArg2));
  if (ps.needTexture) {
    const bool wrap = r.Int(0, 1);
    // Wrapped sizes are powers of two from 1 to 32, while clamped sizes may be any number from 1
    // to 13.
    const int tw = wrap ? 1 << r.Int(0, 5) : r.Int(1, 13), th = wrap ? 1 << r.Int(0, 5) : r.Int(1, 13);
    c.texels.resize(static_cast<size_t>(tw) * th);
    for (uint32_t& t : c.texels) t = r.Bits();
    Sampler& s = ps.sampler;
    // The pointer is taken after the resize; resizing texels again would leave the sampler
    // pointing at freed memory.
    s.levels[0] = {c.texels.data(), tw, th};
    s.levelCount = 1;
    s.base = 0;
    s.magFilter = s.minFilter = D3DTEXF_POINT;
    s.mipFilter = D3DTEXF_NONE;
    s.addressU = s.addressV = wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    s.needsLod = false;
  }
  for (float& f : ps.factor) f = r.Float(0, 1);
  ps.depthTest = r.Int(0, 2) != 0;
  ps.depthWrite = r.Int(0, 2) != 0;
  // The comparison constants run without gaps from 1 to 8, so the range reaches all of them.
  ps.depthFunc = r.Int(D3DCMP_NEVER, D3DCMP_ALWAYS);
  ps.blend = r.Int(0, 1);
  ps.srcBlend = D3DBLEND_SRCALPHA;
  ps.dstBlend = D3DBLEND_INVSRCALPHA;
  ps.blendOp = D3DBLENDOP_ADD;
  ps.writeMask = 0xFFFFFFFFu;
  ps.clipX0 = r.Int(0, 1) ? 0 : r.Int(0, width / 3);
  ps.clipY0 = r.Int(0, 1) ? 0 : r.Int(0, height / 3);
  // The right edge starts one past the left, so the clip rectangle is never empty. For width 53
  // the left edge is at most 17, and the right then lies between 18 and 53.
  ps.clipX1 = r.Int(0, 1) ? width : r.Int(ps.clipX0 + 1, width);
  ps.clipY1 = r.Int(0, 1) ? height : r.Int(ps.clipY0 + 1, height);
}

ScreenVertex RandomVertex(Random& r, int width, int height) {
  ScreenVertex v{};
  // Positions reach 10 pixels past each side, so triangles cross the target's edges. Depth and
  // diffuse also leave 0 to 1, which makes both paths handle out-of-range values alike.
  v.x = r.Float(-10, static_cast<float>(width) + 10);
  v.y = r.Float(-10, static_cast<float>(height) + 10);
  v.z = r.Float(-0.1f, 1.1f);
  v.q = r.Float(0.2f, 3.0f);
  for (float& d : v.diffuse) d = r.Float(-0.1f, 1.2f);
  v.uv[0] = r.Float(-2, 3);
  v.uv[1] = r.Float(-2, 3);
  return v;
}

TEST(SpanKernelTest, FastKernelsGiveTheGeneralLoopsBits) {
  std::vector<int> widths;
  for (int lanes : {4, 8})
    if (lanes <= WidestSpanKernel()) widths.push_back(lanes);
  ASSERT_FALSE(widths.empty()) << "no span kernel on this machine";
  // An odd width and a wider pitch: groups of four end inside the row and at its end.
  constexpr int kWidth = 53, kHeight = 37, kPitch = 56;
  Random r;
  int fastStates = 0;
  for (int round = 0; round < 600; ++round) {
    // Two states; the triangles come in runs of one or the other, so the
    // kernels start and end runs at any triangle.
    Case c, second;
    RandomState(r, kWidth, kHeight, c);
    RandomState(r, kWidth, kHeight, second);
    SelectSpanKernel(c.state);
    SelectSpanKernel(second.state);
    ASSERT_NE(c.state.kernel, 0) << "round " << round << ": a state the kernel should take";
    ASSERT_NE(second.state.kernel, 0) << "round " << round << ": a state the kernel should take";
    ++fastStates;
    PixelState general[2] = {c.state, second.state};
    general[0].kernel = general[1].kernel = 0;
    uint32_t state = 0;
    std::vector<Triangle> triangles;
    while (triangles.size() < 12) {
      ScreenVertex a = RandomVertex(r, kWidth, kHeight), b = RandomVertex(r, kWidth, kHeight),
                   d = RandomVertex(r, kWidth, kHeight);
      // Two of three are thin: rows of one to a few pixels, which the kernels
      // pack two to a group, some at the target's right edge.
      if (const int kind = r.Int(0, 2); kind > 0) {
        if (kind == 2) a.x = r.Float(kWidth - 7.0f, kWidth + 1.0f);
        for (ScreenVertex* v : {&b, &d}) {
          v->x = a.x + r.Float(-3.5f, 3.5f);
          v->y = a.y + r.Float(-9.0f, 9.0f);
        }
      }
      Triangle t;
      if (r.Int(0, 2) == 0) state ^= 1;
      if (SetupTriangle(a, b, d, a, D3DCULL_NONE, general[state], t)) {
        t.state = state;
        triangles.push_back(t);
      }
    }
    std::vector<uint32_t> colour(static_cast<size_t>(kPitch) * kHeight);
    std::vector<uint16_t> depth(static_cast<size_t>(kWidth) * kHeight);
    for (uint32_t& p : colour) p = r.Bits();
    for (uint16_t& z : depth) z = static_cast<uint16_t>(r.Bits());
    auto draw = [&](const PixelState* ps, std::vector<uint32_t>& col, std::vector<uint16_t>& dep) {
      const RenderTarget rt{col.data(), kPitch, dep.data(), kWidth, kWidth, kHeight};
      RasterizeBand(triangles.data(), triangles.size(), ps, rt, 0, 1, 3);
    };
    std::vector<uint32_t> colourGeneral = colour;
    std::vector<uint16_t> depthGeneral = depth;
    draw(general, colourGeneral, depthGeneral);
    for (int lanes : widths) {
      PixelState fast[2] = {c.state, second.state};
      fast[0].kernelLanes = fast[1].kernelLanes = lanes;
      std::vector<uint32_t> colourFast = colour;
      std::vector<uint16_t> depthFast = depth;
      draw(fast, colourFast, depthFast);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const size_t i = static_cast<size_t>(y) * kPitch + x, j = static_cast<size_t>(y) * kWidth + x;
          ASSERT_EQ(colourFast[i], colourGeneral[i])
              << "round " << round << " kernel " << c.state.kernel << " lanes " << lanes << " at " << x << "," << y;
          ASSERT_EQ(depthFast[j], depthGeneral[j])
              << "round " << round << " kernel " << c.state.kernel << " lanes " << lanes << " at " << x << "," << y;
        }
      // Columns of the pitch beyond the width are never touched.
      for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth; x < kPitch; ++x)
          ASSERT_EQ(colourFast[static_cast<size_t>(y) * kPitch + x], colour[static_cast<size_t>(y) * kPitch + x]);
    }
  }
  EXPECT_EQ(fastStates, 600);
}

// A short row waiting for a partner from a later triangle: the later
// triangle's rows on the same target row must not be drawn before it when
// they share its pixels, nor share a group with it when their windows of
// half a group overlap (each half is written whole). Each case is two
// one-row triangles on row 5, drawn in order with blending and a depth test.
TEST(SpanKernelTest, LaterTrianglesBesideAWaitingRow) {
  struct Row {
    float x0, x1;  // the triangle's left and right ends on row 5
  };
  struct Two {
    const char* what;
    Row first, second;
  };
  const Two cases[] = {
      {"second just left, windows overlapping", {11.6f, 14.4f}, {8.6f, 11.4f}},
      {"second over the first's pixels", {11.6f, 14.4f}, {10.6f, 13.4f}},
      {"second a long row over the first's pixels", {11.6f, 14.4f}, {4.6f, 13.4f}},
      {"second far left: one group for both", {11.6f, 14.4f}, {2.6f, 5.4f}},
      {"second on the first's right, windows overlapping", {11.6f, 13.4f}, {13.6f, 16.4f}},
  };
  constexpr int kWidth = 32, kHeight = 12;
  Random r;
  for (const Two& c : cases) {
    PixelState state{};
    state.stageCount = 0;
    state.depthTest = true;
    state.depthWrite = true;
    state.depthFunc = D3DCMP_LESSEQUAL;
    state.blend = true;
    state.srcBlend = D3DBLEND_SRCALPHA;
    state.dstBlend = D3DBLEND_INVSRCALPHA;
    state.blendOp = D3DBLENDOP_ADD;
    state.writeMask = 0xFFFFFFFFu;
    state.clipX1 = kWidth;
    state.clipY1 = kHeight;
    SelectSpanKernel(state);
    ASSERT_NE(state.kernel, 0);
    // One row of pixel centres, y = 5, with colours and depths that differ
    // from corner to corner, so each triangle has its own steps.
    std::vector<Triangle> triangles;
    for (const Row& row : {c.first, c.second}) {
      ScreenVertex v[3]{};
      const float xs[3] = {row.x0, row.x1, row.x0}, ys[3] = {4.6f, 4.6f, 5.6f};
      for (int i = 0; i < 3; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = r.Float(0.2f, 0.8f);
        v[i].q = r.Float(0.5f, 2.0f);
        for (float& d : v[i].diffuse) d = r.Float(0.1f, 0.9f);
      }
      Triangle t;
      ASSERT_TRUE(SetupTriangle(v[0], v[1], v[2], v[0], D3DCULL_NONE, state, t)) << c.what;
      t.state = 0;
      triangles.push_back(t);
    }
    std::vector<uint32_t> colour(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint16_t> depth(colour.size(), 0xFFFF);
    for (uint32_t& p : colour) p = r.Bits();
    auto draw = [&](int lanes, std::vector<uint32_t>& col, std::vector<uint16_t>& dep) {
      PixelState ps = state;
      if (lanes == 0) {
        ps.kernel = 0;
      } else {
        ps.kernelLanes = lanes;
      }
      const RenderTarget rt{col.data(), kWidth, dep.data(), kWidth, kWidth, kHeight};
      RasterizeBand(triangles.data(), triangles.size(), &ps, rt, 0, 1, 3);
    };
    std::vector<uint32_t> colourGeneral = colour;
    std::vector<uint16_t> depthGeneral = depth;
    draw(0, colourGeneral, depthGeneral);
    for (int lanes : {4, 8}) {
      if (lanes > WidestSpanKernel()) continue;
      std::vector<uint32_t> colourFast = colour;
      std::vector<uint16_t> depthFast = depth;
      draw(lanes, colourFast, depthFast);
      EXPECT_EQ(colourFast, colourGeneral) << c.what << ", lanes " << lanes;
      EXPECT_EQ(depthFast, depthGeneral) << c.what << ", lanes " << lanes;
    }
  }
}

}  // namespace

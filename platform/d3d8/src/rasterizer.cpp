// Scan conversion. Pixel centres sit at integer coordinates; a pixel is drawn
// when its centre is inside the triangle, or on a top or left edge (the
// platform's top-left rule), tested exactly on 1/256-pixel fixed-point
// positions with 64-bit edge functions.
#include "rasterizer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blend.h"
#include "depth_buffer.h"

namespace vokd3d8 {

namespace {

// Turns screen-space triangles into pixels. SelectSpanKernel chooses a span function for a
// PixelState, SetupTriangle reduces a triangle to clipped bounds, edge functions and attribute
// gradients, and RasterizeBand solves the edges row by row and hands each covered run to the
// chosen function. The kernel must therefore be selected before RasterizeBand runs, and
// Triangle::state, which SetupTriangle does not fill in, must index the states array. The span
// functions do no clipping of their own and rely on the bounds from setup.
constexpr int64_t kOne = int64_t{1} << kSubPixelBits;

// Both helpers need d > 0. Integer division truncates toward zero, so each sign gets its own form:
// for -300 / 256 CeilDiv gives -1 and FloorDiv gives -2.
inline int64_t CeilDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }
inline int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// Branch-free; NaN becomes 0.
inline float Clamp01(float v) {
  // A NaN fails this comparison and becomes 0; testing the upper bound first would make it 1.
  v = v > 0.0f ? v : 0.0f;
  return v < 1.0f ? v : 1.0f;
}

// Takes red, green, blue, alpha and puts alpha in the top byte. Adding a half before truncation
// rounds to nearest, so 0.5 becomes 128.
inline uint32_t Pack(const float c[4]) {
  auto q = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
  return (q(c[3]) << 24) | (q(c[0]) << 16) | (q(c[1]) << 8) | q(c[2]);
}

inline bool AlphaPasses(int func, int a, int ref) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < ref;
    case D3DCMP_EQUAL: return a == ref;
    case D3DCMP_LESSEQUAL: return a <= ref;
    case D3DCMP_GREATER: return a > ref;
    case D3DCMP_NOTEQUAL: return a != ref;
    case D3DCMP_GREATEREQUAL: return a >= ref;
    default: return true;
  }
}

// Nearest 1/256 pixel, halves away from zero; |x| < 32768.
inline int64_t RoundToFixed(float x) {
  // The product is exact in double, so the only rounding is the one to the nearest unit below.
  const double s = static_cast<double>(x) * kOne;
  return static_cast<int64_t>(s >= 0.0 ? s + 0.5 : s - 0.5);
}

// Colours and texture coordinates are multiplied by q because only the products vary linearly
// across the screen; the span functions divide by the interpolated q to undo it. Depth is already
// linear there and stays as it is.
void Attributes(const ScreenVertex& v, float out[kAttrCount]) {
  out[kQ] = v.q;
  out[kZ] = v.z;
  for (int i = 0; i < 4; ++i) out[kR + i] = v.diffuse[i] * v.q;
  for (int i = 0; i < 3; ++i) out[kSR + i] = v.specular[i] * v.q;
  out[kU] = v.uv[0] * v.q;
  out[kV] = v.uv[1] * v.q;
}

}  // namespace

// Returns false when there is nothing to draw: a position out of range, no area, a culled winding,
// or no pixel centre within the clipped bounds. The provoking vertex is passed separately because
// the vertices may be swapped here.
bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const ScreenVertex& provoking, int cullMode, const PixelState& ps, Triangle& t) {
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    // Positions beyond the guard band never reach here from the clipper;
    // pre-transformed vertices that far out are dropped.
    if (!(std::fabs(v[i]->x) < 32768.0f) || !(std::fabs(v[i]->y) < 32768.0f)) return false;
    X[i] = RoundToFixed(v[i]->x);
    Y[i] = RoundToFixed(v[i]->y);
  }
  // Twice the signed area. Coordinates reach at most 2^23 in magnitude, so each product stays
  // within 2^48 and the difference fits easily in 64 bits.
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  // Besides covering nothing, a zero area would make the gradient division below divide by zero.
  if (area == 0) return false;
  // area > 0: clockwise on screen (y grows downwards).
  if (cullMode == D3DCULL_CCW && area < 0) return false;
  if (cullMode == D3DCULL_CW && area > 0) return false;
  // With the area made positive, the inside lies on the non-negative side of all three edges. The
  // vertex pointers move with the positions so that attributes stay with their corners.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Only integer positions are pixel centres, so a left extent of 2.25 starts at pixel 3. The
  // upper clip limits are exclusive, hence the - 1 on the maxima.
  t.xmin = static_cast<int>(std::max<int64_t>(CeilDiv(minX, kOne), ps.clipX0));
  t.xmax = static_cast<int>(std::min<int64_t>(FloorDiv(maxX, kOne), ps.clipX1 - 1));
  t.ymin = static_cast<int>(std::max<int64_t>(CeilDiv(minY, kOne), ps.clipY0));
  t.ymax = static_cast<int>(std::min<int64_t>(FloorDiv(maxY, kOne), ps.clipY1 - 1));
  if (t.xmin > t.xmax || t.ymin > t.ymax) return false;

  // The edge functions and attributes are all anchored at the pixel (xmin, ymin), and later code
  // adds whole-pixel steps from there.
  const int64_t px = int64_t{t.xmin} * kOne, py = int64_t{t.ymin} * kOne;
  for (int i = 0; i < 3; ++i) {
    const int a = (i + 1) % 3, b = (i + 2) % 3;  // edge a -> b, opposite vertex i
    const int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    // With this winding and y growing downwards, a left edge runs upwards and a top edge runs to
    // the right.
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    // Edge values are integers, so subtracting 1 turns the later test e >= 0 into e > 0. A centre
    // exactly on a right or bottom edge gives -1 and is left to the neighbouring triangle.
    t.e[i] = dx * (py - Y[a]) - dy * (px - X[a]) + (topLeft ? 0 : -1);
    // Change of the edge value for one whole pixel, which is kOne fixed-point units.
    t.ex[i] = -dy * kOne;
    t.ey[i] = dx * kOne;
  }

  float A[3][kAttrCount];
  for (int i = 0; i < 3; ++i) Attributes(*v[i], A[i]);
  // The gradients use the rounded positions, the same ones that decide coverage, taken relative to
  // vertex 0. The determinant is then nonzero whenever the integer area is.
  const double x0 = static_cast<double>(X[0]) / kOne, y0 = static_cast<double>(Y[0]) / kOne;
  const double x1 = static_cast<double>(X[1]) / kOne - x0, y1 = static_cast<double>(Y[1]) / kOne - y0;
  const double x2 = static_cast<double>(X[2]) / kOne - x0, y2 = static_cast<double>(Y[2]) / kOne - y0;
  const double inv = 1.0 / (x1 * y2 - x2 * y1);
  const double rx = t.xmin - x0, ry = t.ymin - y0;
  for (int k = 0; k < kAttrCount; ++k) {
    // Attributes no pixel of this draw reads are left flat.
    if ((!ps.specularAdd && k >= kSR && k <= kSB) || (!ps.needTexture && k >= kU)) {
      t.a[k] = t.dx[k] = t.dy[k] = 0.0f;
      continue;
    }
    // Solves the two equations d = gx * x + gy * y, one for each of the other vertices, for the
    // slopes of the attribute plane.
    const double d1 = static_cast<double>(A[1][k]) - A[0][k], d2 = static_cast<double>(A[2][k]) - A[0][k];
    const double gx = (d1 * y2 - d2 * y1) * inv, gy = (d2 * x1 - d1 * x2) * inv;
    t.dx[k] = static_cast<float>(gx);
    t.dy[k] = static_cast<float>(gy);
    // Value at (xmin, ymin), which may lie outside the triangle; the plane is simply extended to
    // it.
    t.a[k] = static_cast<float>(A[0][k] + gx * rx + gy * ry);
  }
  // Flat colours are stored without the factor q, so the span loop uses them without dividing.
  for (int i = 0; i < 4; ++i) t.flatDiffuse[i] = provoking.diffuse[i];
  for (int i = 0; i < 4; ++i) t.flatSpecular[i] = provoking.specular[i];
  return true;
}

namespace {

// The general span loop: every state. Attributes are interpolated as the
// four-pixel kernel does, so that both give the same bits: pixel i of the
// span starts at start + (i mod 4) dx and adds 4 dx every four pixels.
void ShadeSpan(const Triangle& t, const PixelState& ps, const RenderTarget& rt, int y, int lo, int hi) {
  float lanes[4][kAttrCount], step[kAttrCount];
  const float fx = static_cast<float>(lo - t.xmin), fy = static_cast<float>(y - t.ymin);
  for (int k = 0; k < kAttrCount; ++k) {
    const float start = t.a[k] + t.dx[k] * fx + t.dy[k] * fy;
    for (int l = 0; l < 4; ++l) lanes[l][k] = start + t.dx[k] * static_cast<float>(l);
    step[k] = t.dx[k] * 4.0f;
  }
  uint32_t* color = rt.color + static_cast<size_t>(y) * rt.colorPitch;
  uint16_t* depth = rt.depth ? rt.depth + static_cast<size_t>(y) * rt.depthPitch : nullptr;
  // Without a depth buffer, both the test and the write are skipped.
  const bool depthTest = ps.depthTest && depth;
  const float texW = ps.needTexture ? static_cast<float>(ps.sampler.levels[ps.sampler.base].width) : 0.0f;
  const float texH = ps.needTexture ? static_cast<float>(ps.sampler.levels[ps.sampler.base].height) : 0.0f;

  for (int x = lo; x <= hi; ++x) {
    float* a = lanes[(x - lo) & 3];
    float w = 0.0f;
    uint16_t z = 0;
    if (depthTest) {
      // Depth is tested before any shading, so hidden pixels cost no division or texture read.
      z = QuantizeDepth(a[kZ]);
      if (!DepthPasses(ps.depthFunc, z, depth[x])) goto next;
    }
    {
      w = 1.0f / a[kQ];
      float diffuse[4], specular[4] = {0, 0, 0, 0}, tex[4] = {0, 0, 0, 1};
      if (ps.flat) {
        for (int i = 0; i < 4; ++i) diffuse[i] = t.flatDiffuse[i];
        if (ps.specularAdd)
          for (int i = 0; i < 3; ++i) specular[i] = t.flatSpecular[i];
      } else {
        for (int i = 0; i < 4; ++i) diffuse[i] = a[kR + i] * w;
        if (ps.specularAdd)
          for (int i = 0; i < 3; ++i) specular[i] = a[kSR + i] * w;
      }
      if (ps.needTexture) {
        const float u = a[kU] * w, v = a[kV] * w;
        float lod = 0.0f;
        if (ps.sampler.needsLod) {
          // Quotient rule for u = U / Q: the screen derivative is (dU - u * dQ) / Q, and the level
          // size turns it into texels per pixel.
          const float dudx = (t.dx[kU] - u * t.dx[kQ]) * w * texW, dvdx = (t.dx[kV] - v * t.dx[kQ]) * w * texH;
          const float dudy = (t.dy[kU] - u * t.dy[kQ]) * w * texW, dvdy = (t.dy[kV] - v * t.dy[kQ]) * w * texH;
          const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
          // rho2 is a squared length, so half its logarithm is the level: 4 texels per pixel give
          // rho2 = 16 and lod 2. The fixed value avoids the logarithm of zero.
          lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f;
        }
        Sample(ps.sampler, u, v, lod, tex);
      }
      float c[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
      const StageInputs in{diffuse, specular, tex, ps.factor};
      RunStages(ps.stages, ps.stageCount, in, c);
      // Specular is added after the texture stages and leaves alpha alone, so it affects neither
      // the alpha test nor the blend factors taken from source alpha.
      if (ps.specularAdd)
        for (int i = 0; i < 3; ++i) c[i] = Clamp01(c[i] + specular[i]);
      // Alpha is rounded to 0..255 just as Pack does before it meets the reference. A pixel that
      // fails writes neither colour nor depth.
      if (ps.alphaTest &&
          !AlphaPasses(ps.alphaFunc, static_cast<int>(Clamp01(c[3]) * 255.0f + 0.5f), ps.alphaRef))
        goto next;
      const uint32_t old = color[x];
      uint32_t out;
      if (ps.blend) {
        float dst[4];
        sampling::ToFloat(old, dst);
        float src[4] = {Clamp01(c[0]), Clamp01(c[1]), Clamp01(c[2]), Clamp01(c[3])};
        float r[4];
        Blend(ps.srcBlend, ps.dstBlend, ps.blendOp, src, dst, r);
        out = Pack(r);
      } else {
        out = Pack(c);
      }
      // Works bit by bit, so channels outside the write mask keep their old contents.
      color[x] = (out & ps.writeMask) | (old & ~ps.writeMask);
      // Written last, so a pixel removed by the alpha test does not hide what is drawn behind it
      // later.
      if (depthTest && ps.depthWrite) depth[x] = z;
    }
  // Rejected pixels must come through here too, because the same lane is used again four pixels
  // further on.
  next:
    for (int k = 0; k < kAttrCount; ++k) a[k] += step[k];
  }
}


#if defined(__SSE2__)
// ShadeSpan for the states SelectSpanKernel accepts, four pixels at a time
// with SSE2 and the choices made at compile time: the same operations lane
// by lane (divisions, products and roundings), the last group masked. A
// test draws random states and triangles both ways and compares the bits.
namespace simd {

// _mm_max_ps returns its second operand when one is NaN, so the zero has to stay second for NaN to
// become 0.
inline __m128 Clamp01(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f)); }

// The limits keep the conversion within the integer range. Truncation takes -1.5 to -1, the
// comparison then yields -1 for that lane, and the sum is the floor, -2.
inline __m128i FloorBounded(__m128 x) {
  x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-4194304.0f)), _mm_set1_ps(4194304.0f));
  const __m128i t = _mm_cvttps_epi32(x);
  const __m128 below = _mm_cmplt_ps(x, _mm_cvtepi32_ps(t));
  return _mm_add_epi32(t, _mm_castps_si128(below));  // -1 where truncation went up
}

inline __m128 Channel(__m128i v, int shift) {
  const __m128i c = _mm_and_si128(_mm_srli_epi32(v, shift), _mm_set1_epi32(0xFF));
  return _mm_mul_ps(_mm_cvtepi32_ps(c), _mm_set1_ps(sampling::kInv255));
}

// Same rounding as the scalar Pack, lane by lane; a difference here would break the match with
// ShadeSpan.
inline __m128i Pack(__m128 r, __m128 g, __m128 b, __m128 a) {
  const __m128 k = _mm_set1_ps(255.0f), h = _mm_set1_ps(0.5f);
  auto q = [&](__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(Clamp01(v), k), h)); };
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(q(a), 24), _mm_slli_epi32(q(r), 16)),
                      _mm_or_si128(_mm_slli_epi32(q(g), 8), q(b)));
}

// Each mask lane must be all ones or all zeros, as the integer comparisons produce, since the
// choice is made per bit.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

}  // namespace simd

// Each flag removes its branch at compile time. With kDepth set, rt.depth must point to a buffer,
// as it is used without a null test. Interpolants advance in the loop header, so a continue still
// moves them on.
template <bool kTexture, bool kBlend, bool kDepth, bool kWrap>
void FastSpan4(const Triangle& t, const PixelState& ps, const RenderTarget& rt, int y, int lo, int hi) {
  const float fx = static_cast<float>(lo - t.xmin), fy = static_cast<float>(y - t.ymin);
  const __m128 lane = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
  auto start = [&](int k) {
    return _mm_add_ps(_mm_set1_ps(t.a[k] + t.dx[k] * fx + t.dy[k] * fy), _mm_mul_ps(_mm_set1_ps(t.dx[k]), lane));
  };
  auto step = [&](int k) { return _mm_set1_ps(t.dx[k] * 4.0f); };
  __m128 q = start(kQ), z = start(kZ), r = start(kR), g = start(kG), b = start(kB), al = start(kA);
  __m128 u = start(kU), v = start(kV);
  const __m128 dq = step(kQ), dz = step(kZ), dr = step(kR), dg = step(kG), db = step(kB), da = step(kA);
  const __m128 du = step(kU), dv = step(kV);
  uint32_t* color = rt.color + static_cast<size_t>(y) * rt.colorPitch;
  uint16_t* depth = kDepth ? rt.depth + static_cast<size_t>(y) * rt.depthPitch : nullptr;
  const MipLevel& level = ps.sampler.levels[kTexture ? ps.sampler.base : 0];
  const uint32_t* texels = level.texels;
  const int texWidth = level.width;
  const __m128 texW = _mm_set1_ps(kTexture ? static_cast<float>(level.width) : 0.0f);
  const __m128 texH = _mm_set1_ps(kTexture ? static_cast<float>(level.height) : 0.0f);
  // Serves as the bit mask when wrapping and as the largest coordinate when clamping. For a width
  // of 8 it is 7, and wrapping -1 gives 7.
  const __m128i maskU = _mm_set1_epi32(level.width - 1), maskV = _mm_set1_epi32(level.height - 1);
  int log2Width = 0;
  while (kWrap && (1 << log2Width) < level.width) ++log2Width;
  const __m128i widthShift = _mm_cvtsi32_si128(log2Width);
  const bool tc = ps.texColour, dc = ps.diffColour, ta = ps.texAlpha, dA = ps.diffAlpha;
  const int depthFunc = ps.depthFunc;
  const bool depthWrite = ps.depthWrite;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128i laneIndex = _mm_set_epi32(3, 2, 1, 0);
  alignas(16) int32_t zs[4], ix[4], iy[4];
  alignas(16) uint32_t out[4], texel[4], old[4];
  for (int x = lo; x <= hi;
       x += 4, q = _mm_add_ps(q, dq), z = _mm_add_ps(z, dz), r = _mm_add_ps(r, dr), g = _mm_add_ps(g, dg),
           b = _mm_add_ps(b, db), al = _mm_add_ps(al, da), u = _mm_add_ps(u, du), v = _mm_add_ps(v, dv)) {
    // Lanes in use: a span from 10 to 15 has a second group at x = 14 with n = 2, so only lanes 0
    // and 1 may pass.
    const int n = hi - x + 1 < 4 ? hi - x + 1 : 4;
    // Away from the right edge of the target whole groups are read and
    // written, the lanes outside the span keeping their old values.
    const bool whole = x + 4 <= rt.width;
    __m128i pass = _mm_cmplt_epi32(laneIndex, _mm_set1_epi32(n));
    __m128i zq = _mm_setzero_si128(), oldDepth = _mm_setzero_si128(), oldColour = _mm_setzero_si128();
    if (kDepth) {
      const __m128 zc = _mm_max_ps(z, _mm_setzero_ps());
      // The cap comes after the added half: a depth of 1.0 gives 65535.5, which is brought back to
      // 65535.
      zq = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(_mm_mul_ps(zc, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)),
                                       _mm_set1_ps(65535.0f)));
      __m128i d;
      if (whole) {
        // Widening with zeros keeps depths as 0..65535 in 32-bit lanes, where the signed
        // comparisons below order them correctly.
        d = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth + x)), _mm_setzero_si128());
      } else {
        // Near the right edge a load of four could run past the row, so only the lanes of the span
        // are read.
        for (int i = 0; i < 4; ++i) zs[i] = i < n ? depth[x + i] : 0;
        d = _mm_load_si128(reinterpret_cast<const __m128i*>(zs));
      }
      oldDepth = d;
      const __m128i lt = _mm_cmplt_epi32(zq, d), gt = _mm_cmpgt_epi32(zq, d), eq = _mm_cmpeq_epi32(zq, d);
      __m128i ok;
      switch (depthFunc) {
        case D3DCMP_NEVER: ok = _mm_setzero_si128(); break;
        case D3DCMP_LESS: ok = lt; break;
        case D3DCMP_EQUAL: ok = eq; break;
        case D3DCMP_LESSEQUAL: ok = _mm_andnot_si128(gt, _mm_set1_epi32(-1)); break;
        case D3DCMP_GREATER: ok = gt; break;
        case D3DCMP_NOTEQUAL: ok = _mm_or_si128(lt, gt); break;
        case D3DCMP_GREATEREQUAL: ok = _mm_or_si128(gt, eq); break;
        default: ok = _mm_set1_epi32(-1); break;
      }
      pass = _mm_and_si128(pass, ok);
    }
    const int bits = _mm_movemask_ps(_mm_castsi128_ps(pass));
    // No lane survives, so the division, texture reads and stores are skipped.
    if (bits == 0) continue;
    const __m128 w = _mm_div_ps(one, q);
    __m128 c0 = _mm_mul_ps(r, w), c1 = _mm_mul_ps(g, w), c2 = _mm_mul_ps(b, w), c3 = _mm_mul_ps(al, w);
    if (kTexture) {
      __m128i tx = simd::FloorBounded(_mm_mul_ps(_mm_mul_ps(u, w), texW));
      __m128i ty = simd::FloorBounded(_mm_mul_ps(_mm_mul_ps(v, w), texH));
      // All four lanes fetch a texel, even those that failed or lie beyond the span, so each
      // coordinate must be brought into the level first.
      if (kWrap) {
        tx = _mm_and_si128(tx, maskU);
        ty = _mm_and_si128(ty, maskV);
      } else {
        const __m128i zero = _mm_setzero_si128();
        tx = simd::Select(_mm_cmplt_epi32(tx, zero), zero, tx);
        tx = simd::Select(_mm_cmpgt_epi32(tx, maskU), maskU, tx);
        ty = simd::Select(_mm_cmplt_epi32(ty, zero), zero, ty);
        ty = simd::Select(_mm_cmpgt_epi32(ty, maskV), maskV, ty);
      }
      if (kWrap) {
        // Power-of-two width: the row offset is a shift.
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm_add_epi32(_mm_sll_epi32(ty, widthShift), tx));
        for (int i = 0; i < 4; ++i) texel[i] = texels[static_cast<uint32_t>(ix[i])];
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), tx);
        _mm_store_si128(reinterpret_cast<__m128i*>(iy), ty);
        for (int i = 0; i < 4; ++i) texel[i] = texels[static_cast<size_t>(iy[i]) * texWidth + ix[i]];
      }
      const __m128i tv = _mm_load_si128(reinterpret_cast<const __m128i*>(texel));
      const __m128 tr = simd::Channel(tv, 16), tg = simd::Channel(tv, 8), tb = simd::Channel(tv, 0);
      const __m128 tA = simd::Channel(tv, 24);
      // Without a texture in the colour result, c0 to c2 keep the diffuse colour; otherwise the
      // texel replaces or multiplies it.
      if (tc) {
        c0 = dc ? _mm_mul_ps(tr, c0) : tr;
        c1 = dc ? _mm_mul_ps(tg, c1) : tg;
        c2 = dc ? _mm_mul_ps(tb, c2) : tb;
      }
      if (ta) c3 = dA ? _mm_mul_ps(tA, c3) : tA;
    }
    __m128i packed;
    if (kBlend) {
      __m128i ov;
      if (whole) {
        ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + x));
      } else {
        for (int i = 0; i < 4; ++i) old[i] = i < n ? color[x + i] : 0;
        ov = _mm_load_si128(reinterpret_cast<const __m128i*>(old));
      }
      oldColour = ov;
      const __m128 sa = simd::Clamp01(c3), ia = _mm_sub_ps(one, sa);
      const __m128 o0 = _mm_add_ps(_mm_mul_ps(simd::Clamp01(c0), sa), _mm_mul_ps(simd::Channel(ov, 16), ia));
      const __m128 o1 = _mm_add_ps(_mm_mul_ps(simd::Clamp01(c1), sa), _mm_mul_ps(simd::Channel(ov, 8), ia));
      const __m128 o2 = _mm_add_ps(_mm_mul_ps(simd::Clamp01(c2), sa), _mm_mul_ps(simd::Channel(ov, 0), ia));
      // Alpha uses the same factors as colour: source alpha 0.5 over destination alpha 1 gives
      // 0.25 + 0.5 = 0.75.
      const __m128 o3 = _mm_add_ps(_mm_mul_ps(sa, sa), _mm_mul_ps(simd::Channel(ov, 24), ia));
      packed = simd::Pack(o0, o1, o2, o3);
    } else {
      packed = simd::Pack(c0, c1, c2, c3);
    }
    if (whole) {
      // The blend has already loaded the old colours; without it they are read here for the lanes
      // that must stay unchanged.
      const __m128i before = kBlend ? oldColour : _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(color + x), simd::Select(pass, packed, before));
      if (kDepth && depthWrite) {
        // 0..65535 through a signed pack: shift into range and back.
        const __m128i sh = _mm_sub_epi32(simd::Select(pass, zq, oldDepth), _mm_set1_epi32(32768));
        // The pack saturates to signed 16 bits, hence the bias: 65535 becomes 32767, survives the
        // pack as 0x7FFF, and the flipped top bit restores 0xFFFF.
        const __m128i p16 = _mm_xor_si128(_mm_packs_epi32(sh, sh), _mm_set1_epi16(static_cast<short>(0x8000)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(depth + x), p16);
      }
      continue;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(out), packed);
    if (kDepth && depthWrite) _mm_store_si128(reinterpret_cast<__m128i*>(zs), zq);
    for (int i = 0; i < n; ++i) {
      // Here pixels are stored singly, so nothing beyond the span is touched.
      if (!(bits & (1 << i))) continue;
      color[x + i] = out[i];
      if (kDepth && depthWrite) depth[x + i] = static_cast<uint16_t>(zs[i]);
    }
  }
}

using SpanFunction = void (*)(const Triangle&, const PixelState&, const RenderTarget&, int, int, int);

// Kernel n (1..16) is FastSpan4 with the bits of n - 1 as its four choices.
constexpr SpanFunction kSpans[] = {
    ShadeSpan,
    FastSpan4<false, false, false, false>, FastSpan4<false, false, false, true>,
    FastSpan4<false, false, true, false>,  FastSpan4<false, false, true, true>,
    FastSpan4<false, true, false, false>,  FastSpan4<false, true, false, true>,
    FastSpan4<false, true, true, false>,   FastSpan4<false, true, true, true>,
    FastSpan4<true, false, false, false>,  FastSpan4<true, false, false, true>,
    FastSpan4<true, false, true, false>,   FastSpan4<true, false, true, true>,
    FastSpan4<true, true, false, false>,   FastSpan4<true, true, false, true>,
    FastSpan4<true, true, true, false>,    FastSpan4<true, true, true, true>,
};
// Must equal the number of FastSpan4 entries after ShadeSpan, since RasterizeBand uses it as the
// highest valid index.
constexpr int kFastKernels = 16;
#else
using SpanFunction = void (*)(const Triangle&, const PixelState&, const RenderTarget&, int, int, int);
constexpr SpanFunction kSpans[] = {ShadeSpan};
constexpr int kFastKernels = 0;  // without SSE2 every state takes the general loop
#endif

}  // namespace

// Call after the other fields of ps are final. Each early return leaves kernel 0, the general loop
// that handles every state, so a new pipeline feature that FastSpan4 lacks must be refused here.
void SelectSpanKernel(PixelState& ps) {
  ps.kernel = 0;
  if (kFastKernels == 0) return;
  if (ps.flat || ps.specularAdd || ps.alphaTest || ps.writeMask != 0xFFFFFFFFu) return;
  if (ps.blend && !(ps.srcBlend == D3DBLEND_SRCALPHA && ps.dstBlend == D3DBLEND_INVSRCALPHA &&
                    ps.blendOp == D3DBLENDOP_ADD))
    return;
  // Stage 0 alone, each of colour and alpha one of: texture, diffuse, their product.
  ps.texColour = ps.texAlpha = false;
  // With no stage at all, the diffuse colour and alpha go straight through.
  ps.diffColour = ps.diffAlpha = true;
  if (ps.stageCount > 1) return;
  if (ps.stageCount == 1) {
    const StageProgram& p = ps.stages[0];
    // Arguments are compared whole, so one with a modifier bit is refused. In stage 0 the current
    // colour is the diffuse colour, which is why D3DTA_CURRENT counts as diffuse.
    auto classify = [](int op, DWORD a1, DWORD a2, bool& tex, bool& diff) {
      auto plain = [](DWORD a) { return a == D3DTA_TEXTURE || a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
      auto isTex = [](DWORD a) { return a == D3DTA_TEXTURE; };
      if (op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2) {
        const DWORD a = op == D3DTOP_SELECTARG1 ? a1 : a2;
        if (!plain(a)) return false;
        tex = isTex(a);
        diff = !tex;
        return true;
      }
      // Exactly one side must be the texture; a square of either input does not fit the two flags.
      if (op == D3DTOP_MODULATE && plain(a1) && plain(a2) && isTex(a1) != isTex(a2)) {
        tex = diff = true;
        return true;
      }
      return false;
    };
    if (!classify(p.colorOp, p.colorArg1, p.colorArg2, ps.texColour, ps.diffColour)) return;
    // A disabled alpha operation keeps the defaults set above, diffuse alpha alone.
    if (p.alphaOp != D3DTOP_DISABLE && !classify(p.alphaOp, p.alphaArg1, p.alphaArg2, ps.texAlpha, ps.diffAlpha))
      return;
  }
  const bool texture = ps.needTexture;
  bool wrap = true;
  if (texture) {
    const Sampler& s = ps.sampler;
    // The fast kernels read one nearest texel from the base level and do no level selection.
    if (s.needsLod || s.magFilter != D3DTEXF_POINT) return;
    const MipLevel& l = s.levels[s.base];
    // Wrapping by mask works only for powers of two: 8 & 7 is 0, but 6 & 5 is 4.
    const bool pow2 = (l.width & (l.width - 1)) == 0 && (l.height & (l.height - 1)) == 0;
    if (s.addressU != s.addressV) return;
    if (s.addressU == D3DTADDRESS_WRAP && pow2) {
      wrap = true;
    } else if (s.addressU == D3DTADDRESS_CLAMP) {
      wrap = false;
    } else {
      return;
    }
  }
  // The bits follow the template argument order of kSpans. Texture with depth test and clamping
  // gives 1 + (8 | 2) = 11, which is FastSpan4<true, false, true, false>.
  ps.kernel = 1 + ((texture ? 8 : 0) | (ps.blend ? 4 : 0) | (ps.depthTest ? 2 : 0) | (wrap ? 1 : 0));
}

// Draws the triangles in order, but only on rows belonging to this band. Calls with different band
// numbers and the same bands and blockShift therefore write separate rows.
void RasterizeBand(const Triangle* triangles, size_t count, const PixelState* states, const RenderTarget& rt,
                   int band, int bands, int blockShift) {
  // Must differ from the first triangle's state, so that its state and span function get loaded.
  uint32_t current = 0xFFFFFFFFu;
  const PixelState* psp = nullptr;
  SpanFunction span = nullptr;
  for (size_t n = 0; n < count; ++n) {
    const Triangle& t = triangles[n];
    if (t.state != current) {
      current = t.state;
      psp = &states[current];
      span = kSpans[psp->kernel >= 0 && psp->kernel <= kFastKernels ? psp->kernel : 0];
    }
    const PixelState& ps = *psp;
    for (int y = t.ymin; y <= t.ymax; ++y) {
      // Blocks of 1 << blockShift rows are dealt out in turn: with a shift of 3 and 4 bands, band
      // 1 owns rows 8 to 15 and 40 to 47.
      if (bands > 1 && ((y >> blockShift) % bands) != band) {
        // Skip to the first row of the next block.
        y = (((y >> blockShift) + 1) << blockShift) - 1;
        // The loop still adds 1 to y, so y stops one short: from row 10 with a shift of 3 it is
        // set to 15 and resumes at 16.
        continue;
      }
      const int64_t dy = y - t.ymin;
      int64_t lo = t.xmin, hi = t.xmax;
      bool empty = false;
      for (int i = 0; i < 3; ++i) {
        // Edge value at xmin on this row, and its change per pixel; the span is where all three
        // stay non-negative.
        const int64_t e = t.e[i] + t.ey[i] * dy, s = t.ex[i];
        if (s > 0) {
          // First pixel inside a rising edge: e = -600 with s = 256 needs 3 steps, as 2 leave -88.
          lo = std::max(lo, t.xmin + CeilDiv(-e, s));
        } else if (s < 0) {
          // Last pixel inside a falling edge: e = 600 with s = -256 allows 2 steps.
          hi = std::min(hi, t.xmin + FloorDiv(e, -s));
        } else if (e < 0) {
          // A horizontal edge has the same value along the row, so a negative one rules out the
          // whole row.
          empty = true;
        }
      }
      if (empty || lo > hi) continue;
      span(t, ps, rt, y, static_cast<int>(lo), static_cast<int>(hi));
    }
  }
}

}  // namespace vokd3d8

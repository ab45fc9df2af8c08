// Scan conversion. Pixel centres sit at integer coordinates; a pixel is drawn
// when its centre is inside the triangle, or on a top or left edge (the
// platform's top-left rule), tested exactly on 1/256-pixel fixed-point
// positions with 64-bit edge functions.
#include "rasterizer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The kernel body's lambdas are inlined, so that its vectors stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define VOK_INLINE __attribute__((always_inline))
#else
#define VOK_INLINE
#endif

#include "blend.h"
#include "depth_buffer.h"
#include "lanes_avx2.h"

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

}  // namespace

bool SetupTriangle(const SetupVertex& v0, const SetupVertex& v1, const SetupVertex& v2, const float* flatDiffuse,
                   const float* flatSpecular, int cullMode, const PixelState& ps, Triangle& t) {
  if ((v0.x == kOffScreen) | (v1.x == kOffScreen) | (v2.x == kOffScreen)) return false;
  const SetupVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3] = {v0.x, v1.x, v2.x}, Y[3] = {v0.y, v1.y, v2.y};
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return false;
  // area > 0: clockwise on screen (y grows downwards).
  if (cullMode == D3DCULL_CCW && area < 0) return false;
  if (cullMode == D3DCULL_CW && area > 0) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Whole pixels by arithmetic shifts: floor is n >> 8, ceiling -((-n) >> 8).
  t.xmin = static_cast<int>(std::max<int64_t>(-((-minX) >> kSubPixelBits), ps.clipX0));
  t.xmax = static_cast<int>(std::min<int64_t>(maxX >> kSubPixelBits, ps.clipX1 - 1));
  t.ymin = static_cast<int>(std::max<int64_t>(-((-minY) >> kSubPixelBits), ps.clipY0));
  t.ymax = static_cast<int>(std::min<int64_t>(maxY >> kSubPixelBits, ps.clipY1 - 1));
  if (t.xmin > t.xmax || t.ymin > t.ymax) return false;

  const int64_t px = int64_t{t.xmin} * kOne, py = int64_t{t.ymin} * kOne;
  for (int i = 0; i < 3; ++i) {
    const int a = (i + 1) % 3, b = (i + 2) % 3;  // edge a -> b, opposite vertex i
    const int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    t.e[i] = dx * (py - Y[a]) - dy * (px - X[a]) + (topLeft ? 0 : -1);
    t.ex[i] = -dy * kOne;
    t.ey[i] = dx * kOne;
  }

  const double x0 = static_cast<double>(X[0]) / kOne, y0 = static_cast<double>(Y[0]) / kOne;
  const double x1 = static_cast<double>(X[1]) / kOne - x0, y1 = static_cast<double>(Y[1]) / kOne - y0;
  const double x2 = static_cast<double>(X[2]) / kOne - x0, y2 = static_cast<double>(Y[2]) / kOne - y0;
  const double inv = 1.0 / (x1 * y2 - x2 * y1);
  const double rx = t.xmin - x0, ry = t.ymin - y0;
  const float *A0 = v[0]->attr, *A1 = v[1]->attr, *A2 = v[2]->attr;
#if defined(__SSE2__)
  // Two attributes at a time in double lanes: the same operations in the
  // same order as one at a time, so the same bits.
  const __m128d X1 = _mm_set1_pd(x1), Y1 = _mm_set1_pd(y1), X2 = _mm_set1_pd(x2), Y2 = _mm_set1_pd(y2);
  const __m128d Inv = _mm_set1_pd(inv), Rx = _mm_set1_pd(rx), Ry = _mm_set1_pd(ry);
  // Stored straight into the triangle (a local copy defeats store forwarding);
  // the last group has three attributes of four.
  auto store = [](float* p, __m128 lo, __m128 hi, bool last) {
    const __m128 v = _mm_movelh_ps(lo, hi);
    if (!last) {
      _mm_storeu_ps(p, v);
    } else {
      _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
      _mm_store_ss(p + 2, hi);
    }
  };
  static_assert(kAttrCount == 11, "three groups of four attributes, the last one short");
  for (int k = 0; k < 12; k += 4) {
    const __m128 f0 = _mm_load_ps(A0 + k), f1 = _mm_load_ps(A1 + k), f2 = _mm_load_ps(A2 + k);
    __m128 outA[2], outX[2], outY[2];
    for (int h = 0; h < 2; ++h) {
      const __m128d a0 = _mm_cvtps_pd(h ? _mm_movehl_ps(f0, f0) : f0);
      const __m128d d1 = _mm_sub_pd(_mm_cvtps_pd(h ? _mm_movehl_ps(f1, f1) : f1), a0);
      const __m128d d2 = _mm_sub_pd(_mm_cvtps_pd(h ? _mm_movehl_ps(f2, f2) : f2), a0);
      const __m128d gx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, Y2), _mm_mul_pd(d2, Y1)), Inv);
      const __m128d gy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, X1), _mm_mul_pd(d1, X2)), Inv);
      outX[h] = _mm_cvtpd_ps(gx);
      outY[h] = _mm_cvtpd_ps(gy);
      outA[h] = _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(a0, _mm_mul_pd(gx, Rx)), _mm_mul_pd(gy, Ry)));
    }
    store(t.a + k, outA[0], outA[1], k == 8);
    store(t.dx + k, outX[0], outX[1], k == 8);
    store(t.dy + k, outY[0], outY[1], k == 8);
  }
#else
  for (int k = 0; k < kAttrCount; ++k) {
    const double d1 = static_cast<double>(A1[k]) - A0[k], d2 = static_cast<double>(A2[k]) - A0[k];
    const double gx = (d1 * y2 - d2 * y1) * inv, gy = (d2 * x1 - d1 * x2) * inv;
    t.dx[k] = static_cast<float>(gx);
    t.dy[k] = static_cast<float>(gy);
    t.a[k] = static_cast<float>(A0[k] + gx * rx + gy * ry);
  }
#endif
  // Attributes no pixel of this draw reads are left flat.
  if (!ps.specularAdd)
    for (int k = kSR; k <= kSB; ++k) t.a[k] = t.dx[k] = t.dy[k] = 0.0f;
  if (!ps.needTexture)
    for (int k = kU; k <= kV; ++k) t.a[k] = t.dx[k] = t.dy[k] = 0.0f;
  std::memcpy(t.flatDiffuse, flatDiffuse, sizeof t.flatDiffuse);
  std::memcpy(t.flatSpecular, flatSpecular, sizeof t.flatSpecular);
  return true;
}

bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const ScreenVertex& provoking, int cullMode, const PixelState& ps, Triangle& t) {
  SetupVertex s[3];
  ToSetupVertex(v0, s[0]);
  ToSetupVertex(v1, s[1]);
  ToSetupVertex(v2, s[2]);
  return SetupTriangle(s[0], s[1], s[2], provoking.diffuse, provoking.specular, cullMode, ps, t);
}

namespace {

// The general span loop: every state. Pixel i of the span has the
// attributes start + i dx, start made once for the row; the kernels make the
// same products and sums lane by lane, so that all give the same bits.
void ShadeSpan(const Triangle& t, const PixelState& ps, const RenderTarget& rt, int y, int lo, int hi) {
  float start[kAttrCount], a[kAttrCount];
  const float fx = static_cast<float>(lo - t.xmin), fy = static_cast<float>(y - t.ymin);
  for (int k = 0; k < kAttrCount; ++k) start[k] = t.a[k] + t.dx[k] * fx + t.dy[k] * fy;
  uint32_t* color = rt.color + static_cast<size_t>(y) * rt.colorPitch;
  uint16_t* depth = rt.depth ? rt.depth + static_cast<size_t>(y) * rt.depthPitch : nullptr;
  const bool depthTest = ps.depthTest && depth;
  const float texW = ps.needTexture ? static_cast<float>(ps.sampler.levels[ps.sampler.base].width) : 0.0f;
  const float texH = ps.needTexture ? static_cast<float>(ps.sampler.levels[ps.sampler.base].height) : 0.0f;

  for (int x = lo; x <= hi; ++x) {
    const float i = static_cast<float>(x - lo);
    for (int k = 0; k < kAttrCount; ++k) a[k] = start[k] + t.dx[k] * i;
    float w = 0.0f;
    uint16_t z = 0;
    if (depthTest) {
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
          const float dudx = (t.dx[kU] - u * t.dx[kQ]) * w * texW, dvdx = (t.dx[kV] - v * t.dx[kQ]) * w * texH;
          const float dudy = (t.dy[kU] - u * t.dy[kQ]) * w * texW, dvdy = (t.dy[kV] - v * t.dy[kQ]) * w * texH;
          const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
          lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f;
        }
        Sample(ps.sampler, u, v, lod, tex);
      }
      float c[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
      const StageInputs in{diffuse, specular, tex, ps.factor};
      RunStages(ps.stages, ps.stageCount, in, c);
      if (ps.specularAdd)
        for (int i = 0; i < 3; ++i) c[i] = Clamp01(c[i] + specular[i]);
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
      color[x] = (out & ps.writeMask) | (old & ~ps.writeMask);
      if (depthTest && ps.depthWrite) depth[x] = z;
    }
  next:;
  }
}


// Calls span(y, lo, hi) for every row of the triangle that belongs to the
// band (rows whose block of 2^blockShift rows is band modulo bands) and
// holds a pixel: lo..hi are the pixels of the row inside all three edges.
template <class Span>
[[gnu::always_inline]] inline void ForEachSpan(const Triangle& t, int band, int bands, int blockShift, Span&& span) {
  for (int y = t.ymin; y <= t.ymax; ++y) {
    if (bands > 1 && ((y >> blockShift) % bands) != band) {
      // Skip to the first row of the next block.
      y = (((y >> blockShift) + 1) << blockShift) - 1;
      continue;
    }
    const int64_t dy = y - t.ymin;
    int64_t lo = t.xmin, hi = t.xmax;
    bool empty = false;
    for (int i = 0; i < 3; ++i) {
      const int64_t e = t.e[i] + t.ey[i] * dy, s = t.ex[i];
      if (s > 0) {
        lo = std::max(lo, t.xmin + CeilDiv(-e, s));
      } else if (s < 0) {
        hi = std::min(hi, t.xmin + FloorDiv(e, -s));
      } else if (e < 0) {
        empty = true;
      }
    }
    if (empty || lo > hi) continue;
    span(y, static_cast<int>(lo), static_cast<int>(hi));
  }
}

// Draws the band's rows of count triangles of one state, in order: the
// triangles[order[n]], or the consecutive triangles[n] when order is null.
using TriangleFunction = void (*)(const Triangle* triangles, const uint32_t* order, size_t count, const PixelState&,
                                  const RenderTarget&, int band, int bands, int blockShift);

void ShadeTriangles(const Triangle* triangles, const uint32_t* order, size_t count, const PixelState& ps,
                    const RenderTarget& rt, int band, int bands, int blockShift) {
  for (size_t n = 0; n < count; ++n) {
    const Triangle& t = triangles[order ? order[n] : n];
    ForEachSpan(t, band, bands, blockShift, [&](int y, int lo, int hi) { ShadeSpan(t, ps, rt, y, lo, hi); });
  }
}

#if defined(__SSE2__)
// Four pixels at a time with SSE2, the vector operations the kernel body
// (rasterizer.inc) is written in.
namespace sse2 {

constexpr int kLanes = 4;

struct Fv {
  __m128 v;
  static Fv Set(float f) { return {_mm_set1_ps(f)}; }
  static Fv Halves(float lo, float hi) { return {_mm_set_ps(hi, hi, lo, lo)}; }
};
inline Fv operator+(Fv a, Fv b) { return {_mm_add_ps(a.v, b.v)}; }
inline Fv operator-(Fv a, Fv b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Fv operator*(Fv a, Fv b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Fv operator/(Fv a, Fv b) { return {_mm_div_ps(a.v, b.v)}; }
inline Fv Min(Fv a, Fv b) { return {_mm_min_ps(a.v, b.v)}; }  // b where either is NaN
inline Fv Max(Fv a, Fv b) { return {_mm_max_ps(a.v, b.v)}; }

struct Iv {
  __m128i v;
  static Iv Set(int i) { return {_mm_set1_epi32(i)}; }
  static Iv LaneIndex() { return {_mm_set_epi32(3, 2, 1, 0)}; }
  static Iv Halves(int lo, int hi) { return {_mm_set_epi32(hi, hi, lo, lo)}; }
  static Iv Load(const void* p) { return {_mm_load_si128(static_cast<const __m128i*>(p))}; }
  static Iv LoadUnaligned(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
  void Store(void* p) const { _mm_store_si128(static_cast<__m128i*>(p), v); }
  void StoreUnaligned(uint32_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
inline Iv operator&(Iv a, Iv b) { return {_mm_and_si128(a.v, b.v)}; }
inline Iv operator+(Iv a, Iv b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Iv Less(Iv a, Iv b) { return {_mm_cmplt_epi32(a.v, b.v)}; }
inline Iv Greater(Iv a, Iv b) { return {_mm_cmpgt_epi32(a.v, b.v)}; }
inline Iv Equal(Iv a, Iv b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
inline Iv Not(Iv a) { return {_mm_xor_si128(a.v, _mm_set1_epi32(-1))}; }
inline Iv Select(Iv mask, Iv a, Iv b) { return {_mm_or_si128(_mm_and_si128(mask.v, a.v), _mm_andnot_si128(mask.v, b.v))}; }
inline Iv Min(Iv a, Iv b) { return Select(Less(a, b), a, b); }
inline Iv Max(Iv a, Iv b) { return Select(Greater(a, b), a, b); }
inline Iv operator|(Iv a, Iv b) { return {_mm_or_si128(a.v, b.v)}; }
inline Iv ShiftLeft(Iv a, int n) { return {_mm_sll_epi32(a.v, _mm_cvtsi32_si128(n))}; }
template <int kShift>
inline Iv ShiftLeft(Iv a) { return {_mm_slli_epi32(a.v, kShift)}; }
template <int kShift>
inline Iv ShiftRight(Iv a) { return {_mm_srli_epi32(a.v, kShift)}; }
inline Iv Below(Fv a, Fv b) { return {_mm_castps_si128(_mm_cmplt_ps(a.v, b.v))}; }
inline int MoveMask(Iv a) { return _mm_movemask_ps(_mm_castsi128_ps(a.v)); }
inline Iv Truncate(Fv a) { return {_mm_cvttps_epi32(a.v)}; }
// Byte k of each lane.
template <int k>
inline Iv Byte(Iv a) {
  if constexpr (k == 3) return ShiftRight<24>(a);
  if constexpr (k == 0) return a & Iv::Set(0xFF);
  return ShiftRight<8 * k>(a) & Iv::Set(0xFF);
}
// Four values of 0..255 as the bytes of each lane, the first the highest.
inline Iv PackBytes(Iv b3, Iv b2, Iv b1, Iv b0) {
  return ShiftLeft<24>(b3) | ShiftLeft<16>(b2) | ShiftLeft<8>(b1) | b0;
}
inline Fv ToFloat(Iv a) { return {_mm_cvtepi32_ps(a.v)}; }
// floor() of values within +-2^22.
inline Iv FloorToInt(Fv a) {
  const Iv t = Truncate(a);
  return t + Below(a, ToFloat(t));  // -1 where truncation went up
}

inline Iv LoadDepth(const uint16_t* p) {
  return {_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128())};
}
// 0..65535 through a signed pack: shift into range and back.
inline void StoreDepth(uint16_t* p, Iv a) {
  const __m128i sh = _mm_sub_epi32(a.v, _mm_set1_epi32(32768));
  const __m128i p16 = _mm_xor_si128(_mm_packs_epi32(sh, sh), _mm_set1_epi16(static_cast<short>(0x8000)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), p16);
}
// Two pixels from each of two rows: lanes 0-1 at a, 2-3 at b.
inline Iv LoadHalves(const uint32_t* a, const uint32_t* b) {
  return {_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)))};
}
inline void StoreHalves(Iv v, uint32_t* a, uint32_t* b) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a), v.v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_unpackhi_epi64(v.v, v.v));
}
inline Iv LoadDepthHalves(const uint16_t* a, const uint16_t* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return {_mm_unpacklo_epi16(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(x)),
                                                _mm_cvtsi32_si128(static_cast<int>(y))),
                             _mm_setzero_si128())};
}
inline void StoreDepthHalves(uint16_t* a, uint16_t* b, Iv v) {
  const __m128i sh = _mm_sub_epi32(v.v, _mm_set1_epi32(32768));
  const __m128i p16 = _mm_xor_si128(_mm_packs_epi32(sh, sh), _mm_set1_epi16(static_cast<short>(0x8000)));
  const uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(p16));
  const uint32_t y = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(p16, 32)));
  std::memcpy(a, &x, 4);
  std::memcpy(b, &y, 4);
}
inline Iv Gather(const uint32_t* texels, Iv index) {
  alignas(16) int32_t ix[4];
  alignas(16) uint32_t t[4];
  index.Store(ix);
  for (int i = 0; i < 4; ++i) t[i] = texels[static_cast<uint32_t>(ix[i])];
  return Iv::Load(t);
}
// Eight attributes of a triangle (Q Z R G B A U V) in two vectors.
struct Row8 {
  __m128 lo, hi;
};
inline Row8 GatherRow8(const float* p) {
  return {_mm_loadu_ps(p + kQ), _mm_shuffle_ps(_mm_loadu_ps(p + kB), _mm_loadu_ps(p + kU - 2), _MM_SHUFFLE(3, 2, 1, 0))};
}
inline Row8 RowStarts(Row8 a, Row8 dx, Row8 dy, float fx, float fy) {
  const __m128 x = _mm_set1_ps(fx), y = _mm_set1_ps(fy);
  return {_mm_add_ps(_mm_add_ps(a.lo, _mm_mul_ps(dx.lo, x)), _mm_mul_ps(dy.lo, y)),
          _mm_add_ps(_mm_add_ps(a.hi, _mm_mul_ps(dx.hi, x)), _mm_mul_ps(dy.hi, y))};
}
// Attribute k in every lane; and attribute k of a in lanes 0-1, of b in 2-3.
template <int k>
inline Fv Lane(Row8 r) {
  const __m128 v = k < 4 ? r.lo : r.hi;
  return {_mm_shuffle_ps(v, v, (k & 3) * 0x55)};
}
template <int k>
inline Fv LanePair(Row8 a, Row8 b) {
  return {_mm_shuffle_ps(k < 4 ? a.lo : a.hi, k < 4 ? b.lo : b.hi, (k & 3) * 0x55)};
}
inline Iv GatherRows(const uint32_t* texels, Iv x, Iv y, int width) {
  alignas(16) int32_t ix[4], iy[4];
  alignas(16) uint32_t t[4];
  x.Store(ix);
  y.Store(iy);
  for (int i = 0; i < 4; ++i) t[i] = texels[static_cast<size_t>(iy[i]) * width + ix[i]];
  return Iv::Load(t);
}

#include "rasterizer.inc"

}  // namespace sse2
#endif

#if defined(VOK_LANES_AVX2)
// Eight pixels at a time with AVX2, for the machines that have it.
VOK_AVX2_BEGIN
namespace avx2 {

constexpr int kLanes = 8;

using Fv = lanes8::F;

struct Iv {
  __m256i v;
  static Iv Set(int i) { return {_mm256_set1_epi32(i)}; }
  static Iv LaneIndex() { return {_mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)}; }
  static Iv Halves(int lo, int hi) { return {_mm256_set_m128i(_mm_set1_epi32(hi), _mm_set1_epi32(lo))}; }
  static Iv Load(const void* p) { return {_mm256_load_si256(static_cast<const __m256i*>(p))}; }
  static Iv LoadUnaligned(const uint32_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
  void Store(void* p) const { _mm256_store_si256(static_cast<__m256i*>(p), v); }
  void StoreUnaligned(uint32_t* p) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
};
inline Iv operator&(Iv a, Iv b) { return {_mm256_and_si256(a.v, b.v)}; }
inline Iv operator+(Iv a, Iv b) { return {_mm256_add_epi32(a.v, b.v)}; }
inline Iv Less(Iv a, Iv b) { return {_mm256_cmpgt_epi32(b.v, a.v)}; }
inline Iv Greater(Iv a, Iv b) { return {_mm256_cmpgt_epi32(a.v, b.v)}; }
inline Iv Equal(Iv a, Iv b) { return {_mm256_cmpeq_epi32(a.v, b.v)}; }
inline Iv Not(Iv a) { return {_mm256_xor_si256(a.v, _mm256_set1_epi32(-1))}; }
// Masks are all ones or zero per lane: blended by the lane's top bit.
inline Iv Select(Iv mask, Iv a, Iv b) {
  return {_mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(b.v), _mm256_castsi256_ps(a.v), _mm256_castsi256_ps(mask.v)))};
}
inline Iv Min(Iv a, Iv b) { return {_mm256_min_epi32(a.v, b.v)}; }
inline Iv Max(Iv a, Iv b) { return {_mm256_max_epi32(a.v, b.v)}; }
inline Iv ShiftLeft(Iv a, int n) { return {_mm256_sll_epi32(a.v, _mm_cvtsi32_si128(n))}; }
template <int kShift>
inline Iv ShiftLeft(Iv a) { return {_mm256_slli_epi32(a.v, kShift)}; }
template <int kShift>
inline Iv ShiftRight(Iv a) { return {_mm256_srli_epi32(a.v, kShift)}; }
inline int MoveMask(Iv a) { return _mm256_movemask_ps(_mm256_castsi256_ps(a.v)); }
inline Iv Truncate(Fv a) { return {_mm256_cvttps_epi32(a.v)}; }
// Byte k of each lane: the middle ones by one byte shuffle.
template <int k>
inline Iv Byte(Iv a) {
  if constexpr (k == 3) return ShiftRight<24>(a);
  if constexpr (k == 0) return a & Iv::Set(0xFF);
  constexpr char z = -128;  // a zero byte
  return {_mm256_shuffle_epi8(a.v, _mm256_setr_epi8(k, z, z, z, 4 + k, z, z, z, 8 + k, z, z, z, 12 + k, z, z, z,
                                                     k, z, z, z, 4 + k, z, z, z, 8 + k, z, z, z, 12 + k, z, z, z))};
}
// Four values of 0..255 as the bytes of each lane, the first the highest:
// saturating packs to bytes, then each lane's four bytes gathered.
inline Iv PackBytes(Iv b3, Iv b2, Iv b1, Iv b0) {
  const __m256i lo = _mm256_packus_epi32(b0.v, b1.v), hi = _mm256_packus_epi32(b2.v, b3.v);
  const __m256i bytes = _mm256_packus_epi16(lo, hi);  // per 128 bits: b0 x4, b1 x4, b2 x4, b3 x4
  return {_mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                                      12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15))};
}
inline Fv ToFloat(Iv a) { return {_mm256_cvtepi32_ps(a.v)}; }
inline Iv FloorToInt(Fv a) { return Truncate({_mm256_round_ps(a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)}); }

inline Iv LoadDepth(const uint16_t* p) {
  return {_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
}
inline void StoreDepth(uint16_t* p, Iv a) {
  const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(a.v), _mm256_extracti128_si256(a.v, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}
// Four pixels from each of two rows: lanes 0-3 at a, 4-7 at b.
inline Iv LoadHalves(const uint32_t* a, const uint32_t* b) {
  return {_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(b), reinterpret_cast<const __m128i*>(a))};
}
inline void StoreHalves(Iv v, uint32_t* a, uint32_t* b) {
  _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(b), reinterpret_cast<__m128i*>(a), v.v);
}
inline Iv LoadDepthHalves(const uint16_t* a, const uint16_t* b) {
  const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  return {_mm256_cvtepu16_epi32(_mm_unpacklo_epi64(lo, hi))};
}
inline void StoreDepthHalves(uint16_t* a, uint16_t* b, Iv v) {
  const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(v.v), _mm256_extracti128_si256(v.v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_unpackhi_epi64(packed, packed));
}
// Eight loads: on the machines measured, quicker than the gather instruction.
inline Iv Gather(const uint32_t* texels, Iv index) {
  alignas(32) int32_t ix[8];
  alignas(32) uint32_t t[8];
  index.Store(ix);
  for (int i = 0; i < 8; ++i) t[i] = texels[static_cast<uint32_t>(ix[i])];
  return Iv::Load(t);
}
inline Iv GatherRows(const uint32_t* texels, Iv x, Iv y, int width) {
  return Gather(texels, Iv{_mm256_mullo_epi32(y.v, _mm256_set1_epi32(width))} + x);
}

// Eight attributes of a triangle (Q Z R G B A U V) in one vector.
struct Row8 {
  __m256 v;
};
inline Row8 GatherRow8(const float* p) {
  // Lanes 6 and 7 of the second load are U and V.
  return {_mm256_blend_ps(_mm256_loadu_ps(p + kQ), _mm256_loadu_ps(p + kU - 6), 0xC0)};
}
inline Row8 RowStarts(Row8 a, Row8 dx, Row8 dy, float fx, float fy) {
  return {_mm256_add_ps(_mm256_add_ps(a.v, _mm256_mul_ps(dx.v, _mm256_set1_ps(fx))),
                        _mm256_mul_ps(dy.v, _mm256_set1_ps(fy)))};
}
// Attribute k in every lane; and attribute k of a in lanes 0-3, of b in 4-7.
template <int k>
inline Fv Lane(Row8 r) {
  return {_mm256_permutevar8x32_ps(r.v, _mm256_set1_epi32(k))};
}
template <int k>
inline Fv LanePair(Row8 a, Row8 b) {
  return {_mm256_blend_ps(Lane<k>(a).v, Lane<k>(b).v, 0xF0)};
}

#include "rasterizer.inc"

}  // namespace avx2
VOK_AVX2_END
#endif


// The loop for a state: the general one, or a kernel of the width the state names.
TriangleFunction KernelFor(const PixelState& ps) {
  if (ps.kernel < 1 || ps.kernel > 16) return ShadeTriangles;
  const bool modulated = ps.kernel > 8 && ps.texColour && ps.diffColour && ps.texAlpha && ps.diffAlpha;
#if defined(VOK_LANES_AVX2)
  if (ps.kernelLanes == 8) return modulated ? avx2::kModulated[ps.kernel - 9] : avx2::kKernels[ps.kernel - 1];
#endif
#if defined(__SSE2__)
  if (ps.kernelLanes == 4) return modulated ? sse2::kModulated[ps.kernel - 9] : sse2::kKernels[ps.kernel - 1];
#endif
  return ShadeTriangles;
}

}  // namespace

int WidestSpanKernel() {
#if defined(VOK_LANES_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return 8;
#endif
#if defined(__SSE2__)
  return 4;
#else
  return 0;
#endif
}

void SelectSpanKernel(PixelState& ps) {
  ps.kernel = 0;
  ps.kernelLanes = WidestSpanKernel();
  if (ps.kernelLanes == 0) return;
  if (ps.flat || ps.specularAdd || ps.alphaTest || ps.writeMask != 0xFFFFFFFFu) return;
  if (ps.blend && !(ps.srcBlend == D3DBLEND_SRCALPHA && ps.dstBlend == D3DBLEND_INVSRCALPHA &&
                    ps.blendOp == D3DBLENDOP_ADD))
    return;
  // Stage 0 alone, each of colour and alpha one of: texture, diffuse, their product.
  ps.texColour = ps.texAlpha = false;
  ps.diffColour = ps.diffAlpha = true;
  if (ps.stageCount > 1) return;
  if (ps.stageCount == 1) {
    const StageProgram& p = ps.stages[0];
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
      if (op == D3DTOP_MODULATE && plain(a1) && plain(a2) && isTex(a1) != isTex(a2)) {
        tex = diff = true;
        return true;
      }
      return false;
    };
    if (!classify(p.colorOp, p.colorArg1, p.colorArg2, ps.texColour, ps.diffColour)) return;
    if (p.alphaOp != D3DTOP_DISABLE && !classify(p.alphaOp, p.alphaArg1, p.alphaArg2, ps.texAlpha, ps.diffAlpha))
      return;
  }
  const bool texture = ps.needTexture;
  bool wrap = true;
  if (texture) {
    const Sampler& s = ps.sampler;
    if (s.needsLod || s.magFilter != D3DTEXF_POINT) return;
    const MipLevel& l = s.levels[s.base];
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
  ps.kernel = 1 + ((texture ? 8 : 0) | (ps.blend ? 4 : 0) | (ps.depthTest ? 2 : 0) | (wrap ? 1 : 0));
}

void RasterizeBand(const Triangle* triangles, size_t count, const PixelState* states, const RenderTarget& rt,
                   int band, int bands, int blockShift) {
  // Runs of triangles of one state go to its loop together.
  for (size_t n = 0; n < count;) {
    const uint32_t state = triangles[n].state;
    size_t end = n + 1;
    while (end < count && triangles[end].state == state) ++end;
    const PixelState& ps = states[state];
    KernelFor(ps)(triangles + n, nullptr, end - n, ps, rt, band, bands, blockShift);
    n = end;
  }
}

void RasterizeBand(const Triangle* triangles, const uint32_t* order, size_t count, const PixelState* states,
                   const RenderTarget& rt, int band, int bands, int blockShift) {
  for (size_t n = 0; n < count;) {
    const uint32_t state = triangles[order[n]].state;
    size_t end = n + 1;
    while (end < count && triangles[order[end]].state == state) ++end;
    const PixelState& ps = states[state];
    KernelFor(ps)(triangles, order + n, end - n, ps, rt, band, bands, blockShift);
    n = end;
  }
}

}  // namespace vokd3d8

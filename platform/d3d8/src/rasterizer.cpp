// Scan conversion. Pixel centres sit at integer coordinates; a pixel is drawn
// when its centre is inside the triangle, or on a top or left edge (the
// platform's top-left rule), tested exactly on 1/256-pixel fixed-point
// positions with 64-bit edge functions.
#include "rasterizer.h"

#include <algorithm>
#include <cmath>

#include "blend.h"
#include "depth_buffer.h"

namespace vokd3d8 {

namespace {

constexpr int64_t kOne = int64_t{1} << kSubPixelBits;

inline int64_t CeilDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }
inline int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// Branch-free; NaN becomes 0.
inline float Clamp01(float v) {
  v = v > 0.0f ? v : 0.0f;
  return v < 1.0f ? v : 1.0f;
}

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

void Attributes(const ScreenVertex& v, float out[kAttrCount]) {
  out[kQ] = v.q;
  out[kZ] = v.z;
  for (int i = 0; i < 4; ++i) out[kR + i] = v.diffuse[i] * v.q;
  for (int i = 0; i < 3; ++i) out[kSR + i] = v.specular[i] * v.q;
  out[kU] = v.uv[0] * v.q;
  out[kV] = v.uv[1] * v.q;
}

}  // namespace

bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const ScreenVertex& provoking, int cullMode, const PixelState& ps, Triangle& t) {
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    // Positions beyond the guard band never reach here from the clipper;
    // pre-transformed vertices that far out are dropped.
    if (!(std::fabs(v[i]->x) < 32768.0f) || !(std::fabs(v[i]->y) < 32768.0f)) return false;
    X[i] = std::llrint(static_cast<double>(v[i]->x) * kOne);
    Y[i] = std::llrint(static_cast<double>(v[i]->y) * kOne);
  }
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
  t.xmin = static_cast<int>(std::max<int64_t>(CeilDiv(minX, kOne), ps.clipX0));
  t.xmax = static_cast<int>(std::min<int64_t>(FloorDiv(maxX, kOne), ps.clipX1 - 1));
  t.ymin = static_cast<int>(std::max<int64_t>(CeilDiv(minY, kOne), ps.clipY0));
  t.ymax = static_cast<int>(std::min<int64_t>(FloorDiv(maxY, kOne), ps.clipY1 - 1));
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

  float A[3][kAttrCount];
  for (int i = 0; i < 3; ++i) Attributes(*v[i], A[i]);
  const double x0 = static_cast<double>(X[0]) / kOne, y0 = static_cast<double>(Y[0]) / kOne;
  const double x1 = static_cast<double>(X[1]) / kOne - x0, y1 = static_cast<double>(Y[1]) / kOne - y0;
  const double x2 = static_cast<double>(X[2]) / kOne - x0, y2 = static_cast<double>(Y[2]) / kOne - y0;
  const double inv = 1.0 / (x1 * y2 - x2 * y1);
  const double rx = t.xmin - x0, ry = t.ymin - y0;
  for (int k = 0; k < kAttrCount; ++k) {
    const double d1 = static_cast<double>(A[1][k]) - A[0][k], d2 = static_cast<double>(A[2][k]) - A[0][k];
    const double gx = (d1 * y2 - d2 * y1) * inv, gy = (d2 * x1 - d1 * x2) * inv;
    t.dx[k] = static_cast<float>(gx);
    t.dy[k] = static_cast<float>(gy);
    t.a[k] = static_cast<float>(A[0][k] + gx * rx + gy * ry);
  }
  for (int i = 0; i < 4; ++i) t.flatDiffuse[i] = provoking.diffuse[i];
  for (int i = 0; i < 4; ++i) t.flatSpecular[i] = provoking.specular[i];
  return true;
}

namespace {

void ShadeSpan(const Triangle& t, const PixelState& ps, const RenderTarget& rt, int y, int lo, int hi) {
  float a[kAttrCount];
  const float fx = static_cast<float>(lo - t.xmin), fy = static_cast<float>(y - t.ymin);
  for (int k = 0; k < kAttrCount; ++k) a[k] = t.a[k] + t.dx[k] * fx + t.dy[k] * fy;
  uint32_t* color = rt.color + static_cast<size_t>(y) * rt.colorPitch;
  uint16_t* depth = rt.depth ? rt.depth + static_cast<size_t>(y) * rt.depthPitch : nullptr;
  const bool depthTest = ps.depthTest && depth;
  const float texW = ps.needTexture ? static_cast<float>(ps.sampler.levels[ps.sampler.base].width) : 0.0f;
  const float texH = ps.needTexture ? static_cast<float>(ps.sampler.levels[ps.sampler.base].height) : 0.0f;

  for (int x = lo; x <= hi; ++x) {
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
  next:
    for (int k = 0; k < kAttrCount; ++k) a[k] += t.dx[k];
  }
}


// The same arithmetic as ShadeSpan for the states SelectSpanKernel accepts,
// with the choices made at compile time.
template <bool kTexture, bool kBlend, bool kDepth, bool kWrap>
void FastSpan(const Triangle& t, const PixelState& ps, const RenderTarget& rt, int y, int lo, int hi) {
  const float fx = static_cast<float>(lo - t.xmin), fy = static_cast<float>(y - t.ymin);
  // The attributes live in registers: q, z, colour, texture coordinates.
  float q = t.a[kQ] + t.dx[kQ] * fx + t.dy[kQ] * fy, z = t.a[kZ] + t.dx[kZ] * fx + t.dy[kZ] * fy;
  float r = t.a[kR] + t.dx[kR] * fx + t.dy[kR] * fy, g = t.a[kG] + t.dx[kG] * fx + t.dy[kG] * fy;
  float b = t.a[kB] + t.dx[kB] * fx + t.dy[kB] * fy, al = t.a[kA] + t.dx[kA] * fx + t.dy[kA] * fy;
  float u = t.a[kU] + t.dx[kU] * fx + t.dy[kU] * fy, v = t.a[kV] + t.dx[kV] * fx + t.dy[kV] * fy;
  const float dq = t.dx[kQ], dz = t.dx[kZ], dr = t.dx[kR], dg = t.dx[kG], db = t.dx[kB], da = t.dx[kA];
  const float du = t.dx[kU], dv = t.dx[kV];
  uint32_t* color = rt.color + static_cast<size_t>(y) * rt.colorPitch;
  uint16_t* depth = kDepth ? rt.depth + static_cast<size_t>(y) * rt.depthPitch : nullptr;
  const MipLevel& level = ps.sampler.levels[kTexture ? ps.sampler.base : 0];
  const uint32_t* texels = level.texels;
  const int texWidth = level.width;
  const float texW = kTexture ? static_cast<float>(level.width) : 0.0f;
  const float texH = kTexture ? static_cast<float>(level.height) : 0.0f;
  const int maskU = level.width - 1, maskV = level.height - 1;
  const float* lut = sampling::kByteToFloat.v;
  const bool tc = ps.texColour, dc = ps.diffColour, ta = ps.texAlpha, dA = ps.diffAlpha;
  const int depthFunc = ps.depthFunc;
  const bool depthWrite = ps.depthWrite;
  for (int x = lo; x <= hi; ++x, q += dq, z += dz, r += dr, g += dg, b += db, al += da, u += du, v += dv) {
    uint16_t zq = 0;
    if (kDepth) {
      zq = QuantizeDepth(z);
      if (!DepthPasses(depthFunc, zq, depth[x])) continue;
    }
    const float w = 1.0f / q;
    float c[4] = {r * w, g * w, b * w, al * w};
    if (kTexture) {
      const float su = u * w, sv = v * w;
      int ix = sampling::FastFloor(sampling::Bound(su * texW)), iy = sampling::FastFloor(sampling::Bound(sv * texH));
      if (kWrap) {
        ix &= maskU;
        iy &= maskV;
      } else {
        ix = ix < 0 ? 0 : (ix > maskU ? maskU : ix);
        iy = iy < 0 ? 0 : (iy > maskV ? maskV : iy);
      }
      const uint32_t texel = texels[static_cast<size_t>(iy) * texWidth + ix];
      const float tr = lut[(texel >> 16) & 0xFF], tg = lut[(texel >> 8) & 0xFF], tb = lut[texel & 0xFF];
      const float tA = lut[texel >> 24];
      c[0] = tc ? (dc ? tr * c[0] : tr) : c[0];
      c[1] = tc ? (dc ? tg * c[1] : tg) : c[1];
      c[2] = tc ? (dc ? tb * c[2] : tb) : c[2];
      c[3] = ta ? (dA ? tA * c[3] : tA) : c[3];
    }
    uint32_t out;
    if (kBlend) {
      const uint32_t old = color[x];
      const float sa = Clamp01(c[3]), ia = 1.0f - sa;
      float o[4];
      o[0] = Clamp01(c[0]) * sa + lut[(old >> 16) & 0xFF] * ia;
      o[1] = Clamp01(c[1]) * sa + lut[(old >> 8) & 0xFF] * ia;
      o[2] = Clamp01(c[2]) * sa + lut[old & 0xFF] * ia;
      o[3] = sa * sa + lut[old >> 24] * ia;
      out = Pack(o);
    } else {
      out = Pack(c);
    }
    color[x] = out;
    if (kDepth && depthWrite) depth[x] = zq;
  }
}

using SpanFunction = void (*)(const Triangle&, const PixelState&, const RenderTarget&, int, int, int);

// Kernel n (1..16) is FastSpan with the bits of n - 1 as its four choices.
constexpr SpanFunction kSpans[] = {
    ShadeSpan,
    FastSpan<false, false, false, false>, FastSpan<false, false, false, true>,
    FastSpan<false, false, true, false>,  FastSpan<false, false, true, true>,
    FastSpan<false, true, false, false>,  FastSpan<false, true, false, true>,
    FastSpan<false, true, true, false>,   FastSpan<false, true, true, true>,
    FastSpan<true, false, false, false>,  FastSpan<true, false, false, true>,
    FastSpan<true, false, true, false>,   FastSpan<true, false, true, true>,
    FastSpan<true, true, false, false>,   FastSpan<true, true, false, true>,
    FastSpan<true, true, true, false>,    FastSpan<true, true, true, true>,
};

}  // namespace

void SelectSpanKernel(PixelState& ps) {
  ps.kernel = 0;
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
  uint32_t current = 0xFFFFFFFFu;
  const PixelState* psp = nullptr;
  SpanFunction span = nullptr;
  for (size_t n = 0; n < count; ++n) {
    const Triangle& t = triangles[n];
    if (t.state != current) {
      current = t.state;
      psp = &states[current];
      span = kSpans[psp->kernel >= 0 && psp->kernel <= 16 ? psp->kernel : 0];
    }
    const PixelState& ps = *psp;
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
      span(t, ps, rt, y, static_cast<int>(lo), static_cast<int>(hi));
    }
  }
}

}  // namespace vokd3d8

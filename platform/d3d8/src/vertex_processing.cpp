// Transform and lighting. Lighting runs in camera space: positions by
// World * View, normals by the inverse transpose of its 3x3 part, the sum of
// the enabled directional lights, then clamping of both colours to 0..1.
#include "vertex_processing.h"

#include <cmath>
#include <cstring>

#include "lanes_avx2.h"

namespace vokd3d8 {

namespace {

// The product is built in a local array, so out may be the same matrix as a or b. Vectors are rows
// here: the transform in a applies first, then b.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  std::memcpy(out, r, sizeof r);
}

// A zero vector stays zero; dividing by its length would fill it with NaN.
void Normalize3(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// Copies the packed colour out because vertex data need not be aligned for a uint32_t, then
// spreads it as red, green, blue, alpha: 0xFFFF0000 becomes 1, 0, 0, 1.
inline void LoadColour(const uint8_t* p, float out[4]) {
  uint32_t c;
  std::memcpy(&c, p, 4);
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

// Texture coordinates and the clip planes a transformed vertex is outside.
inline void FinishVertex(const VertexSetup& s, const uint8_t* data, ClipVertex& o) {
  const FvfLayout& l = s.layout;
  if (s.texCoordSet >= 0) {
    std::memcpy(o.uv, data + l.texCoord[s.texCoordSet], 8);
  } else {
    o.uv[0] = o.uv[1] = 0.0f;
  }
  // Only x and y get the wider limit; depth is held to 0..w. With a guard band of 4 and w of 2, an
  // x of 7 counts as inside and 9 sets kClipRight.
  const float w = o.pos[3], g = s.guardBand * w;
  o.outcode = (o.pos[2] < 0.0f ? kClipNear : 0u) | (o.pos[2] > w ? kClipFar : 0u) |
              (o.pos[0] < -g ? kClipLeft : 0u) | (o.pos[0] > g ? kClipRight : 0u) |
              (o.pos[1] < -g ? kClipBottom : 0u) | (o.pos[1] > g ? kClipTop : 0u);
  // Written as a negation so that a NaN w is caught along with zero and negative ones; such a
  // vertex cannot be divided by w and has to count as outside the near plane.
  if (!(w > 0.0f)) o.outcode |= kClipNear;
}

// A vertex colour is chosen only if the layout carries it, so later code can read the chosen
// source without checking offsets. Everything else falls back to the material.
int ResolveSource(DWORD source, bool colourVertex, const FvfLayout& l) {
  if (!colourVertex) return D3DMCS_MATERIAL;
  if (source == D3DMCS_COLOR1 && l.diffuse >= 0) return D3DMCS_COLOR1;
  if (source == D3DMCS_COLOR2 && l.specular >= 0) return D3DMCS_COLOR2;
  return D3DMCS_MATERIAL;
}

}  // namespace

void PrepareVertexSetup(const DeviceState& state, const FvfLayout& layout, float guardBand, VertexSetup& s) {
  const DWORD* rs = state.renderStates;
  s.layout = layout;
  s.guardBand = guardBand;
  float world[4][4], view[4][4], proj[4][4];
  std::memcpy(world, state.world[0].m, sizeof world);
  std::memcpy(view, state.view.m, sizeof view);
  std::memcpy(proj, state.projection.m, sizeof proj);
  // World times view comes first because the full product, and the normal matrix below, are both
  // built from it.
  Multiply(world, view, s.worldView);
  Multiply(s.worldView, proj, s.wvp);

  // Cofactors of the 3x3 part divided by the determinant: the inverse transpose.
  const float(*m)[4] = s.worldView;
  // The index order already holds the alternating signs, so no separate negation is needed. For a
  // scale of (2, 1, 1) the diagonal is 1, 2, 2 and the determinant 2, which gives normals a scale
  // of (0.5, 1, 1).
  float c[3][3];
  c[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  c[0][1] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  c[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  c[1][0] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  c[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  c[1][2] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  c[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  c[2][1] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  c[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const float det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
  // A singular matrix, such as one scaling an axis to zero, yields an all-zero normal matrix
  // instead of infinities.
  const float inv = det != 0.0f ? 1.0f / det : 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.normalMatrix[i][j] = c[i][j] * inv;

  s.lighting = rs[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;
  s.normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  s.specularEnable = rs[D3DRS_SPECULARENABLE] != FALSE;
  s.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
  const bool colourVertex = rs[D3DRS_COLORVERTEX] != FALSE;
  s.diffuseSource = ResolveSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], colourVertex, layout);
  s.ambientSource = ResolveSource(rs[D3DRS_AMBIENTMATERIALSOURCE], colourVertex, layout);
  s.specularSource = ResolveSource(rs[D3DRS_SPECULARMATERIALSOURCE], colourVertex, layout);
  s.emissiveSource = ResolveSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], colourVertex, layout);
  const DWORD amb = rs[D3DRS_AMBIENT];
  s.globalAmbient[0] = static_cast<float>((amb >> 16) & 0xFF) / 255.0f;
  s.globalAmbient[1] = static_cast<float>((amb >> 8) & 0xFF) / 255.0f;
  s.globalAmbient[2] = static_cast<float>(amb & 0xFF) / 255.0f;
  s.material = state.material;

  // The setup may be reused between draws, so lights of the previous one must go first.
  s.lights.clear();
  for (const auto& [index, slot] : state.lights) {
    (void)index;
    if (!slot.enabled || slot.light.Type != D3DLIGHT_DIRECTIONAL) continue;
    const D3DLIGHT8& l = slot.light;
    DirectionalLight d;
    const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
    // Directions are given in world space and point away from the light. Only the 3x3 part of the
    // view applies, as a direction has no position, and the sign turns it round: (0, 0, 1) under
    // an identity view becomes (0, 0, -1).
    for (int j = 0; j < 3; ++j) d.toLight[j] = -(dir[0] * view[0][j] + dir[1] * view[1][j] + dir[2] * view[2][j]);
    // Done after the transform, since neither the given direction nor the view need keep unit
    // length.
    Normalize3(d.toLight);
    d.ambient[0] = l.Ambient.r, d.ambient[1] = l.Ambient.g, d.ambient[2] = l.Ambient.b;
    d.diffuse[0] = l.Diffuse.r, d.diffuse[1] = l.Diffuse.g, d.diffuse[2] = l.Diffuse.b;
    d.specular[0] = l.Specular.r, d.specular[1] = l.Specular.g, d.specular[2] = l.Specular.b;
    s.lights.push_back(d);
  }

  // The low 16 bits select the set; the flags above them are masked off. A set that the layout
  // lacks, or one with fewer than two floats, becomes -1, and the vertices then get 0, 0.
  const DWORD set = state.stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  s.texCoordSet = (set < layout.texCount && layout.texCoordSize[set] >= 2) ? static_cast<int>(set) : -1;
  s.lanes = WidestVertexLanes();
}

namespace {

// One vertex at a time: the lane operations on plain floats.
namespace one {

constexpr int kLanes = 1;

// The included vertex loop is compiled once in this namespace and once in avx2, against the same
// names. An operation added for it must exist in both, with equal results, or the output would
// depend on the processor.
struct V {
  float v;
  static V Set(float f) { return {f}; }
  static V Load(const float* p) { return {*p}; }
  void Store(float* p) const { *p = v; }
};
using M = bool;
inline V operator+(V a, V b) { return {a.v + b.v}; }
inline V operator*(V a, V b) { return {a.v * b.v}; }
inline V operator/(V a, V b) { return {a.v / b.v}; }
inline V Negate(V a) { return {-a.v}; }
inline V Sqrt(V a) { return {std::sqrt(a.v)}; }
inline V Pow(V a, float p) { return {std::pow(a.v, p)}; }
inline M Greater(V a, V b) { return a.v > b.v; }
inline M Less(V a, V b) { return a.v < b.v; }
inline M LessEqual(V a, V b) { return a.v <= b.v; }
inline M Not(M m) { return !m; }
inline M And(M a, M b) { return a && b; }
inline V Select(M m, V a, V b) { return m ? a : b; }

#include "vertex_processing.inc"

}  // namespace one

#if defined(VOK_LANES_AVX2)
// Eight vertices at a time.
VOK_AVX2_BEGIN
namespace avx2 {

constexpr int kLanes = 8;

using V = lanes8::F;
// Each lane is all ones or all zeros, as the comparisons below produce it; Not, And and Select
// rely on that.
struct M {
  __m256 v;
};
// AVX2 has no power instruction, so the lanes go through std::pow one by one, just as in the
// single-vertex version. The aligned store and load need the 32-byte alignment of x.
inline V Pow(V a, float p) {
  alignas(32) float x[8];
  _mm256_store_ps(x, a.v);
  for (float& f : x) f = std::pow(f, p);
  return {_mm256_load_ps(x)};
}
// The ordered comparisons are false when either side is NaN, like the plain operators in namespace
// one.
inline M Greater(V a, V b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
inline M Less(V a, V b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
inline M LessEqual(V a, V b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
inline M Not(M m) { return {_mm256_xor_ps(m.v, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))}; }
inline M And(M a, M b) { return {_mm256_and_ps(a.v, b.v)}; }
// The blend takes its second operand where the mask is set, hence b before a.
inline V Select(M m, V a, V b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }

#include "vertex_processing.inc"

}  // namespace avx2
VOK_AVX2_END
#endif

}  // namespace

int WidestVertexLanes() {
#if defined(VOK_LANES_AVX2)
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return 8;
#endif
  return 1;
}

void ProcessVertices(const VertexSetup& s, const uint8_t* data, UINT stride, UINT count, ClipVertex* out) {
  const FvfLayout& l = s.layout;
  if (l.pretransformed) {
    // Screen x, y, z and 1/w as given; never lit, never clipped.
    for (UINT i = 0; i < count; ++i, data += stride) {
      ClipVertex& o = out[i];
      std::memcpy(o.pos, data, sizeof o.pos);
      // Vertices without colours get opaque white diffuse and zero specular.
      float vd[4] = {1, 1, 1, 1}, vs[4] = {0, 0, 0, 0};
      if (l.diffuse >= 0) LoadColour(data + l.diffuse, vd);
      if (l.specular >= 0) LoadColour(data + l.specular, vs);
      std::memcpy(o.diffuse, vd, sizeof vd);
      std::memcpy(o.specular, vs, sizeof vs);
      if (s.texCoordSet >= 0) {
        std::memcpy(o.uv, data + l.texCoord[s.texCoordSet], 8);
      } else {
        o.uv[0] = o.uv[1] = 0.0f;
      }
      // A zero outcode marks the vertex as inside every plane, whatever its position.
      o.outcode = 0;
    }
    return;
  }
  // Counts the vertices the wide loop has finished; it stays zero when that loop is not used.
  UINT done = 0;
#if defined(VOK_LANES_AVX2)
  if (s.lanes == 8) done = avx2::ProcessGroups(s, data, stride, count, out);
#endif
  // Takes up where the wide loop stopped: after 16 of 21 vertices it handles the last 5. The cast
  // makes the byte offset a size_t product, which a 32-bit one could overflow.
  one::ProcessGroups(s, data + static_cast<size_t>(done) * stride, stride, count - done, out + done);
}

}  // namespace vokd3d8

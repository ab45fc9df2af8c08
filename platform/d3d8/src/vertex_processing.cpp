// Transform and lighting. Lighting runs in camera space: positions by
// World * View, normals by the inverse transpose of its 3x3 part, the sum of
// the enabled directional lights, then clamping of both colours to 0..1.
#include "vertex_processing.h"

#include <cmath>
#include <cstring>

namespace vokd3d8 {

namespace {

// Turns raw vertex bytes into clip-space vertices with colours, in two steps. PrepareVertexSetup
// runs first, once per draw, and boils the device state down to matrices, resolved colour sources
// and camera-space lights. ProcessVertices then reads only that setup and the vertex data, so a
// state change has no effect until the setup is built again. Pretransformed vertices pass through
// with their colours, unlit ones are just transformed, and the rest go through the light loop.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  // The product is built aside so that out may be the same array as a or b.
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  std::memcpy(out, r, sizeof r);
}

void Normalize3(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector stays zero, which avoids a division by zero; in later dot products it
  // contributes nothing.
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// Unpacks a D3DCOLOR, stored as 0xAARRGGBB, into r, g, b, a order. 0xFF8000FF becomes about 0.502,
// 0, 1, 1. The memcpy is there because a vertex offset need not be aligned for a uint32_t.
inline void LoadColour(const uint8_t* p, float out[4]) {
  uint32_t c;
  std::memcpy(&c, p, 4);
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Falls back to the material when vertex colours are off or the layout lacks the requested one; a
// negative offset means absent. The light code can then trust the result without checking the
// layout for each vertex.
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
  // With row vectors the left matrix applies first, so world comes before view. The intermediate
  // product is kept since lighting needs camera space.
  Multiply(world, view, s.worldView);
  Multiply(s.worldView, proj, s.wvp);

  // Cofactors of the 3x3 part divided by the determinant: the inverse transpose.
  const float(*m)[4] = s.worldView;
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
  // Expands along the first row, reusing the cofactors just computed. For a scale of (2, 1, 1) it
  // is 2, and the normal's x factor becomes 1/2 while y and z stay 1.
  const float det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
  // A flattened world-view matrix has no inverse. The zero matrix then makes the normals zero,
  // leaving ambient and emissive light.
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

  // A setup may be reused between draws; without this the lights of the previous draw would add
  // up.
  s.lights.clear();
  for (const auto& [index, slot] : state.lights) {
    (void)index;
    if (!slot.enabled || slot.light.Type != D3DLIGHT_DIRECTIONAL) continue;
    const D3DLIGHT8& l = slot.light;
    DirectionalLight d;
    const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
    // Light directions are given in world space, so only the view matrix applies, and its
    // translation row is left out because a direction has no position. The minus turns the
    // direction of travel into the direction towards the light: (0, 0, 1) under an identity view
    // gives (0, 0, -1).
    for (int j = 0; j < 3; ++j) d.toLight[j] = -(dir[0] * view[0][j] + dir[1] * view[1][j] + dir[2] * view[2][j]);
    Normalize3(d.toLight);
    d.ambient[0] = l.Ambient.r, d.ambient[1] = l.Ambient.g, d.ambient[2] = l.Ambient.b;
    d.diffuse[0] = l.Diffuse.r, d.diffuse[1] = l.Diffuse.g, d.diffuse[2] = l.Diffuse.b;
    d.specular[0] = l.Specular.r, d.specular[1] = l.Specular.g, d.specular[2] = l.Specular.b;
    s.lights.push_back(d);
  }

  const DWORD set = state.stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  // Sets with fewer than two floats are refused, as ProcessVertices copies eight bytes of u and v.
  s.texCoordSet = (set < layout.texCount && layout.texCoordSize[set] >= 2) ? static_cast<int>(set) : -1;
}

// out must have room for count entries, and setup must come from the layout that data really has,
// since all reads use its offsets.
void ProcessVertices(const VertexSetup& s, const uint8_t* data, UINT stride, UINT count, ClipVertex* out) {
  const FvfLayout& l = s.layout;
  const D3DMATERIAL8& mat = s.material;
  for (UINT i = 0; i < count; ++i, data += stride) {
    ClipVertex& o = out[i];
    float p[4] = {0, 0, 0, 1};
    // Pretransformed positions carry a fourth float, 1/w. Others read three, and p[3] keeps its 1.
    std::memcpy(p, data, l.pretransformed ? 16 : 12);
    // A vertex without colours counts as opaque white with zero specular.
    float vd[4] = {1, 1, 1, 1}, vs[4] = {0, 0, 0, 0};
    if (l.diffuse >= 0) LoadColour(data + l.diffuse, vd);
    if (l.specular >= 0) LoadColour(data + l.specular, vs);
    if (s.texCoordSet >= 0) {
      std::memcpy(o.uv, data + l.texCoord[s.texCoordSet], 8);
    } else {
      o.uv[0] = o.uv[1] = 0.0f;
    }

    if (l.pretransformed) {
      // Screen x, y, z and 1/w as given; never lit, never clipped.
      std::memcpy(o.pos, p, sizeof o.pos);
      std::memcpy(o.diffuse, vd, sizeof vd);
      std::memcpy(o.specular, vs, sizeof vs);
      o.outcode = 0;
      continue;
    }

    const float(*m)[4] = s.wvp;
    for (int j = 0; j < 4; ++j) o.pos[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    const float w = o.pos[3], g = s.guardBand * w;
    // Depth must lie in 0..w, while x and y get the wider guard band. With guardBand 2 and w = 5
    // the limit is 10, so x = 12 sets kClipRight. Several bits can be set at once.
    o.outcode = (o.pos[2] < 0.0f ? kClipNear : 0u) | (o.pos[2] > w ? kClipFar : 0u) |
                (o.pos[0] < -g ? kClipLeft : 0u) | (o.pos[0] > g ? kClipRight : 0u) |
                (o.pos[1] < -g ? kClipBottom : 0u) | (o.pos[1] > g ? kClipTop : 0u);
    // Marks vertices at or behind the eye, which cannot be divided by w. The negated test also
    // catches a NaN.
    if (!(w > 0.0f)) o.outcode |= kClipNear;

    if (!s.lighting) {
      std::memcpy(o.diffuse, vd, sizeof vd);
      std::memcpy(o.specular, vs, sizeof vs);
      continue;
    }

    // Each source pointer addresses four consecutive floats, either an unpacked vertex colour or a
    // material colour starting at its r member.
    const float* ca = s.ambientSource == D3DMCS_COLOR1 ? vd : s.ambientSource == D3DMCS_COLOR2 ? vs : &mat.Ambient.r;
    const float* cd = s.diffuseSource == D3DMCS_COLOR1 ? vd : s.diffuseSource == D3DMCS_COLOR2 ? vs : &mat.Diffuse.r;
    const float* cs = s.specularSource == D3DMCS_COLOR1 ? vd : s.specularSource == D3DMCS_COLOR2 ? vs : &mat.Specular.r;
    const float* ce = s.emissiveSource == D3DMCS_COLOR1 ? vd : s.emissiveSource == D3DMCS_COLOR2 ? vs : &mat.Emissive.r;

    float ambient[3] = {s.globalAmbient[0], s.globalAmbient[1], s.globalAmbient[2]};
    float diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    float n[3] = {0, 0, 0};
    const bool hasNormal = l.normal >= 0;
    if (hasNormal) {
      float ni[3];
      std::memcpy(ni, data + l.normal, 12);
      for (int j = 0; j < 3; ++j)
        n[j] = ni[0] * s.normalMatrix[0][j] + ni[1] * s.normalMatrix[1][j] + ni[2] * s.normalMatrix[2][j];
      // Without this step a scaled world changes the brightness: a uniform scale of 2 halves the
      // normals and with them the diffuse light.
      if (s.normalize) Normalize3(n);
    }
    // Stands for a viewer infinitely far away, on the negative z side in camera space.
    float toEye[3] = {0, 0, -1};
    if (hasNormal && s.specularEnable && s.localViewer) {
      const float(*wv)[4] = s.worldView;
      // The eye is the origin of camera space, so the vector to it is the negated position.
      for (int j = 0; j < 3; ++j) toEye[j] = -(p[0] * wv[0][j] + p[1] * wv[1][j] + p[2] * wv[2][j] + wv[3][j]);
      Normalize3(toEye);
    }
    for (const DirectionalLight& light : s.lights) {
      // Ambient light needs no normal, so it is added before the tests that skip the rest.
      for (int j = 0; j < 3; ++j) ambient[j] += light.ambient[j];
      if (!hasNormal) continue;
      const float ndotl = n[0] * light.toLight[0] + n[1] * light.toLight[1] + n[2] * light.toLight[2];
      if (ndotl <= 0.0f) continue;
      // An unnormalized normal can push the product above 1, which would overdrive the light.
      const float d = ndotl > 1.0f ? 1.0f : ndotl;
      for (int j = 0; j < 3; ++j) diffuse[j] += light.diffuse[j] * d;
      if (s.specularEnable) {
        // The half vector between light and eye; the closer the normal is to it, the stronger the
        // highlight.
        float h[3] = {light.toLight[0] + toEye[0], light.toLight[1] + toEye[1], light.toLight[2] + toEye[2]};
        Normalize3(h);
        const float ndoth = n[0] * h[0] + n[1] * h[1] + n[2] * h[2];
        if (ndoth > 0.0f) {
          // Higher powers narrow the highlight: 0.9 gives about 0.35 at power 10. Power 0 skips
          // pow and uses the full light colour.
          const float f = mat.Power == 0.0f ? 1.0f : std::pow(ndoth, mat.Power);
          for (int j = 0; j < 3; ++j) specular[j] += light.specular[j] * f;
        }
      }
    }
    // Clamping waits until the whole sum is known. Ambient 0.5 x 0.4 plus diffuse 1 x 0.9 makes
    // 1.1 and is stored as 1.
    for (int j = 0; j < 3; ++j) o.diffuse[j] = Clamp01(ca[j] * ambient[j] + cd[j] * diffuse[j] + ce[j]);
    // Alpha comes from the diffuse source alone; lights do not change it.
    o.diffuse[3] = Clamp01(cd[3]);
    if (s.specularEnable) {
      for (int j = 0; j < 3; ++j) o.specular[j] = Clamp01(cs[j] * specular[j]);
      o.specular[3] = Clamp01(cs[3]);
    } else {
      // With specular off, the vertex's own specular colour passes on unlit, or zeros if it has
      // none.
      std::memcpy(o.specular, vs, sizeof vs);
    }
  }
}

}  // namespace vokd3d8

// The eight-vertex transform and lighting loop against the one-vertex loop:
// random layouts, matrices, materials, lights and vertices (zero normals and
// lights behind included), counts that leave a tail; every output must be
// the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "vertex_processing.h"

namespace {

using namespace vokd3d8;

// The seed is fixed, so each run of a given build tests the same cases and a round number in a
// failure message can be replayed. Every draw advances the one engine, so adding, removing or
// reordering a draw changes all the cases after it.
struct Random {
  std::mt19937 engine{20270103};
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
};

// Equal bits, or both NaN (the payload of a NaN is not kept by either loop).
bool Same(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  // Comparing bits is stricter than ==: 0.0f and -0.0f count as different here.
  return x == y;
}

VertexSetup RandomSetup(Random& r) {
  DWORD fvf = D3DFVF_XYZ;
  if (r.Int(0, 3) != 0) fvf |= D3DFVF_NORMAL;
  if (r.Int(0, 1)) fvf |= D3DFVF_DIFFUSE;
  if (r.Int(0, 1)) fvf |= D3DFVF_SPECULAR;
  if (r.Int(0, 1)) fvf |= D3DFVF_TEX1;
  VertexSetup s{};
  s.layout = DecodeFvf(fvf);
  for (auto* m : {&s.wvp, &s.worldView})
    for (auto& row : *m)
      for (float& f : row) f = r.Float(-2, 2);
  // About one entry in ten is exactly zero, a value the plain float range would hardly ever draw.
  for (auto& row : s.normalMatrix)
    for (float& f : row) f = r.Int(0, 9) == 0 ? 0.0f : r.Float(-2, 2);
  s.lighting = r.Int(0, 4) != 0;
  s.normalize = r.Int(0, 1);
  s.specularEnable = r.Int(0, 1);
  s.localViewer = r.Int(0, 1);
  int* sources[] = {&s.diffuseSource, &s.ambientSource, &s.specularSource, &s.emissiveSource};
  for (int* src : sources) {
    *src = r.Int(D3DMCS_MATERIAL, D3DMCS_COLOR2);
    // A colour source may name a vertex colour only if the layout holds one. A negative offset
    // means it is absent, so the choice falls back to the material; without this the setup would
    // point at data the vertices lack.
    if ((*src == D3DMCS_COLOR1 && s.layout.diffuse < 0) || (*src == D3DMCS_COLOR2 && s.layout.specular < 0))
      *src = D3DMCS_MATERIAL;
  }
  for (float& f : s.globalAmbient) f = r.Float(0, 1);
  // The range runs past 0 and 1 on both sides, so the two loops must also agree on material
  // colours outside the usual range.
  for (D3DCOLORVALUE* c : {&s.material.Diffuse, &s.material.Ambient, &s.material.Specular, &s.material.Emissive})
    *c = {r.Float(-0.2f, 1.2f), r.Float(-0.2f, 1.2f), r.Float(-0.2f, 1.2f), r.Float(-0.2f, 1.2f)};
  // A quarter of the setups get a power of exactly zero, the edge case of the specular exponent.
  s.material.Power = r.Int(0, 3) == 0 ? 0.0f : r.Float(0.5f, 60);
  for (int n = r.Int(0, 3); n > 0; --n) {
    DirectionalLight l{};
    for (float& f : l.toLight) f = r.Float(-1, 1);
    const float len = std::sqrt(l.toLight[0] * l.toLight[0] + l.toLight[1] * l.toLight[1] + l.toLight[2] * l.toLight[2]);
    for (float& f : l.toLight) f /= len;
    for (float* c : {l.ambient, l.diffuse, l.specular})
      for (int j = 0; j < 3; ++j) c[j] = r.Float(0, 1);
    s.lights.push_back(l);
  }
  s.texCoordSet = s.layout.texCount > 0 ? 0 : -1;
  s.guardBand = r.Float(1, 4);
  return s;
}

TEST(VertexLanesTest, EightVertexLoopGivesTheOneVertexLoopsBits) {
  // Asking for eight lanes below makes sense only where that loop can run, so other machines skip
  // the test.
  if (WidestVertexLanes() < 8) GTEST_SKIP() << "no eight-vertex loop on this machine";
  Random r;
  for (int round = 0; round < 300; ++round) {
    VertexSetup s = RandomSetup(r);
    // A count of 21 gives two groups of eight and a tail of five; a count below 8 is all tail.
    const UINT count = static_cast<UINT>(r.Int(1, 40));
    // Up to eight bytes of padding follow each vertex, so a loop that steps by the layout's size
    // instead of the stride gives different results.
    const UINT stride = s.layout.size + static_cast<UINT>(r.Int(0, 2)) * 4;
    std::vector<uint8_t> data(static_cast<size_t>(count) * stride);
    for (UINT i = 0; i < count; ++i) {
      uint8_t* v = data.data() + static_cast<size_t>(i) * stride;
      // This fills the whole vertex with floats, colours and padding too, so it must come before
      // the normal and colour writes below.
      for (UINT b = 0; b + 4 <= stride; b += 4) {
        const float f = r.Float(-3, 3);
        std::memcpy(v + b, &f, 4);
      }
      if (s.layout.normal >= 0 && r.Int(0, 7) == 0) std::memset(v + s.layout.normal, 0, 12);
      // Colours are packed 32-bit values, so they get raw random bits; the floats written above
      // would cover only a narrow set of patterns.
      for (int offset : {s.layout.diffuse, s.layout.specular}) {
        if (offset < 0) continue;
        const uint32_t c = static_cast<uint32_t>(r.engine());
        std::memcpy(v + offset, &c, 4);
      }
    }
    std::vector<ClipVertex> wide(count), single(count);
    // Only the lane count changes between the two calls, so any difference in the outputs comes
    // from the loop chosen.
    s.lanes = 8;
    ProcessVertices(s, data.data(), stride, count, wide.data());
    s.lanes = 1;
    ProcessVertices(s, data.data(), stride, count, single.data());
    for (UINT i = 0; i < count; ++i) {
      const ClipVertex &a = wide[i], &b = single[i];
      for (int j = 0; j < 4; ++j) {
        ASSERT_TRUE(Same(a.pos[j], b.pos[j])) << "round " << round << " vertex " << i << " pos " << j;
        ASSERT_TRUE(Same(a.diffuse[j], b.diffuse[j])) << "round " << round << " vertex " << i << " diffuse " << j;
        ASSERT_TRUE(Same(a.specular[j], b.specular[j])) << "round " << round << " vertex " << i << " specular " << j;
      }
      ASSERT_TRUE(Same(a.uv[0], b.uv[0]) && Same(a.uv[1], b.uv[1])) << "round " << round << " vertex " << i;
      ASSERT_EQ(a.outcode, b.outcode) << "round " << round << " vertex " << i;
    }
  }
}

}  // namespace

// Index reading and triangle assembly for lists, strips and fans.
#include "primitive_assembly.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vokd3d8 {

// Prepares a draw's vertices: ReadIndices widens the indices and finds their range, and
// AssembleTriangles turns them into triangles numbered relative to base, which must not exceed the
// smallest index used.
void ReadIndices(const void* data, bool wide, uint32_t count, std::vector<uint32_t>& out, uint32_t& first,
                 uint32_t& last) {
  out.resize(count);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t lo = 0xFFFFFFFFu, hi = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v;
    if (wide) {
      // memcpy allows index data at any alignment, where a cast pointer would not.
      std::memcpy(&v, bytes + 4 * static_cast<size_t>(i), 4);
    } else {
      uint16_t s;
      std::memcpy(&s, bytes + 2 * static_cast<size_t>(i), 2);
      v = s;
    }
    out[i] = v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  first = lo;
  last = hi;
}

void AssembleTriangles(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint32_t* indices, uint32_t base,
                       std::vector<AssembledTriangle>& out) {
  auto vertex = [&](uint32_t e) { return indices ? indices[e] - base : e; };
  // Triangles already in out are kept; new ones follow them.
  const size_t start = out.size();
  out.resize(start + primitiveCount);
  AssembledTriangle* t = out.data() + start;
  for (uint32_t p = 0; p < primitiveCount; ++p) {
    uint32_t a, b, c, provoking;
    if (type == D3DPT_TRIANGLELIST) {
      a = vertex(3 * p), b = vertex(3 * p + 1), c = vertex(3 * p + 2);
      provoking = a;
    } else if (type == D3DPT_TRIANGLESTRIP) {
      a = vertex(p), b = vertex(p + 1), c = vertex(p + 2);
      provoking = a;
      // Triangle 1 of a strip becomes 2, 1, 3, while its provoking vertex stays 1 because it was
      // taken before the swap.
      if (p & 1) std::swap(a, b);
    } else {
      a = vertex(0), b = vertex(p + 1), c = vertex(p + 2);
      provoking = b;
    }
    t[p] = {a, b, c, provoking};
  }
}

}  // namespace vokd3d8

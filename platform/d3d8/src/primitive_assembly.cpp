// Index reading and triangle assembly for lists, strips and fans.
#include "primitive_assembly.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vokd3d8 {

void ReadIndices(const void* data, bool wide, uint32_t count, std::vector<uint32_t>& out, uint32_t& first,
                 uint32_t& last) {
  out.resize(count);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t* o = out.data();
  // Starting values that the first index read replaces.
  uint32_t lo = 0xFFFFFFFFu, hi = 0;
  uint32_t i = 0;
#if defined(__SSE2__)
  if (!wide) {
    // Eight 16-bit indices at a time, widened by unpacking with zeros. The
    // bounds are kept as signed values offset by 0x8000, as SSE2 has only
    // signed 16-bit minimum and maximum.
    const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i mn = _mm_set1_epi16(0x7FFF), mx = offset;  // 0xFFFF and 0 once offset back
    for (; i + 8 <= count; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * static_cast<size_t>(i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi16(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 4), _mm_unpackhi_epi16(v, zero));
      // Flipping the top bit keeps unsigned order under signed compares: 0 becomes -32768 and
      // 0xFFFF becomes 32767.
      const __m128i s = _mm_xor_si128(v, offset);
      mn = _mm_min_epi16(mn, s);
      mx = _mm_max_epi16(mx, s);
    }
    alignas(16) uint16_t mins[8], maxs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(mins), _mm_xor_si128(mn, offset));
    _mm_store_si128(reinterpret_cast<__m128i*>(maxs), _mm_xor_si128(mx, offset));
    // With fewer than eight indices the loop above never ran, and this folds in 0xFFFF and 0,
    // which cannot hide the bounds the loop below finds.
    for (int j = 0; j < 8; ++j) {
      lo = std::min<uint32_t>(lo, mins[j]);
      hi = std::max<uint32_t>(hi, maxs[j]);
    }
  }
#endif
  // Takes up where the vector loop stopped: at most seven 16-bit indices, or all of the 32-bit
  // ones.
  for (; i < count; ++i) {
    uint32_t v;
    if (wide) {
      std::memcpy(&v, bytes + 4 * static_cast<size_t>(i), 4);
    } else {
      uint16_t s;
      std::memcpy(&s, bytes + 2 * static_cast<size_t>(i), 2);
      v = s;
    }
    o[i] = v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  first = lo;
  last = hi;
}

void AssembleTriangles(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint32_t* indices, uint32_t base,
                       std::vector<AssembledTriangle>& out) {
  // The subtraction is unsigned, so base must not exceed any index used: with base 10, indices 10,
  // 12, 11 give 0, 2, 1. A list reads 3 * primitiveCount elements, a strip or fan primitiveCount +
  // 2.
  auto vertex = [&](uint32_t e) { return indices ? indices[e] - base : e; };
  const size_t start = out.size();
  out.resize(start + primitiveCount);
  // Taken after the resize, which may move the storage.
  AssembledTriangle* t = out.data() + start;
  for (uint32_t p = 0; p < primitiveCount; ++p) {
    uint32_t a, b, c, provoking;
    if (type == D3DPT_TRIANGLELIST) {
      a = vertex(3 * p), b = vertex(3 * p + 1), c = vertex(3 * p + 2);
      provoking = a;
    } else if (type == D3DPT_TRIANGLESTRIP) {
      a = vertex(p), b = vertex(p + 1), c = vertex(p + 2);
      provoking = a;
      // Provoking was set before this swap, so it stays the strip's own first vertex: p = 1 gives
      // triangle 2, 1, 3 with provoking 1.
      if (p & 1) std::swap(a, b);
    } else {
      // Any type other than list or strip lands here as a fan. Flat colours come from the first
      // vertex after the shared one: p = 0 gives 0, 1, 2 with provoking 1.
      a = vertex(0), b = vertex(p + 1), c = vertex(p + 2);
      provoking = b;
    }
    t[p] = {a, b, c, provoking};
  }
}

}  // namespace vokd3d8

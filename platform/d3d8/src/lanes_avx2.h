// Eight float lanes with AVX2, for the loops chosen at run time on machines
// that have it: the span kernels and vertex processing. Not on Windows: its
// compilers do not align the stack for 32-byte values.
#ifndef VOK_D3D8_LANES_AVX2_H
#define VOK_D3D8_LANES_AVX2_H

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#include <immintrin.h>

#include <cmath>

#define VOK_LANES_AVX2 1

// Functions between VOK_AVX2_BEGIN and VOK_AVX2_END are compiled for AVX2,
// without FMA: a fused multiply-add would round differently from the loops
// that take fewer lanes.
#if defined(__clang__)
#define VOK_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VOK_AVX2_END _Pragma("clang attribute pop")
#else
#define VOK_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VOK_AVX2_END _Pragma("GCC pop_options")
#endif

VOK_AVX2_BEGIN
namespace vokd3d8::lanes8 {

struct F {
  __m256 v;
  static F Set(float f) { return {_mm256_set1_ps(f)}; }
  // lo in lanes 0-3, hi in lanes 4-7.
  static F Halves(float lo, float hi) { return {_mm256_set_m128(_mm_set1_ps(hi), _mm_set1_ps(lo))}; }
  static F Load(const float* p) { return {_mm256_load_ps(p)}; }
  void Store(float* p) const { _mm256_store_ps(p, v); }
};
inline F operator+(F a, F b) { return {_mm256_add_ps(a.v, b.v)}; }
inline F operator-(F a, F b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline F operator*(F a, F b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline F operator/(F a, F b) { return {_mm256_div_ps(a.v, b.v)}; }
inline F Min(F a, F b) { return {_mm256_min_ps(a.v, b.v)}; }  // b where either is NaN
inline F Max(F a, F b) { return {_mm256_max_ps(a.v, b.v)}; }
inline F Negate(F a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }
inline F Sqrt(F a) { return {_mm256_sqrt_ps(a.v)}; }

}  // namespace vokd3d8::lanes8
VOK_AVX2_END

#endif
#endif  // VOK_D3D8_LANES_AVX2_H

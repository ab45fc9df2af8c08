// Primitive assembly: the indices of a draw read once, and lists, strips
// and fans turned into triangles of vertex numbers.
#ifndef VOK_D3D8_PRIMITIVE_ASSEMBLY_H
#define VOK_D3D8_PRIMITIVE_ASSEMBLY_H

#include <d3d8.h>

#include <cstdint>
#include <vector>

namespace vokd3d8 {

// A triangle as three vertex numbers in drawing order, and the vertex whose
// colours flat shading uses.
struct AssembledTriangle {
  // Left unset: the queue grows by a draw's triangles at a time, each then
  // written, without a zero fill first.
  AssembledTriangle() {}
  AssembledTriangle(uint32_t a_, uint32_t b_, uint32_t c_, uint32_t provoking_)
      : a(a_), b(b_), c(c_), provoking(provoking_) {}
  uint32_t a, b, c, provoking;
};

// Reads count 16- or 32-bit indices from data (any alignment) into out and
// gives the smallest and largest; count must be at least 1.
void ReadIndices(const void* data, bool wide, uint32_t count, std::vector<uint32_t>& out, uint32_t& first,
                 uint32_t& last);

// Appends the primitiveCount triangles of a triangle list, strip or fan to
// out. Vertex numbers are indices[e] - base when indices is given, else the
// element position e. Every other triangle of a strip is reversed so that all
// keep one winding.
void AssembleTriangles(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint32_t* indices, uint32_t base,
                       std::vector<AssembledTriangle>& out);

}  // namespace vokd3d8

#endif  // VOK_D3D8_PRIMITIVE_ASSEMBLY_H

// Index reading and the triangles of lists, strips and fans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "primitive_assembly.h"

namespace {

using vokd3d8::AssembledTriangle;

// Checks that index reading widens 16-bit and 32-bit indices to 32 bits and reports the smallest
// and largest, and that triangle assembly turns a primitive type and count into vertex triples
// with a provoking vertex. The two are tested apart, with no output of one fed to the other. Index
// results are held against literals and random runs, triangles against a hand-written table. This
// comparison takes in the provoking vertex, so right corners alone do not pass.
bool operator==(const AssembledTriangle& x, const AssembledTriangle& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.provoking == y.provoking;
}

TEST(PrimitiveAssemblyTest, IndicesOfBothWidthsFromAnyAlignment) {
  const uint16_t narrow[] = {7, 65535, 3, 9};
  const uint32_t wide[] = {70000, 2, 0xFFFFFFFEu};
  for (bool w : {false, true}) {
    const void* src = w ? static_cast<const void*>(wide) : static_cast<const void*>(narrow);
    const size_t bytes = w ? sizeof wide : sizeof narrow;
    unsigned char buffer[32];
    std::memcpy(buffer + 1, src, bytes);  // odd address
    std::vector<uint32_t> out;
    // Both expected minimums are above 0, so a minimum merely folded into these starting values
    // would fail.
    uint32_t first = 0, last = 0;
    vokd3d8::ReadIndices(buffer + 1, w, w ? 3 : 4, out, first, last);
    if (w) {
      EXPECT_EQ(out, (std::vector<uint32_t>{70000, 2, 0xFFFFFFFEu}));
      // Bounds are unsigned: read as signed, 0xFFFFFFFE would be -2 and become the minimum instead
      // of 2.
      EXPECT_EQ(first, 2u);
      EXPECT_EQ(last, 0xFFFFFFFEu);
    } else {
      EXPECT_EQ(out, (std::vector<uint32_t>{7, 65535, 3, 9}));
      EXPECT_EQ(first, 3u);
      EXPECT_EQ(last, 65535u);
    }
  }
}

TEST(PrimitiveAssemblyTest, NarrowIndicesOfEveryCountGiveTheirValuesAndBounds) {
  // Counts around groups of eight, with the extremes anywhere in the run.
  std::mt19937 engine(11);
  // Counts 1 to 40 cover zero to five full groups of eight with each possible remainder.
  for (uint32_t count = 1; count <= 40; ++count)
    for (int round = 0; round < 20; ++round) {
      std::vector<uint16_t> values(count);
      for (uint16_t& v : values) v = static_cast<uint16_t>(engine());
      if (round % 4 == 1) values[engine() % count] = 0;
      if (round % 4 == 2) values[engine() % count] = 65535;
      // Values run from 0x7FF0 to 0x800F; a signed 16-bit compare would put 0x8000 below 0x7FFF
      // and swap the bounds.
      if (round % 4 == 3)
        for (uint16_t& v : values) v = static_cast<uint16_t>(0x7FF0 + engine() % 32);  // across the sign bit
      // The spare byte leaves room for odd rounds, which start one byte in.
      std::vector<unsigned char> buffer(2 * count + 1);
      std::memcpy(buffer.data() + (round & 1), values.data(), 2 * count);
      std::vector<uint32_t> out;
      uint32_t first = 0, last = 0;
      vokd3d8::ReadIndices(buffer.data() + (round & 1), false, count, out, first, last);
      ASSERT_EQ(out, std::vector<uint32_t>(values.begin(), values.end())) << count << " " << round;
      EXPECT_EQ(first, *std::min_element(values.begin(), values.end())) << count << " " << round;
      EXPECT_EQ(last, *std::max_element(values.begin(), values.end())) << count << " " << round;
    }
}

TEST(PrimitiveAssemblyTest, ListsStripsAndFansKeepOneWinding) {
  const uint32_t indices[] = {15, 11, 12, 13, 14, 10};
  const struct {
    D3DPRIMITIVETYPE type;
    // Counts triangles, not vertices: a strip of 4 uses 6 vertices, a list of 2 also 6.
    uint32_t count;
    bool indexed;
    std::vector<AssembledTriangle> expect;
  } cases[] = {
      {D3DPT_TRIANGLELIST, 2, false, {{0, 1, 2, 0}, {3, 4, 5, 3}}},
      {D3DPT_TRIANGLELIST, 2, true, {{5, 1, 2, 5}, {3, 4, 0, 3}}},
      // Odd strip triangles swap their first two vertices; the first stays provoking.
      {D3DPT_TRIANGLESTRIP, 4, false, {{0, 1, 2, 0}, {2, 1, 3, 1}, {2, 3, 4, 2}, {4, 3, 5, 3}}},
      {D3DPT_TRIANGLESTRIP, 3, true, {{5, 1, 2, 5}, {2, 1, 3, 1}, {2, 3, 4, 2}}},
      // A fan's triangles share the first vertex; the second is provoking.
      {D3DPT_TRIANGLEFAN, 3, false, {{0, 1, 2, 1}, {0, 2, 3, 2}, {0, 3, 4, 3}}},
      {D3DPT_TRIANGLEFAN, 2, true, {{5, 1, 2, 1}, {5, 2, 3, 2}}},
  };
  for (const auto& c : cases) {
    std::vector<AssembledTriangle> out = {{99, 99, 99, 99}};  // appended to, not replaced
    // The 10 is subtracted from each index, so 15 becomes vertex 5 and 10 becomes 0; without
    // indices the positions count from 0 and it plays no part.
    vokd3d8::AssembleTriangles(c.type, c.count, c.indexed ? indices : nullptr, 10, out);
    // Stops here on a wrong size, since the loop below reads up to the last expected element.
    ASSERT_EQ(out.size(), c.expect.size() + 1) << c.type;
    for (size_t i = 0; i < c.expect.size(); ++i)
      EXPECT_TRUE(out[i + 1] == c.expect[i]) << "type " << c.type << (c.indexed ? " indexed" : "") << " triangle " << i
                                             << ": " << out[i + 1].a << " " << out[i + 1].b << " " << out[i + 1].c
                                             << " " << out[i + 1].provoking;
  }
}

}  // namespace

// Writing .x files: binary token streams, MSZIP compression, and large grid
// meshes in each encoding. For the D3DX tests, benchmarks and fuzz seeds.
#ifndef VOK_D3DX8_XWRITER_H
#define VOK_D3DX8_XWRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vok::d3dx::xw {

// Builds a binary .x file token by token.
class BinaryBuilder {
 public:
  explicit BinaryBuilder(bool doubles = false);
  BinaryBuilder& Name(std::string_view name);
  BinaryBuilder& Open();
  BinaryBuilder& Close();
  BinaryBuilder& Int(uint32_t v);
  BinaryBuilder& Ints(const std::vector<uint32_t>& v);
  BinaryBuilder& Floats(const std::vector<float>& v);
  BinaryBuilder& String(std::string_view s);
  BinaryBuilder& Guid();
  BinaryBuilder& Token(uint16_t id);
  // Object header: type, optional name, `{`.
  BinaryBuilder& Object(std::string_view type, std::string_view name = {});
  const std::string& Bytes() const { return bytes_; }

 private:
  void U16(uint16_t v);
  void U32(uint32_t v);
  std::string bytes_;
  bool doubles_;
};

// Compresses a whole text or binary .x file (header included) into the
// tzip / bzip form, `blockSize` uncompressed bytes per block.
std::string MszipCompress(const std::string& file, size_t blockSize = 32768);

// A grid of quadsX x quadsY quads (two triangles each) with normals, texture
// coordinates and two materials, as a text or binary .x file.
std::string GridText(uint32_t quadsX, uint32_t quadsY);
std::string GridBinary(uint32_t quadsX, uint32_t quadsY);

}  // namespace vok::d3dx::xw

#endif  // VOK_D3DX8_XWRITER_H

// .x writers for tests, benchmarks and fuzz seeds.
#include "xwriter.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vok::d3dx::xw {

// Writes .x files into strings: BinaryBuilder appends binary tokens behind a 16-byte header,
// MszipCompress repacks a finished file into compressed blocks, and GridText and GridBinary
// generate the same test mesh in the two encodings. Both generators take their geometry from Grid,
// so they agree on vertices, faces and materials up to number formatting. The builder's calls
// append in order and return the builder for chaining; it does not check nesting, so every Open or
// Object needs its own Close. The float size is fixed at construction, since the header announces
// it.
BinaryBuilder::BinaryBuilder(bool doubles) : bytes_(doubles ? "xof 0302bin 0064" : "xof 0302bin 0032"), doubles_(doubles) {}

// Values are copied in the host's byte order, which matches the format on little-endian machines.
void BinaryBuilder::U16(uint16_t v) { bytes_.append(reinterpret_cast<const char*>(&v), 2); }
void BinaryBuilder::U32(uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), 4); }

BinaryBuilder& BinaryBuilder::Token(uint16_t id) {
  U16(id);
  return *this;
}
// A name record is token 1, a 32-bit length and the characters without a terminator: "Mesh" takes
// 2 + 4 + 4 = 10 bytes.
BinaryBuilder& BinaryBuilder::Name(std::string_view name) {
  U16(1);
  U32(static_cast<uint32_t>(name.size()));
  bytes_.append(name);
  return *this;
}
BinaryBuilder& BinaryBuilder::Open() { return Token(10); }
BinaryBuilder& BinaryBuilder::Close() { return Token(11); }
BinaryBuilder& BinaryBuilder::Int(uint32_t v) {
  U16(3);
  U32(v);
  return *this;
}
// One token and one count cover the whole list. The count is of values, not bytes, and an empty
// list still writes both.
BinaryBuilder& BinaryBuilder::Ints(const std::vector<uint32_t>& v) {
  U16(6);
  U32(static_cast<uint32_t>(v.size()));
  bytes_.append(reinterpret_cast<const char*>(v.data()), 4 * v.size());
  return *this;
}
BinaryBuilder& BinaryBuilder::Floats(const std::vector<float>& v) {
  U16(7);
  U32(static_cast<uint32_t>(v.size()));
  for (float f : v) {
    // The element width has to match the header: 0064 means eight bytes per value, so each float
    // is widened first.
    if (doubles_) {
      const double d = f;
      bytes_.append(reinterpret_cast<const char*>(&d), 8);
    } else {
      bytes_.append(reinterpret_cast<const char*>(&f), 4);
    }
  }
  return *this;
}
BinaryBuilder& BinaryBuilder::String(std::string_view s) {
  U16(2);
  U32(static_cast<uint32_t>(s.size()));
  bytes_.append(s);
  // Token 20 is the semicolon that closes a string record. "grid.png" thus takes 2 + 4 + 8 + 2 =
  // 16 bytes.
  return Token(20);
}
BinaryBuilder& BinaryBuilder::Guid() {
  U16(5);
  // The content is a fixed filler; what matters is the record's length, 2 + 16 bytes.
  bytes_.append(16, '\x11');
  return *this;
}
BinaryBuilder& BinaryBuilder::Object(std::string_view type, std::string_view name) {
  Name(type);
  if (!name.empty()) Name(name);
  return Open();
}

std::string MszipCompress(const std::string& file, size_t blockSize) {
  std::string out = file.substr(0, 16);
  // Input shorter than a header comes back unchanged.
  if (out.size() < 16) return out;
  // Only the format tag at bytes 8 to 11 changes; the version and float size stay. Any tag other
  // than "txt " is taken as binary.
  std::memcpy(&out[8], std::memcmp(&out[8], "txt ", 4) == 0 ? "tzip" : "bzip", 4);
  // The stored total counts the uncompressed file including its 16 header bytes, although the
  // header itself is not compressed.
  const uint32_t total = static_cast<uint32_t>(file.size());
  out.append(reinterpret_cast<const char*>(&total), 4);
  z_stream zs{};
  // Negative window bits select raw deflate, without zlib's header and checksum.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Sized by deflateBound for a full block, so that one deflate call with Z_FINISH can complete
  // any block.
  std::vector<unsigned char> buffer(deflateBound(&zs, static_cast<uLong>(blockSize)) + 64);
  for (size_t pos = 16; pos < file.size(); pos += blockSize) {
    const size_t n = std::min(blockSize, file.size() - pos);
    deflateReset(&zs);
    if (pos > 16) {
      const size_t dict = std::min<size_t>(32768, pos - 16);
      // Each block is a deflate stream of its own but may refer back to the preceding 32768 bytes,
      // so a reader must keep that history. The dictionary is set after the reset, which would
      // discard it, and never reaches into the header: with the default block size the second
      // block starts at 32784 and its dictionary at 16.
      deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(file.data() + pos - dict), static_cast<uInt>(dict));
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + pos));
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = buffer.data();
    zs.avail_out = static_cast<uInt>(buffer.size());
    deflate(&zs, Z_FINISH);
    const size_t csize = buffer.size() - zs.avail_out;
    // The compressed size includes the two "CK" bytes. Both sizes are 16-bit fields, so blockSize
    // has to stay below 65536.
    const uint16_t usize16 = static_cast<uint16_t>(n), csize16 = static_cast<uint16_t>(csize + 2);
    out.append(reinterpret_cast<const char*>(&usize16), 2);
    out.append(reinterpret_cast<const char*>(&csize16), 2);
    out.append("CK");
    out.append(reinterpret_cast<const char*>(buffer.data()), csize);
  }
  deflateEnd(&zs);
  return out;
}

namespace {

// A wavy surface: heights from a few sines, normals from their slopes, so
// that numbers vary as they do in exported meshes.
struct Grid {
  uint32_t nx, ny;
  // nx and ny count quads, so each direction has one more vertex: 2 by 3 quads give 3 * 4 = 12
  // vertices.
  uint32_t vertices() const { return (nx + 1) * (ny + 1); }
  static float Height(float x, float z) { return 3.0f * std::sin(0.21f * x) * std::cos(0.17f * z) + 0.5f * std::sin(1.3f * x + 0.7f * z); }
  void Position(uint32_t v, float* p) const {
    const uint32_t x = v % (nx + 1), y = v / (nx + 1);
    p[0] = x * 0.731f - 17.25f;
    p[2] = y * 0.593f + 3.5f;
    // The height depends on the two ground coordinates, so it is computed last.
    p[1] = Height(p[0], p[2]);
  }
  void Normal(uint32_t v, float* n) const {
    float p[3];
    Position(v, p);
    const float e = 0.01f;
    // Slopes come from central differences, 0.01 to either side. The normal is (-dx, 1, -dz)
    // scaled to unit length; the 1 keeps the length from ever being zero.
    const float dx = (Height(p[0] + e, p[2]) - Height(p[0] - e, p[2])) / (2 * e);
    const float dz = (Height(p[0], p[2] + e) - Height(p[0], p[2] - e)) / (2 * e);
    const float len = std::sqrt(dx * dx + 1 + dz * dz);
    n[0] = -dx / len;
    n[1] = 1 / len;
    n[2] = -dz / len;
  }
  void Quad(uint32_t q, uint32_t* c) const {
    // Rows of vertices are nx + 1 long, rows of quads nx. With nx = 2, quad 3 has x = 1 and y = 1,
    // so v = 4 and the corners are 4, 7, 8, 5, in order around the quad.
    const uint32_t x = q % nx, y = q / nx, v = y * (nx + 1) + x;
    c[0] = v;
    c[1] = v + nx + 1;
    c[2] = v + nx + 2;
    c[3] = v + 1;
  }
};

void Append(std::string& s, const char* fmt, double a, double b, double c) {
  char buf[96];
  // A format may use fewer than three values, as the texture coordinates do; printf ignores the
  // rest. The result must fit in 95 characters, because n is used directly as the length.
  const int n = std::snprintf(buf, sizeof buf, fmt, a, b, c);
  s.append(buf, static_cast<size_t>(n));
}

}  // namespace

std::string GridText(uint32_t nx, uint32_t ny) {
  const Grid g{nx, ny};
  const uint32_t nv = g.vertices(), nq = nx * ny;
  std::string s = "xof 0302txt 0032\n// generated grid\nMesh Grid {\n";
  s.reserve(static_cast<size_t>(nv) * 90 + static_cast<size_t>(nq) * 60 + 1024);
  s += std::to_string(nv) + ";\n";
  for (uint32_t v = 0; v < nv; ++v) {
    float p[3];
    g.Position(v, p);
    Append(s, "%.6f;%.6f;%.6f;", p[0], p[1], p[2]);
    // A comma separates list elements and a semicolon ends the list, each after the element's own
    // closing semicolon.
    s += v + 1 < nv ? ",\n" : ";\n";
  }
  s += std::to_string(2 * nq) + ";\n";
  for (uint32_t q = 0; q < nq; ++q) {
    uint32_t c[4];
    g.Quad(q, c);
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the same winding.
    s += "3;" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ";,\n";
    s += "3;" + std::to_string(c[0]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]) + ";";
    s += q + 1 < nq ? ",\n" : ";\n";
  }
  s += "MeshNormals {\n" + std::to_string(nv) + ";\n";
  for (uint32_t v = 0; v < nv; ++v) {
    float n[3];
    g.Normal(v, n);
    Append(s, "%.6f;%.6f;%.6f;", n[0], n[1], n[2]);
    s += v + 1 < nv ? ",\n" : ";\n";
  }
  // There is one normal per vertex, so the normals' face list repeats the mesh's indices exactly.
  s += std::to_string(2 * nq) + ";\n";
  for (uint32_t q = 0; q < nq; ++q) {
    uint32_t c[4];
    g.Quad(q, c);
    s += "3;" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ";,\n";
    s += "3;" + std::to_string(c[0]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]) + ";";
    s += q + 1 < nq ? ",\n" : ";\n";
  }
  s += "}\nMeshTextureCoords {\n" + std::to_string(nv) + ";\n";
  for (uint32_t v = 0; v < nv; ++v) {
    Append(s, "%.6f;%.6f;", (v % (nx + 1)) / double(nx), (v / (nx + 1)) / double(ny), 0.0);
    s += v + 1 < nv ? ",\n" : ";\n";
  }
  s += "}\nMeshMaterialList {\n2;\n" + std::to_string(2 * nq) + ";\n";
  for (uint32_t t = 0; t < 2 * nq; ++t) {
    // t / 2 is the quad, so both its triangles get one material and neighbouring quads alternate:
    // triangles 0 to 5 get 0, 0, 1, 1, 0, 0.
    s += (t / 2) % 2 ? "1" : "0";
    s += t + 1 < 2 * nq ? ",\n" : ";\n";
  }
  s += "Material { 0.8;0.6;0.4;1.0;; 10.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; TextureFilename { \"grid.png\"; } }\n";
  // The closing braces end the material, the material list and the mesh.
  s += "Material { 0.2;0.3;0.4;1.0;; 5.0; 0.5;0.5;0.5;; 0.0;0.0;0.0;; }\n}\n}\n";
  return s;
}

std::string GridBinary(uint32_t nx, uint32_t ny) {
  const Grid g{nx, ny};
  const uint32_t nv = g.vertices(), nq = nx * ny;
  BinaryBuilder b;
  std::vector<float> positions(3 * static_cast<size_t>(nv));
  for (uint32_t v = 0; v < nv; ++v) g.Position(v, &positions[3 * static_cast<size_t>(v)]);
  std::vector<uint32_t> faces;
  // One leading face count, then eight integers per quad: two triangles of a corner count and
  // three indices.
  faces.reserve(1 + 8 * static_cast<size_t>(nq));
  faces.push_back(2 * nq);
  for (uint32_t q = 0; q < nq; ++q) {
    uint32_t c[4];
    g.Quad(q, c);
    faces.insert(faces.end(), {3, c[0], c[1], c[2], 3, c[0], c[2], c[3]});
  }
  // The mesh stays open here, so that the objects that follow become its children.
  b.Object("Mesh", "Grid").Ints({nv}).Floats(positions).Ints(faces);
  std::vector<float> normals(3 * static_cast<size_t>(nv), 0.0f);
  for (uint32_t v = 0; v < nv; ++v) g.Normal(v, &normals[3 * static_cast<size_t>(v)]);
  // The same face array serves again, count included.
  b.Object("MeshNormals").Ints({nv}).Floats(normals).Ints(faces).Close();
  std::vector<float> uvs(2 * static_cast<size_t>(nv));
  for (uint32_t v = 0; v < nv; ++v) {
    uvs[2 * static_cast<size_t>(v)] = static_cast<float>((v % (nx + 1)) / double(nx));
    uvs[2 * static_cast<size_t>(v) + 1] = static_cast<float>((v / (nx + 1)) / double(ny));
  }
  b.Object("MeshTextureCoords").Ints({nv}).Floats(uvs).Close();
  // The list starts with the material count and the face count, followed by one material index per
  // triangle.
  std::vector<uint32_t> list = {2, 2 * nq};
  for (uint32_t t = 0; t < 2 * nq; ++t) list.push_back((t / 2) % 2);
  b.Object("MeshMaterialList").Ints(list);
  b.Object("Material").Floats({0.8f, 0.6f, 0.4f, 1.0f, 10.0f, 1, 1, 1, 0, 0, 0});
  // The first Close ends the texture name object, the second the material around it.
  b.Object("TextureFilename").String("grid.png").Close().Close();
  b.Object("Material").Floats({0.2f, 0.3f, 0.4f, 1.0f, 5.0f, 0.5f, 0.5f, 0.5f, 0, 0, 0}).Close();
  // Closes the material list, then the mesh.
  b.Close().Close();
  return b.Bytes();
}

}  // namespace vok::d3dx::xw

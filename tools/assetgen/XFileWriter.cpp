// .x files: the text grammar of the standard templates (Mesh, MeshNormals,
// MeshTextureCoords, MeshMaterialList, Material, TextureFilename), the
// binary token stream of the same objects, and the MSZIP container.
#include "XFileWriter.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

// Turns a mesh into .x bytes by two parallel routes. TextBody assembles the text from the small
// list writers, and both the plain and the compressed writer use it; BinaryXFile sends the same
// objects through Tokens. Both routes must keep the same order of positions, faces, optional
// normals, texture coordinates and materials, so a change to one needs the same change in the
// other. The mesh's counts and indices are written as they come, without a check that they fit
// together. Text numbers have six fixed decimals, with negative zero folded into zero so that
// equal values give equal bytes.
std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  // "-0.000000" and "0.000000" are the same number; write one of them.
  if (std::strcmp(buffer, "-0.000000") == 0) return "0.000000";
  return buffer;
}

std::string MaterialText(const Material& material, const char* indent) {
  const std::string in = indent;
  std::string out = in + "Material {\n";
  // Each number ends in a semicolon and the extra one closes the colour; the power is a bare
  // number and has just one.
  out += in + " " + Number(material.diffuse[0]) + ";" + Number(material.diffuse[1]) + ";" +
         Number(material.diffuse[2]) + ";" + Number(material.diffuse[3]) + ";;\n";
  out += in + " " + Number(material.power) + ";\n";
  out += in + " " + Number(material.specular[0]) + ";" + Number(material.specular[1]) + ";" +
         Number(material.specular[2]) + ";;\n";
  out += in + " " + Number(material.emissive[0]) + ";" + Number(material.emissive[1]) + ";" +
         Number(material.emissive[2]) + ";;\n";
  // An empty texture name means an untextured material, such as the hair, and leaves the child
  // object out. The name goes between the quotes unescaped.
  if (!material.texture.empty()) out += in + " TextureFilename {\n" + in + "  \"" + material.texture + "\";\n" + in + " }\n";
  out += in + "}\n";
  return out;
}

// Writes the count, then one vector per line. Every vector closes with its own semicolon, followed
// by a comma between items and a second semicolon after the last, as in
// "1.000000;2.000000;3.000000;,". An empty list is just "0;".
std::string VectorList(const std::vector<Vec3>& vectors, const char* indent) {
  std::string out = std::string(indent) + std::to_string(vectors.size()) + ";\n";
  for (size_t i = 0; i < vectors.size(); ++i) {
    out += std::string(indent) + Number(vectors[i].x) + ";" + Number(vectors[i].y) + ";" + Number(vectors[i].z) + ";" +
           (i + 1 < vectors.size() ? "," : ";") + "\n";
  }
  return out;
}

std::string FaceList(const Mesh& mesh, const char* indent) {
  std::string out = std::string(indent) + std::to_string(mesh.faces.size()) + ";\n";
  for (size_t i = 0; i < mesh.faces.size(); ++i) {
    const auto& f = mesh.faces[i];
    // The leading 3 is the corner count; the mesh holds only triangles.
    out += std::string(indent) + "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," +
           std::to_string(f[2]) + ";" + (i + 1 < mesh.faces.size() ? "," : ";") + "\n";
  }
  return out;
}

// The text after the 16-byte header.
std::string TextBody(const Mesh& mesh, const XOptions& options) {
  std::string out = "// " + options.meshName + " - made by tools/assetgen\n\n";
  out += "Mesh " + options.meshName + " {\n";
  out += VectorList(mesh.positions, " ");
  out += FaceList(mesh, " ");
  if (options.normals) {
    // The normals reuse the position faces, so normal i belongs to position i and both lists need
    // the same length.
    out += "\n MeshNormals {\n" + VectorList(mesh.normals, "  ") + FaceList(mesh, "  ") + " }\n";
  }
  out += "\n MeshTextureCoords {\n  " + std::to_string(mesh.uvs.size()) + ";\n";
  for (size_t i = 0; i < mesh.uvs.size(); ++i) {
    out += "  " + Number(mesh.uvs[i][0]) + ";" + Number(mesh.uvs[i][1]) + ";" + (i + 1 < mesh.uvs.size() ? "," : ";") + "\n";
  }
  out += " }\n\n MeshMaterialList {\n  " + std::to_string(mesh.materials.size()) + ";\n  " +
         std::to_string(mesh.faceMaterials.size()) + ";\n";
  // One material index for each face, in face order, pointing into the materials written after it.
  for (size_t i = 0; i < mesh.faceMaterials.size(); ++i) {
    out += "  " + std::to_string(mesh.faceMaterials[i]) + (i + 1 < mesh.faceMaterials.size() ? "," : ";") + "\n";
  }
  for (const Material& material : mesh.materials) out += MaterialText(material, "  ");
  out += " }\n}\n";
  return out;
}

// Binary tokens, little-endian.
class Tokens {
 public:
  void Word(uint16_t v) { Raw(&v, 2); }
  void Dword(uint32_t v) { Raw(&v, 4); }
  // Token, 32-bit length, then the bare characters, with no padding or terminator.
  void Name(const std::string& name) {
    Word(1);
    Dword(static_cast<uint32_t>(name.size()));
    out_ += name;
  }
  void String(const std::string& text) {
    Word(2);
    Dword(static_cast<uint32_t>(text.size()));
    out_ += text;
    Word(20);  // ';' ends the string
  }
  void Open() { Word(10); }
  void Close() { Word(11); }
  // Count and values are 32 bits each, so a list of three integers takes 2 + 4 + 12 = 18 bytes.
  void Integers(const std::vector<uint32_t>& values) {
    Word(6);
    Dword(static_cast<uint32_t>(values.size()));
    for (uint32_t v : values) Dword(v);
  }
  void Floats(const std::vector<float>& values) {
    Word(7);
    Dword(static_cast<uint32_t>(values.size()));
    for (float v : values) Raw(&v, 4);
  }
  const std::string& Bytes() const { return out_; }

 private:
  // Copies the value as it lies in memory, so the little-endian output relies on a little-endian
  // host.
  void Raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  std::string out_;
};

std::vector<float> Flatten(const std::vector<Vec3>& vectors) {
  std::vector<float> out;
  for (const Vec3& v : vectors) out.insert(out.end(), {float(v.x), float(v.y), float(v.z)});
  return out;
}

// A single list holds the face count and then 3 and three indices per face: two faces give 1 + 2 *
// 4 = 9 integers.
std::vector<uint32_t> FaceIntegers(const Mesh& mesh) {
  std::vector<uint32_t> out{static_cast<uint32_t>(mesh.faces.size())};
  for (const auto& f : mesh.faces) out.insert(out.end(), {3u, f[0], f[1], f[2]});
  return out;
}

}  // namespace

// The header is the 16 characters before the line break; the binary and compressed forms follow
// their 16 with data at once.
std::string TextXFile(const Mesh& mesh, const XOptions& options) { return "xof 0303txt 0032\n" + TextBody(mesh, options); }

std::string BinaryXFile(const Mesh& mesh, const XOptions& options) {
  Tokens t;
  t.Name("Mesh");
  t.Name(options.meshName);
  t.Open();
  t.Integers({static_cast<uint32_t>(mesh.positions.size())});
  t.Floats(Flatten(mesh.positions));
  t.Integers(FaceIntegers(mesh));
  if (options.normals) {
    t.Name("MeshNormals");
    t.Open();
    t.Integers({static_cast<uint32_t>(mesh.normals.size())});
    t.Floats(Flatten(mesh.normals));
    t.Integers(FaceIntegers(mesh));
    t.Close();
  }
  t.Name("MeshTextureCoords");
  t.Open();
  t.Integers({static_cast<uint32_t>(mesh.uvs.size())});
  std::vector<float> uvs;
  for (const auto& uv : mesh.uvs) uvs.insert(uvs.end(), {float(uv[0]), float(uv[1])});
  t.Floats(uvs);
  t.Close();
  t.Name("MeshMaterialList");
  t.Open();
  std::vector<uint32_t> list{static_cast<uint32_t>(mesh.materials.size()), static_cast<uint32_t>(mesh.faceMaterials.size())};
  list.insert(list.end(), mesh.faceMaterials.begin(), mesh.faceMaterials.end());
  t.Integers(list);
  for (const Material& m : mesh.materials) {
    t.Name("Material");
    t.Open();
    // Eleven floats in the order of MaterialText: four diffuse, the power, three specular, three
    // emissive.
    t.Floats({float(m.diffuse[0]), float(m.diffuse[1]), float(m.diffuse[2]), float(m.diffuse[3]), float(m.power),
              float(m.specular[0]), float(m.specular[1]), float(m.specular[2]), float(m.emissive[0]),
              float(m.emissive[1]), float(m.emissive[2])});
    if (!m.texture.empty()) {
      t.Name("TextureFilename");
      t.Open();
      t.String(m.texture);
      t.Close();
    }
    t.Close();
  }
  // The first call closes MeshMaterialList, the second closes Mesh.
  t.Close();
  t.Close();
  return "xof 0303bin 0032" + t.Bytes();
}

std::string CompressedTextXFile(const Mesh& mesh, const XOptions& options) {
  const std::string body = TextBody(mesh, options);
  std::string out = "xof 0303tzip0032";
  // The stored size is that of the unpacked file: the 16 header bytes plus the body, without these
  // four size bytes.
  const auto total = static_cast<uint32_t>(16 + body.size());
  out.append(reinterpret_cast<const char*>(&total), 4);
  // Blocks of at most 32768 bytes, each a raw deflate stream that ends in a
  // final block and is primed with the previous block's text.
  constexpr size_t kBlock = 32768;
  for (size_t at = 0; at < body.size(); at += kBlock) {
    // A body of 70000 bytes gives blocks of 32768, 32768 and 4464.
    const size_t length = std::min(kBlock, body.size() - at);
    z_stream z{};
    // The negative window size asks zlib for raw deflate with a 32 KB window and no zlib header or
    // checksum, which is what an MSZIP block holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    if (at > 0) {
      const size_t from = at >= kBlock ? at - kBlock : 0;
      // The dictionary must be set after the init call and before the first deflate call. Each
      // block has a new stream, so without it no match could reach back into the previous block.
      // Since at is a multiple of kBlock, the dictionary is exactly that block.
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + from), static_cast<uInt>(at - from));
    }
    std::string packed(deflateBound(&z, length) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    // The whole block goes through in one call, so the buffer must hold all the output;
    // deflateBound sizes it for that. Any other result means the stream did not finish.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    packed.resize(z.total_out);
    deflateEnd(&z);
    const auto usize = static_cast<uint16_t>(length);
    // The packed size includes the two "CK" bytes: 1000 bytes of deflate data are stored as 1002.
    // The check below throws before a size that wrapped around in 16 bits could be written.
    const auto csize = static_cast<uint16_t>(packed.size() + 2);
    if (packed.size() + 2 > 0xFFFF) throw std::runtime_error("block does not fit");
    out.append(reinterpret_cast<const char*>(&usize), 2);
    out.append(reinterpret_cast<const char*>(&csize), 2);
    out += "CK";
    out += packed;
  }
  return out;
}

}  // namespace assetgen

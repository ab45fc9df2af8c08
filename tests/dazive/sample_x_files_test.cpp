// The sample's .x files read back as what they were written from: the
// compressed head inflates (block by block, each primed with the text
// before it) to the text form, and the binary torso's token stream holds the
// mesh's counts, coordinates, faces and material.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SampleCharacter.h"
#include "XFileWriter.h"

namespace {

const std::filesystem::path kParts = std::filesystem::path(VOK_SOURCE_DIR) / "assets" / "parts";

// A missing file reads as an empty string, which then fails the header assertion at the start of
// each test.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads one value in the host's byte order and moves at past it. Copying avoids unaligned access,
// as the fields may start at any offset. Past the end it throws, leaving at unchanged, so a
// cut-off file fails the test instead of being read beyond its data.
template <typename T>
T Get(const std::string& bytes, size_t& at) {
  T value{};
  if (at + sizeof(T) > bytes.size()) throw std::out_of_range("past the end");
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  at += sizeof(T);
  return value;
}

TEST(SampleXFiles, CompressedHeadInflatesToItsTextForm) {
  const std::string file = ReadFile(kParts / "head.x");
  ASSERT_EQ(file.substr(0, 16), "xof 0303tzip0032");
  size_t at = 16;
  const auto total = Get<uint32_t>(file, at);
  std::string text;
  int blocks = 0;
  // Each block is two 16-bit sizes followed by csize bytes, and those bytes begin with the two
  // letters CK. That is why the data starts at at + 2 and has csize - 2 bytes.
  while (at < file.size()) {
    const auto usize = Get<uint16_t>(file, at);
    const auto csize = Get<uint16_t>(file, at);
    ASSERT_EQ(file.substr(at, 2), "CK");
    // 32768 is both the most an MSZIP block may inflate to and the reach of a deflate back
    // reference.
    ASSERT_LE(usize, 32768);
    z_stream z{};
    // Negative window bits mean raw deflate without a zlib header or checksum; 15 gives the
    // 32768-byte window.
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    // Each block is a stream of its own, but its back references may reach into earlier text, so
    // the new inflater is given the last 32768 bytes at most. With 40000 bytes so far, the
    // dictionary starts at 7232. The first block has nothing before it.
    if (!text.empty()) {
      const size_t window = std::min<size_t>(text.size(), 32768);
      inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(text.data() + text.size() - window),
                           static_cast<uInt>(window));
    }
    std::string block(usize, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at + 2));
    z.avail_in = csize - 2u;
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = usize;
    // One call must finish the block, since the buffer is exactly usize long. The two checks after
    // it show that neither stored size is too large.
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "block " << blocks;
    EXPECT_EQ(z.avail_out, 0u);
    EXPECT_EQ(z.avail_in, 0u);
    inflateEnd(&z);
    text += block;
    // at still stands on the CK, which csize includes, so this lands on the next block's sizes.
    at += csize;
    ++blocks;
  }
  EXPECT_GE(blocks, 2) << "the head should exercise a block primed with the one before";
  // The stored total counts the 16-byte header as well as the inflated text.
  EXPECT_EQ(total, 16 + text.size());
  assetgen::XOptions options;
  options.meshName = "head";
  // The inflated text carries no header, so the text form's header line is put in front before
  // comparing. The mesh name has to be set because the writer puts it in the text.
  EXPECT_TRUE("xof 0303txt 0032\n" + text == assetgen::TextXFile(assetgen::PartGeometry(assetgen::kHead), options));
}

TEST(SampleXFiles, BinaryTorsoTokensHoldTheMesh) {
  const assetgen::Mesh mesh = assetgen::PartGeometry(assetgen::kTorso);
  const std::string file = ReadFile(kParts / "torso.x");
  ASSERT_EQ(file.substr(0, 16), "xof 0303bin 0032");
  size_t at = 16;
  // The token stream is sorted by kind into four lists in file order, so the checks at the end
  // address an entry by its turn, such as the second integer list for the faces.
  std::vector<std::string> names;
  std::vector<std::vector<uint32_t>> integers;
  std::vector<std::vector<float>> floats;
  std::vector<std::string> strings;
  int depth = 0, deepest = 0;
  while (at < file.size()) {
    const auto token = Get<uint16_t>(file, at);
    switch (token) {
      case 1:  // NAME
      case 2: {  // STRING
        const auto length = Get<uint32_t>(file, at);
        // Checked first because substr would quietly return a shorter string at the end of the
        // file.
        ASSERT_LE(at + length, file.size());
        (token == 1 ? names : strings).push_back(file.substr(at, length));
        at += length;
        if (token == 2) {
          // The separator after a string is consumed here; token 20 anywhere else ends in the
          // default case.
          EXPECT_EQ(Get<uint16_t>(file, at), 20) << "a string ends with ';'";
        }
        break;
      }
      case 6: {  // INTEGER_LIST
        std::vector<uint32_t> list(Get<uint32_t>(file, at));
        for (auto& v : list) v = Get<uint32_t>(file, at);
        integers.push_back(list);
        break;
      }
      case 7: {  // FLOAT_LIST
        std::vector<float> list(Get<uint32_t>(file, at));
        for (auto& v : list) v = Get<float>(file, at);
        floats.push_back(list);
        break;
      }
      // Tokens 10 and 11 are the opening and closing brace.
      case 10:
        deepest = std::max(deepest, ++depth);
        break;
      case 11:
        // The old value is tested and then lowered, so a closing brace with none open fails at 0.
        ASSERT_GT(depth--, 0);
        break;
      default:
        // Reading the token moved at by two bytes, so at - 2 is where it starts.
        FAIL() << "unexpected token " << token << " at " << at - 2;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(deepest, 4);  // Mesh > MeshMaterialList > Material > TextureFilename
  const std::vector<std::string> expected = {"Mesh", "torso", "MeshNormals", "MeshTextureCoords",
                                             "MeshMaterialList", "Material", "TextureFilename"};
  EXPECT_EQ(names, expected);
  ASSERT_EQ(integers.size(), 6u);
  EXPECT_EQ(integers[0], std::vector<uint32_t>{uint32_t(mesh.positions.size())});
  // The list holds the face count and then four numbers a face: the 3 and its vertex indices. Face
  // 2 thus has its 3 at index 9 and its vertices at 10 to 12.
  ASSERT_EQ(integers[1].size(), 1 + 4 * mesh.faces.size());
  EXPECT_EQ(integers[1][0], mesh.faces.size());
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    EXPECT_EQ(integers[1][1 + 4 * f], 3u);
    EXPECT_EQ(integers[1][2 + 4 * f], mesh.faces[f][0]);
    EXPECT_EQ(integers[1][4 + 4 * f], mesh.faces[f][2]);
  }
  EXPECT_EQ(integers[3], integers[1]) << "normals share the faces' indices";
  EXPECT_EQ(integers[5].size(), 2 + mesh.faces.size());  // material count, face count, one index a face
  ASSERT_EQ(floats.size(), 4u);
  EXPECT_EQ(floats[0].size(), 3 * mesh.positions.size());
  // Coordinates lie as x, y, z in turn, so index 16 is the y of vertex 5. The mesh value is
  // rounded to float first, as the file holds floats, and can then be compared exactly.
  EXPECT_EQ(floats[0][3 * 5 + 1], float(mesh.positions[5].y));
  EXPECT_EQ(floats[2].size(), 2 * mesh.uvs.size());
  // The colour has four values, the power one, and specular and emissive three each: 4 + 1 + 3 + 3
  // = 11.
  EXPECT_EQ(floats[3].size(), 11u);  // face colour, power, specular, emissive
  EXPECT_EQ(strings, std::vector<std::string>{"shirt.jpg"});
}

}  // namespace

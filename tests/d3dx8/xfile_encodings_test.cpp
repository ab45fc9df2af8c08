// The binary and compressed encodings load to the same mesh as the text one.
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "x_errors.h"
#include "xfile.h"
#include "xwriter.h"

namespace vok::d3dx::test {
namespace {

using xw::BinaryBuilder;

// The second normal points the other way from the first, and the triangle reuses corners 0, 2 and
// 1 of the quad. Those three vertices are met with two normals and must be copied, so four file
// vertices load as 4 + 3 = 7. The face materials 1,0 are out of order, so mixing up face and
// material order would show.
const char* kTextQuad = R"(xof 0302txt 0032
Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,3,0,1;; }
Mesh Quad { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 4;0,1,2,3;, 3;0,2,1;;
  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 4;0,0,0,0;, 3;1,1,1;; }
  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshMaterialList { 2; 2; 1,0;;
    Material { 1;0;0;1;; 8; 1;1;1;; 0;0;0;; TextureFilename { "a.png"; } }
    Material { 0;1;0;1;; 4; 0;0;0;; 0;0;0;; } }
} }
)";

// Writes the content of kTextQuad through the builder, with floats stored as doubles on request.
// Objects nest by call order, so Open or Object and Close must balance. The number lists are cut
// in different places on purpose, since a reader has to accept an array spread over several lists.
std::string BinaryQuad(bool doubles) {
  BinaryBuilder b(doubles);
  b.Token(31).Name("Vector").Open().Guid().Token(42).Name("x").Token(20).Close();  // a template, skipped
  // One Close ends the matrix alone. The Frame stays open around the mesh until the last Close of
  // the function.
  b.Object("Frame").Object("FrameTransformMatrix").Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1}).Close();
  b.Object("Mesh", "Quad").Int(4).Token(20);  // a single integer with its separator
  b.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  // Faces are flattened: the face count 2, then 4 with its corners 0,1,2,3, then 3 with its
  // corners 0,2,1.
  b.Ints({2, 4, 0, 1, 2, 3, 3, 0, 2, 1});
  b.Object("MeshNormals").Ints({2}).Floats({0, 0, 1, 0, 0, -1}).Ints({2, 4, 0, 0, 0, 0, 3, 1, 1, 1}).Close();
  b.Object("MeshTextureCoords").Ints({4}).Floats({0, 0, 1, 0, 1, 1, 0, 1}).Close();
  b.Object("MeshMaterialList").Ints({2, 2, 1}).Ints({0});  // a list may stop mid-array
  // The eleven material numbers are split 8 + 3 here, while the second material below gives them
  // as one list.
  b.Object("Material").Floats({1, 0, 0, 1, 8, 1, 1, 1}).Floats({0, 0, 0});
  b.Object("TextureFilename").String("a.png").Close().Close();
  b.Object("Material").Floats({0, 1, 0, 1, 4, 0, 0, 0, 0, 0, 0}).Close();
  // These end the MeshMaterialList, the Mesh and the Frame, in that order.
  b.Close().Close().Close();
  return b.Bytes();
}

// The assertions here return from this helper, not from the test that called it. A caller that
// goes on to use a mesh has to check hr again itself.
void ExpectSameMesh(const Loaded& a, const Loaded& b) {
  ASSERT_EQ(a.hr, S_OK);
  ASSERT_EQ(b.hr, S_OK);
  EXPECT_EQ(a.mesh->GetFVF(), b.mesh->GetFVF());
  // Equal counts are required before the loop below, which indexes b's vertices with a's range.
  ASSERT_EQ(a.mesh->GetNumVertices(), b.mesh->GetNumVertices());
  EXPECT_EQ(a.Indices(), b.Indices());
  EXPECT_EQ(a.Attributes(), b.Attributes());
  const auto va = a.Vertices(), vb = b.Vertices();
  for (size_t i = 0; i < va.size(); ++i) {
    // Comparing bytes is stricter than comparing floats: 0 and -0 differ, while a NaN equals the
    // same NaN.
    EXPECT_EQ(std::memcmp(&va[i], &vb[i], sizeof(Vertex)), 0) << "vertex " << i;
  }
  ASSERT_EQ(a.materialCount, b.materialCount);
  for (DWORD i = 0; i < a.materialCount; ++i) {
    EXPECT_EQ(std::memcmp(&a.Material(i).MatD3D, &b.Material(i).MatD3D, sizeof(D3DMATERIAL8)), 0);
    // Compares whether a file name is present, not its characters; BinaryLoadsLikeText checks the
    // string itself.
    EXPECT_EQ(a.Material(i).pTextureFilename == nullptr, b.Material(i).pTextureFilename == nullptr);
  }
}

TEST(XEncodings, BinaryLoadsLikeText) {
  Loaded text, bin, bin64;
  LoadBytes(&text, kTextQuad);
  LoadBytes(&bin, BinaryQuad(false));
  LoadBytes(&bin64, BinaryQuad(true));
  ExpectSameMesh(text, bin);
  ExpectSameMesh(text, bin64);
  ASSERT_EQ(text.hr, S_OK);
  EXPECT_EQ(text.mesh->GetNumVertices(), 7u);
  // Vertex 0 is at y = 0 in the file, so the 3 comes from the translation row of the frame's
  // matrix.
  EXPECT_EQ(text.Vertices()[0].pos[1], 3.0f);
  EXPECT_STREQ(bin.Material(0).pTextureFilename, "a.png");
}

// Normal faces that repeat the vertex faces, wholly or for a while, in text
// and binary: each vertex gets the normal its corners name, and a vertex
// met with two normals is copied.
struct NormalFacesCase {
  // Becomes part of the generated test's name, so it must be unique in the suite and made of
  // letters and digits.
  const char* name;
  // The two lists run in parallel: corner k of normal face f names the normal for corner k of face
  // f. Both need the same number of faces and the same corner counts.
  std::vector<std::vector<uint32_t>> faces, normalFaces;
  // Its length is the expected vertex count, which must be the file's vertices plus the entries in
  // copies.
  std::vector<uint32_t> normalOf;  // per output vertex: the normal it carries
  std::vector<uint32_t> copies;    // per vertex past the file's: the one copied
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const NormalFacesCase& c, std::ostream* os) { *os << c.name; }

class XNormalFaces : public testing::TestWithParam<NormalFacesCase> {};

// Builds one mesh from the case as text and as binary, requires both to load alike, then checks
// the text result against the expected normals and copies.
TEST_P(XNormalFaces, EachVertexCarriesTheNormalItsCornersName) {
  const NormalFacesCase& c = GetParam();
  // One more than the highest vertex index used. The file declares as many normals as vertices, so
  // the normal indices of a case must stay below this too.
  uint32_t nV = 0;
  for (const auto& f : c.faces)
    for (uint32_t v : f) nV = std::max(nV, v + 1);
  // Normal i points along one of the six axes, so that normalising keeps it.
  const auto axis = [](uint32_t i, uint32_t k) { return k == i % 3 ? (i % 6 < 3 ? 1.0f : -1.0f) : 0.0f; };
  std::vector<float> positions, normals;
  for (uint32_t i = 0; i < nV; ++i) {
    // The x coordinate is the vertex's own index, which lets the check at the end tell which file
    // vertex an output vertex came from.
    positions.insert(positions.end(), {float(i), float(i * i), 1.0f});
    // Normal 4, for example, is (0,-1,0): 4 % 3 picks y, and 4 % 6 is not below 3, so the sign is
    // negative. Indices six apart share a direction, so a case that expects a difference must not
    // rely on such a pair.
    normals.insert(normals.end(), {axis(i, 0), axis(i, 1), axis(i, 2)});
  }
  // Flattens faces for the binary file: {0,1,2} and {2,3,4} become 2, 3,0,1,2, 3,2,3,4.
  const auto faceInts = [](const std::vector<std::vector<uint32_t>>& faces) {
    std::vector<uint32_t> out{static_cast<uint32_t>(faces.size())};
    for (const auto& f : faces) {
      out.push_back(static_cast<uint32_t>(f.size()));
      out.insert(out.end(), f.begin(), f.end());
    }
    return out;
  };
  // The same two faces as text are "2; 3;0,1,2;, 3;2,3,4;;".
  const auto faceText = [](const std::vector<std::vector<uint32_t>>& faces) {
    std::string t = std::to_string(faces.size()) + ";";
    for (size_t i = 0; i < faces.size(); ++i) {
      t += " " + std::to_string(faces[i].size()) + ";";
      for (size_t k = 0; k < faces[i].size(); ++k) t += (k ? "," : "") + std::to_string(faces[i][k]);
      // A comma follows a face when another comes after it; the last one closes the array with a
      // second semicolon.
      t += i + 1 < faces.size() ? ";," : ";;";
    }
    return t;
  };
  // std::to_string writes six decimals, which is exact for the whole numbers used here. Otherwise
  // the text and binary meshes could not match bit for bit.
  const auto floatText = [](const std::vector<float>& v) {
    std::string t;
    for (size_t i = 0; i < v.size(); i += 3)
      t += std::to_string(v[i]) + ";" + std::to_string(v[i + 1]) + ";" + std::to_string(v[i + 2]) +
           (i + 3 < v.size() ? ";," : ";;");
    return t;
  };
  const std::string text = "xof 0302txt 0032\nMesh { " + std::to_string(nV) + "; " + floatText(positions) + " " +
                           faceText(c.faces) + "\n MeshNormals { " + std::to_string(nV) + "; " + floatText(normals) +
                           " " + faceText(c.normalFaces) + " } }";
  BinaryBuilder b(false);
  b.Object("Mesh").Ints({nV}).Floats(positions).Ints(faceInts(c.faces));
  b.Object("MeshNormals").Ints({nV}).Floats(normals).Ints(faceInts(c.normalFaces)).Close().Close();
  Loaded t, bin;
  LoadBytes(&t, text);
  LoadBytes(&bin, b.Bytes());
  ExpectSameMesh(t, bin);
  ASSERT_EQ(t.hr, S_OK);
  const auto vertices = t.Vertices();
  // Guards the indexing of normalOf and copies in the loop below.
  ASSERT_EQ(vertices.size(), c.normalOf.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    // Vertices past the file's own are copies. In SharedVertexWithAnotherNormal nV is 5, so output
    // vertex 5 looks up copies[0] and must sit where vertex 2 does, but carry normal 4.
    const uint32_t file = i < nV ? static_cast<uint32_t>(i) : c.copies[i - nV];
    EXPECT_EQ(vertices[i].pos[0], float(file)) << "vertex " << i;
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(vertices[i].normal[k], axis(c.normalOf[i], k)) << "vertex " << i;
  }
}

// Normals are normalised as x / sqrt(x*x + y*y + z*z) per coordinate, or
// kept bit for bit where that length is not positive: random ones and the
// edges (zero and negative zero, squares that underflow or overflow, NaN,
// a tiny subnormal), more than four and not a multiple of four of them.
TEST(XEncodings, NormalsAreNormalisedToTheBit) {
  // A fixed seed makes the random normals the same on each run.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(-5.0f, 5.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Nine normals. The squares of the 1e-30 and 1e-45 ones underflow to length 0 and the NaN
  // lengths fail the comparison, so these stay as given. The 1e30 one overflows to an infinite
  // length, which is positive, so its coordinates become 0, 0 and -0.
  std::vector<float> normals = {0, 0, 0, -0.0f, 0, -0.0f, 1e-30f, -2e-30f, 3e-30f, 1e30f, 1e30f, -1e30f,
                                nan, 1, 2, 1, nan, 0, 1e-45f, 0, 0, 0, 0, 3, -4, 0, 0};
  // Fifteen floats add five normals to the nine, 14 in all, which leaves two over after groups of
  // four.
  for (int i = 0; i < 15; ++i) normals.push_back(any(rng));
  const uint32_t n = static_cast<uint32_t>(normals.size() / 3);
  std::vector<float> positions;
  std::vector<uint32_t> faces{n};
  for (uint32_t i = 0; i < n; ++i) {
    positions.insert(positions.end(), {float(i), 0, 0});
    // Triangle i takes corners i, i+1 and i+2, wrapping at n, so each vertex is used. The same
    // list serves as the normal faces, so vertex i meets normal i alone and none is copied.
    faces.insert(faces.end(), {3, i, (i + 1) % n, (i + 2) % n});
  }
  BinaryBuilder b(false);
  b.Object("Mesh").Ints({n}).Floats(positions).Ints(faces);
  b.Object("MeshNormals").Ints({n}).Floats(normals).Ints(faces).Close().Close();
  Loaded l;
  LoadBytes(&l, b.Bytes());
  ASSERT_EQ(l.hr, S_OK) << DescribeLoadError(LastLoadError());
  const auto v = l.Vertices();
  // Also shows that no vertex was copied, so v[i] can be matched with normal i.
  ASSERT_EQ(v.size(), n);
  for (uint32_t i = 0; i < n; ++i) {
    float want[3] = {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]};
    const float len = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
    if (len > 0.0f)
      for (float& c : want) c /= len;
    // The 12 bytes are compared, not the floats: a NaN never equals itself with ==, and 0 == -0
    // would hide a lost sign.
    EXPECT_EQ(std::memcmp(v[i].normal, want, 12), 0) << "normal " << i;
  }
}

// Faces that fail, in binary among triangles and other polygons: the same
// code and reason as the same faces in text.
TEST(XEncodings, BinaryFacesFailAsTextDoes) {
  struct Case {
    // Flat lists as the binary file stores them: face count, then corner count and indices per
    // face. An empty normalFaces leaves out the MeshNormals object.
    std::vector<uint32_t> faces, normalFaces;
    // Words the text file's reason must contain; the binary reason is then compared with the whole
    // text reason.
    const char* reason;
  };
  // A triangle, a quad and a triangle over four vertices, all valid, so in the cases that use it
  // the mistake lies in the normal faces.
  const std::vector<uint32_t> fine = {3, 3, 0, 1, 2, 4, 0, 1, 2, 3, 3, 1, 2, 3};
  const Case cases[] = {
      {{3, 3, 0, 1, 2, 3, 0, 1, 4, 3, 1, 2, 3}, {}, "past the vertices"},
      {{3, 3, 0, 1, 2, 4, 0, 1, 2, 4, 3, 1, 2, 3}, {}, "past the vertices"},
      {{3, 3, 0, 1, 2, 2, 0, 1, 3, 1, 2, 3}, {}, "fewer than three"},
      {fine, {3, 3, 0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3}, "different corner count"},
      {fine, {3, 3, 0, 1, 2, 4, 0, 1, 2, 3, 4, 1, 2, 3, 0}, "different corner count"},
      {fine, {3, 3, 0, 1, 2, 4, 0, 1, 2, 3, 3, 1, 2, 9}, "past the normals"},
  };
  // Turns the flat list into text. Position i always stands on a corner count, so adding ints[i] +
  // 1 reaches the next one: from 1 past 3,0,1,2 to 5.
  const auto text = [](const std::vector<uint32_t>& ints) {
    std::string t = std::to_string(ints[0]) + ";";
    for (size_t i = 1, f = 0; i < ints.size(); i += ints[i] + 1, ++f) {
      t += " " + std::to_string(ints[i]) + ";";
      for (uint32_t k = 0; k < ints[i]; ++k) t += (k ? "," : "") + std::to_string(ints[i + 1 + k]);
      t += f + 1 < ints[0] ? ";," : ";;";
    }
    return t;
  };
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  for (const Case& c : cases) {
    std::string t = "xof 0302txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; " + text(c.faces);
    BinaryBuilder b(false);
    // The Mesh is left open so that normals can be nested in it.
    b.Object("Mesh").Ints({4}).Floats(positions).Ints(c.faces);
    if (!c.normalFaces.empty()) {
      t += " MeshNormals { 4; 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;; " + text(c.normalFaces) + " }";
      b.Object("MeshNormals").Ints({4}).Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}).Ints(c.normalFaces).Close();
    }
    t += " }";
    b.Close();
    XMeshData out;
    XLoadError textError, binaryError;
    const HRESULT textHr =
        ParseXFile(reinterpret_cast<const uint8_t*>(t.data()), t.size(), &out, nullptr, SIZE_MAX, &textError);
    const std::string bin = b.Bytes();
    const HRESULT binaryHr =
        ParseXFile(reinterpret_cast<const uint8_t*>(bin.data()), bin.size(), &out, nullptr, SIZE_MAX, &binaryError);
    EXPECT_EQ(textHr, E_FAIL) << t;
    EXPECT_EQ(binaryHr, textHr) << t;
    EXPECT_NE(textError.reason.find(c.reason), std::string::npos) << textError.reason;
    EXPECT_EQ(binaryError.reason, textError.reason) << t;
  }
}

// The end is excluded: Run(2, 20) is a polygon of 18 corners.
std::vector<uint32_t> Run(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

// 200 faces of 3 to 7 corners over 30 vertices: enough text that the faces
// are read many integers at a time, with faces across each batch's end.
std::vector<std::vector<uint32_t>> MixedFaces() {
  std::vector<std::vector<uint32_t>> faces;
  for (uint32_t i = 0; i < 200; ++i) {
    faces.emplace_back();
    // Corners wrap past the last vertex: face 28 has 3 + 28 % 5 = 6 corners, 28,29,0,1,2,3. With
    // at most seven corners out of 30 vertices, no face repeats one.
    for (uint32_t k = 0; k < 3 + i % 5; ++k) faces.back().push_back((i + k) % 30);
  }
  return faces;
}

// A copy is expected where a vertex is met with two normals, not wherever the indices differ. In
// SameForTheFirstFaceOnly vertex 4 belongs to one face and simply takes normal 0. In
// SharedVertexWithAnotherNormal vertex 2 has normal 2 in the first face and 4 in the second, so it
// is copied.
INSTANTIATE_TEST_SUITE_P(
    Cases, XNormalFaces,
    testing::Values(
        NormalFacesCase{"SameAsTheFaces", {{0, 1, 2}, {2, 3, 4}}, {{0, 1, 2}, {2, 3, 4}}, {0, 1, 2, 3, 4}, {}},
        NormalFacesCase{"SameForTheFirstFaceOnly", {{0, 1, 2}, {2, 3, 4}}, {{0, 1, 2}, {2, 3, 0}}, {0, 1, 2, 3, 0}, {}},
        NormalFacesCase{"SharedVertexWithAnotherNormal", {{0, 1, 2}, {2, 3, 4}}, {{0, 1, 2}, {4, 3, 4}},
                        {0, 1, 2, 3, 4, 4}, {2}},
        NormalFacesCase{"SameWithAPolygonOfManyCorners", {{0, 1, 2}, Run(2, 20)}, {{0, 1, 2}, Run(2, 20)}, Run(0, 20),
                        {}},
        NormalFacesCase{"ManyCornersThenOneThatDiffers", {{0, 1, 2}, Run(2, 20), {20, 21, 22}},
                        {{0, 1, 2}, Run(2, 20), {20, 21, 1}}, [] {
                          auto v = Run(0, 23);
                          // Vertex 22 is a corner of the last face alone, which names normal 1 for
                          // it, so it changes normal without a copy.
                          v[22] = 1;
                          return v;
                        }(),
                        {}},
        NormalFacesCase{"ManyFacesOfMixedSizes", MixedFaces(), MixedFaces(), Run(0, 30), {}}),
    [](const testing::TestParamInfo<NormalFacesCase>& i) { return std::string(i.param.name); });

TEST(XEncodings, CompressedFilesLoadLikeTheirSources) {
  // Large enough for many blocks, each needing the one before as history.
  const std::string text = xw::GridText(60, 40);
  const std::string bin = xw::GridBinary(60, 40);
  // Guarantees at least five blocks at the larger block size, and more than 130 at the smaller.
  ASSERT_GT(text.size(), 4 * 32768u);
  for (size_t block : {size_t(32768), size_t(1000)}) {
    Loaded t, tz, b, bz;
    LoadBytes(&t, text);
    LoadBytes(&tz, xw::MszipCompress(text, block));
    LoadBytes(&b, bin);
    LoadBytes(&bz, xw::MszipCompress(bin, block));
    ExpectSameMesh(t, tz);
    ExpectSameMesh(b, bz);
  }
}

// Arrays the same to the bit.
template <class V>
bool SameBits(const V& a, const V& b) {
  // Sizes come first so that memcmp stays within both arrays. The empty test matters because
  // data() of an empty vector may be null, which memcmp must not be given.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Compares the parser's own output, before any mesh is made from it, so differences in the raw
// arrays show directly.
void ExpectSameData(const XMeshData& a, const XMeshData& b) {
  EXPECT_EQ(a.fvf, b.fvf);
  EXPECT_EQ(a.vertexCount, b.vertexCount);
  EXPECT_TRUE(SameBits(a.positions, b.positions));
  EXPECT_TRUE(SameBits(a.normals, b.normals));
  EXPECT_TRUE(SameBits(a.colors, b.colors));
  EXPECT_TRUE(SameBits(a.uvs, b.uvs));
  EXPECT_TRUE(SameBits(a.indices, b.indices));
  EXPECT_TRUE(SameBits(a.attributes, b.attributes));
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t i = 0; i < a.materials.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.materials[i].material, &b.materials[i].material, sizeof(D3DMATERIAL8)), 0);
}

// Inflating with workers, or by the inflating thread ahead of the reader
// (text under the block-parallel threshold), while the reader follows gives
// the mesh of inflating in the reader's thread alone, to the bit, for many
// small blocks and refills of the reader, with the thread allowed two cores
// (one worker) and then all of them (up to seven).
TEST(XEncodings, InflatingAlongsideTheReaderGivesTheSameMesh) {
  // Keeps the thread's original set of cores, from which the smaller set is picked and which is
  // put back at the end.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &all)) CPU_SET(c, &two), ++n;
  for (const std::string& source : {xw::GridText(120, 40), xw::GridBinary(120, 40)}) {
    for (size_t block : {size_t(32768), size_t(700)}) {
      const std::string file = xw::MszipCompress(source, block);
      const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
      XMeshData first;
      // The reference result: with SIZE_MAX as the threshold no file is large enough to bring in a
      // thread.
      ASSERT_EQ(ParseXFile(bytes, file.size(), &first, nullptr, SIZE_MAX), S_OK);
      for (const cpu_set_t* cores : {&two, &all}) {
        // Process id 0 means the calling thread, and threads it starts afterwards inherit its set
        // of cores.
        ASSERT_EQ(sched_setaffinity(0, sizeof *cores, cores), 0);
        // A threshold of 0 takes in any file, while the usual one leaves smaller files to the
        // other way of inflating.
        for (size_t threadedFrom : {size_t(0), kThreadedInflateFrom}) {
          XMeshData along;
          ASSERT_EQ(ParseXFile(bytes, file.size(), &along, nullptr, threadedFrom), S_OK);
          ExpectSameData(first, along);
        }
      }
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Megabytes of compressed text, its output let go behind the reader, with
// references back to its first bytes and to a mesh megabytes in, which are
// inflated again: the mesh of the plain text, on one thread, block-parallel
// or followed (a block-parallel threshold above the file), and an error at
// the end placed on the same line and column.
TEST(XEncodings, OutputLetGoBehindTheReaderIsInflatedAgainForReferences) {
  const std::string grid = xw::GridText(160, 120);
  // Drops the header, so the mesh can be repeated within one file.
  const std::string body = grid.substr(grid.find("Mesh Grid"));
  std::string second = body;
  // "Mesh Grid" is nine characters, so this changes the name and leaves the mesh data as it is.
  second.replace(0, 9, "Mesh Second");
  std::string text = "xof 0302txt 0032\nMaterial Red { 1;0;0;1;; 8; 1;1;1;; 0;0;0;; }\n";
  text += body + second + body + body;  // the last two unnamed again: plain bytes to read past
  text += "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Red } } }\n";
  // Second begins one whole mesh into the text and Grid close to its start, so the later reference
  // reaches further back.
  text += "Frame F { { Second } }\nFrame G { { Grid } }\n";
  ASSERT_GT(text.size(), size_t(12) << 20);
  const std::string file = xw::MszipCompress(text, 32768);
  XMeshData plain;
  ASSERT_EQ(ParseXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &plain), S_OK);
  // 2^40 is far above the file's size yet is not SIZE_MAX, which would rule threads out
  // altogether.
  const size_t followed = size_t(1) << 40;
  for (size_t threadedFrom : {SIZE_MAX, size_t(0), followed}) {
    XMeshData z;
    ASSERT_EQ(ParseXFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &z, nullptr, threadedFrom), S_OK);
    ExpectSameData(plain, z);
  }
  const std::string bad = text + "Frame H { { Nowhere } }\n";
  const std::string badFile = xw::MszipCompress(bad, 32768);
  XMeshData out;
  XLoadError plainError, zError;
  EXPECT_EQ(ParseXFile(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &out, nullptr, SIZE_MAX, &plainError),
            DXFILEERR_BADDATAREFERENCE);
  // Makes sure the error lies far down the text, so the line count has to include output that was
  // already let go.
  EXPECT_GT(plainError.line, 100000u);
  for (size_t threadedFrom : {size_t(0), followed}) {
    EXPECT_EQ(ParseXFile(reinterpret_cast<const uint8_t*>(badFile.data()), badFile.size(), &out, nullptr, threadedFrom,
                         &zError),
              DXFILEERR_BADDATAREFERENCE);
    EXPECT_EQ(zError.line, plainError.line);
    EXPECT_EQ(zError.column, plainError.column);
  }
}

// Threads only where the thread may use more than one core.
TEST(XEncodings, OnOneCoreNoThreadInflates) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // The search for the first core ends because a running thread has at least one core in its set.
  int first = 0, second = -1;
  while (!CPU_ISSET(first, &all)) ++first;
  // Leaves second at -1 when a single core is allowed, and the two-core half of the test is then
  // passed over.
  for (int c = first + 1; c < CPU_SETSIZE && second < 0; ++c)
    if (CPU_ISSET(c, &all)) second = c;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // No file size reaches SIZE_MAX, which is how threads are turned off.
  EXPECT_EQ(ThreadedInflateFrom(), SIZE_MAX);
  if (second >= 0) {
    // The set still holds the first core, so it now allows two.
    CPU_SET(second, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(ThreadedInflateFrom(), kThreadedInflateFrom);
    EXPECT_EQ(InflateWorkers(), 1u);
  }
  // The set of cores belongs to the thread and would otherwise carry over into tests run after
  // this one.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(XEncodings, DamagedBlocksFailTheSameWayWithEitherInflation) {
  const std::string file = xw::MszipCompress(xw::GridText(60, 40), 4096);
  // Damage near the start, in the middle and near the end. The eight changed bytes stay inside the
  // file even at the last place, which starts 20 bytes before the end.
  for (size_t at : {size_t(40), file.size() / 2, file.size() - 20}) {
    std::string bad = file;
    // XOR with a non-zero value changes each byte for certain, whatever it held.
    for (size_t i = at; i < at + 8; ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    const auto* bytes = reinterpret_cast<const uint8_t*>(bad.data());
    XMeshData out;
    const HRESULT first = ParseXFile(bytes, bad.size(), &out, nullptr, SIZE_MAX);
    EXPECT_TRUE(FAILED(first)) << at;
    for (size_t threadedFrom : {size_t(0), size_t(1) << 40}) {
      // The error code must not depend on which thread meets the damaged block.
      EXPECT_EQ(ParseXFile(bytes, bad.size(), &out, nullptr, threadedFrom), first) << at;
      EXPECT_TRUE(out.attributes.empty());
    }
  }
}

TEST(XEncodings, HeaderNamesTheEncoding) {
  XHeader h;
  // The header is exactly 16 bytes: four each for the magic, the version, the encoding and the
  // float size. Here "bzip" means compressed binary and "0064" means 64-bit floats.
  ASSERT_EQ(ReadXHeader(reinterpret_cast<const uint8_t*>("xof 0303bzip0064"), 16, &h), S_OK);
  EXPECT_EQ(h.encoding, XEncoding::CompressedBinary);
  EXPECT_TRUE(h.doubles);
}

TEST(XEncodings, MoreVerticesThanSixteenBitsReachGetThirtyTwoBitIndices) {
  Loaded l;
  LoadBytes(&l, xw::GridBinary(300, 250), D3DXMESH_MANAGED);
  ASSERT_EQ(l.hr, S_OK);
  // 300 by 250 cells have 301 * 251 = 75551 corners, more than the 65536 that 16-bit indices can
  // tell apart.
  EXPECT_EQ(l.mesh->GetNumVertices(), 301u * 251u);
  // The caller asked for D3DXMESH_MANAGED alone; the loader adds the 32-bit flag by itself.
  EXPECT_EQ(l.mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED | D3DXMESH_32BIT));
  const auto ix = l.Indices();
  uint32_t top = 0;
  for (uint32_t i : ix) top = std::max(top, i);
  // Indices cut to 16 bits could not exceed 65535, so reaching 75550 shows that they kept their
  // full width.
  EXPECT_EQ(top, 301u * 251u - 1);
}

TEST(XEncodings, OptionsAreKept) {
  // The last entry asks for 32-bit indices on a mesh of seven vertices, which must be honoured
  // although 16 bits would do.
  for (DWORD options : {DWORD(D3DXMESH_MANAGED), DWORD(D3DXMESH_SYSTEMMEM), DWORD(D3DXMESH_32BIT | D3DXMESH_WRITEONLY)}) {
    Loaded l;
    LoadBytes(&l, kTextQuad, options);
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_EQ(l.mesh->GetOptions(), options);
    IDirect3DIndexBuffer8* ib = nullptr;
    l.mesh->GetIndexBuffer(&ib);
    D3DINDEXBUFFER_DESC d;
    ib->GetDesc(&d);
    // GetIndexBuffer hands out a reference that has to be released. The description was copied
    // into d, so it can be read afterwards.
    ib->Release();
    EXPECT_EQ(d.Format, (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
    // D3DXMESH_MANAGED and D3DXMESH_SYSTEMMEM each combine a vertex buffer and an index buffer
    // flag, so testing the index buffer's bit is enough. The third entry has neither and belongs
    // in the default pool.
    EXPECT_EQ(d.Pool, (options & D3DXMESH_IB_MANAGED) ? D3DPOOL_MANAGED
                      : (options & D3DXMESH_IB_SYSTEMMEM) ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT);
  }
}

}  // namespace
}  // namespace vok::d3dx::test

// How the loader walks a file's structure: references resolved by name and
// kind in file order, what references may multiply, frames of any depth,
// normals under non-uniform frame matrices, and where a failing file is wrong.
#include <cmath>

#include "fixtures.h"
#include "x_errors.h"
#include "xfile.h"
#include "xwriter.h"

namespace vok::d3dx::test {
namespace {

const char* const kTriangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";

std::string Material(const char* name, const char* rgb) {
  return std::string("Material ") + name + " { " + rgb + ";1;; 0; 0;0;0;; 0;0;0;; }\n";
}

XMeshData Parse(const std::string& file, HRESULT* hr, XLoadError* error = nullptr) {
  XMeshData out;
  *hr = ParseXFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &out, nullptr, kThreadedInflateFrom,
                   error);
  return out;
}

// A reference takes the first object of its name, in file order, among the
// kinds its template allows: a MeshMaterialList holds only Materials.
struct ReferenceCase {
  const char* name;
  std::string file;
  float red;  // the one material's red: which object the reference found
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class XReferences : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(XReferences, FindTheFirstObjectOfTheNameAmongTheAllowedKinds) {
  Loaded l;
  LoadBytes(&l, GetParam().file);
  ASSERT_EQ(l.hr, S_OK) << std::hex << l.hr;
  ASSERT_EQ(l.materialCount, 1u);
  EXPECT_EQ(l.Material(0).MatD3D.Diffuse.r, GetParam().red);
}

const std::string kListOfX3dc1 = std::string("MeshMaterialList { 1; 1; 0;; { x3dc_1 } }");

INSTANTIATE_TEST_SUITE_P(
    Files, XReferences,
    ::testing::Values(
        // A top-level Material, then a Frame of the same name whose mesh
        // refers to the name: the Material is meant.
        ReferenceCase{"MaterialThenFrameOfTheSameName",
                      "xof 0302txt 0032\n" + Material("x3dc_1", "0.25;0;0") + "Frame x3dc_1 { Mesh { " + kTriangle +
                          " " + kListOfX3dc1 + " } }\n",
                      0.25f},
        // Two Materials of one name: the first wins, not the newest.
        ReferenceCase{"TwoMaterialsOfOneName",
                      "xof 0302txt 0032\n" + Material("x3dc_1", "0.25;0;0") + Material("x3dc_1", "0.75;0;0") +
                          "Mesh { " + kTriangle + " " + kListOfX3dc1 + " }\n",
                      0.25f},
        // A Frame first, the Material later, both before the reference.
        ReferenceCase{"FrameThenMaterialOfTheSameName",
                      "xof 0302txt 0032\nFrame x3dc_1 { }\n" + Material("x3dc_1", "0.5;0;0") + "Mesh { " + kTriangle +
                          " " + kListOfX3dc1 + " }\n",
                      0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XReferences, ManyMeshesShareOneMaterial) {
  std::string file = "xof 0302txt 0032\n" + Material("Shared", "0.5;0.25;1");
  constexpr int kMeshes = 257;
  for (int i = 0; i < kMeshes; ++i)
    file += "Mesh { " + std::string(kTriangle) + " MeshMaterialList { 1; 1; 0;; { Shared } } }\n";
  Loaded l;
  LoadBytes(&l, file);
  ASSERT_EQ(l.hr, S_OK) << std::hex << l.hr;
  EXPECT_EQ(l.mesh->GetNumFaces(), static_cast<DWORD>(kMeshes));
  ASSERT_EQ(l.materialCount, static_cast<DWORD>(kMeshes));
  for (DWORD i = 0; i < l.materialCount; ++i) EXPECT_EQ(l.Material(i).MatD3D.Diffuse.g, 0.25f) << i;
  // Each mesh's triangle has its own copy of the material.
  const auto a = l.Attributes();
  for (DWORD i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], i);
}

// Frames whose each names the one before it twice, with what the first
// frame holds: the file is small, what it asks for is not. The error says
// which bound was met.
struct LimitCase {
  const char* name;
  std::string first;  // the body of frame F0
  HRESULT expected;
  const char* limit;  // words the reason must hold
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

std::string Doubling(const std::string& first) {
  std::string file = "xof 0302txt 0032\n" + Material("M", "1;1;1") + "Frame F0 { " + first + " }\n";
  for (int i = 1; i <= 20; ++i)
    file += "Frame F" + std::to_string(i) + " { {F" + std::to_string(i - 1) + "} {F" + std::to_string(i - 1) + "} }\n";
  return file;
}

class XLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(XLimits, NameTheBoundThatWasMet) {
  HRESULT hr;
  XLoadError error;
  const XMeshData out = Parse(Doubling(GetParam().first), &hr, &error);
  EXPECT_EQ(hr, GetParam().expected) << std::hex << hr;
  EXPECT_EQ(out.vertexCount, 0u);
  EXPECT_NE(error.reason.find(GetParam().limit), std::string::npos) << error.reason;
}

// A hundred vertices and one triangle.
std::string ManyVertices() {
  std::string mesh = "Mesh { 100;";
  for (int i = 0; i < 100; ++i) mesh += " 0;0;0;,";
  mesh.back() = ';';
  return mesh + "; 1; 3;0,1,2;; }";
}

std::string ManyMaterialReferences() {
  std::string list = "MeshMaterialList { 40; 1; 0;;";
  for (int i = 0; i < 40; ++i) list += " {M}";
  return "Mesh { " + std::string(kTriangle) + " " + list + " } }";
}

INSTANTIATE_TEST_SUITE_P(
    Files, XLimits,
    ::testing::Values(LimitCase{"MeshesMultiplied", ManyVertices(),
                                DXFILEERR_BADARRAYSIZE, "vertices"},
                      LimitCase{"MaterialsMultiplied", ManyMaterialReferences(), DXFILEERR_BADARRAYSIZE,
                                "materials"},
                      LimitCase{"EmptyFramesMultiplied", "", DXFILEERR_BADDATAREFERENCE, "re-read"}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames nested far deeper than any fixed limit, each moving by one along x,
// in text and binary.
TEST(XFrames, AnyDepthTheFileHoldsIsWalked) {
  constexpr int kDepth = 20000;
  std::string text = "xof 0302txt 0032\n";
  xw::BinaryBuilder binary;
  for (int i = 0; i < kDepth; ++i) {
    text += "Frame{FrameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;;}\n";
    binary.Object("Frame").Object("FrameTransformMatrix").Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
    binary.Close();
  }
  text += "Mesh{" + std::string(kTriangle) + "}";
  binary.Object("Mesh").Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2}).Close();
  // A mesh after the deep ones is back at the top level, unmoved.
  std::string closing(kDepth, '}');
  text += closing + "\nMesh{" + kTriangle + "}";
  for (int i = 0; i < kDepth; ++i) binary.Close();
  binary.Object("Mesh").Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2}).Close();
  for (const std::string& file : {text, binary.Bytes()}) {
    HRESULT hr;
    const XMeshData out = Parse(file, &hr);
    ASSERT_EQ(hr, S_OK) << std::hex << hr;
    ASSERT_EQ(out.vertexCount, 6u);
    EXPECT_EQ(out.positions[0], static_cast<float>(kDepth));
    EXPECT_EQ(out.positions[3], static_cast<float>(kDepth + 1));
    EXPECT_EQ(out.positions[9], 0.0f);
  }
}

TEST(XFrames, FramesReachedThroughReferencesNestAndComeBack) {
  // Outer names Inner twice; each Inner moves by 1 and holds a mesh.
  HRESULT hr;
  const XMeshData out = Parse(R"(xof 0302txt 0032
Frame Inner { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; } Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }
Frame Outer { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,10,1;; } { Inner } Frame { { Inner } } }
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
)",
                              &hr);
  ASSERT_EQ(hr, S_OK) << std::hex << hr;
  ASSERT_EQ(out.vertexCount, 12u);
  const float expected[][3] = {{1, 0, 0}, {1, 0, 10}, {1, 0, 10}, {0, 0, 0}};
  for (int m = 0; m < 4; ++m)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out.positions[9 * m + k], expected[m][k]) << "mesh " << m;
}

// A scale of (2,1,1) turns the normal (1,1,0)/sqrt2 into (1,2,0)/sqrt5 (the
// inverse transpose); moving it like a position would give (2,1,0)/sqrt5.
TEST(XFrames, NormalsFollowTheInverseTransposeOfANonUniformScale) {
  Loaded l;
  LoadBytes(&l, R"(xof 0302txt 0032
Frame { FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
    MeshNormals { 1; 0.70710678;0.70710678;0;; 1; 3;0,0,0;; } } })");
  ASSERT_EQ(l.hr, S_OK);
  const auto v = l.Vertices();
  EXPECT_EQ(v[1].pos[0], 2.0f);
  const float r5 = std::sqrt(5.0f);
  EXPECT_NEAR(v[0].normal[0], 1.0f / r5, 1e-6);
  EXPECT_NEAR(v[0].normal[1], 2.0f / r5, 1e-6);
  EXPECT_NEAR(v[0].normal[2], 0.0f, 1e-6);
}

// A failing text file says where: the line and column (1-based, the header
// opening line 1) of the first occurrence of `at`, in plain and compressed
// form alike.
struct PlaceCase {
  const char* name;
  std::string text;
  const char* at;
  HRESULT expected;
  const char* reason;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class XErrorPlaces : public ::testing::TestWithParam<PlaceCase> {};

// A mesh of 30 vertices and 200 faces of 3 to 7 corners, one face a line,
// long enough that the faces are read many integers at a time; face `at`
// (or the normals' face `normalAt`) is replaced by `face`.
std::string LongFaceList(int at, const std::string& face, int normalAt = -1) {
  std::string vertices;
  for (int i = 0; i < 30; ++i) vertices += std::to_string(i) + ".0;0.5;0.25;" + (i < 29 ? ",\n" : ";\n");
  const auto faces = [&](int changed) {
    std::string t = " 200;\n";
    for (int i = 0; i < 200; ++i) {
      std::string f = std::to_string(3 + i % 5) + ";";
      for (int k = 0; k < 3 + i % 5; ++k) f += (k ? "," : "") + std::to_string((i + k) % 30);
      t += (i == changed ? face : f + ";") + (i < 199 ? ",\n" : ";\n");
    }
    return t;
  };
  return "xof 0302txt 0032\nMesh {\n 30;\n" + vertices + faces(at) + " MeshNormals {\n 30;\n" + vertices +
         faces(normalAt) + " }\n}\n";
}

TEST_P(XErrorPlaces, NameLineAndColumn) {
  const PlaceCase& c = GetParam();
  const size_t at = c.text.find(c.at);
  ASSERT_NE(at, std::string::npos);
  uint32_t line = 1, column = 1;
  for (size_t i = 0; i < at; ++i) {
    if (c.text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  const std::string place = std::to_string(line) + ":" + std::to_string(column) + ": ";
  for (const std::string& file : {c.text, xw::MszipCompress(c.text, 16)}) {
    HRESULT hr;
    XLoadError error;
    Parse(file, &hr, &error);
    EXPECT_EQ(hr, c.expected) << std::hex << hr;
    EXPECT_TRUE(error.text);
    EXPECT_EQ(DescribeLoadError(error).rfind(place, 0), 0u) << DescribeLoadError(error) << ", expected " << place;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, XErrorPlaces,
    ::testing::Values(
        PlaceCase{"NotANumber", "xof 0302txt 0032\nMesh {\n  3;\n  0;0;0;, 1;0;x;, 0;1;0;;\n  1; 3;0,1,2;;\n}\n", "x;",
                  DXFILEERR_PARSEERROR, "vertex coordinate"},
        PlaceCase{"UnknownMaterial",
                  "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n  MeshMaterialList { 1; 1; 0;;\n"
                  "    { Nowhere } } }\n",
                  "{ Nowhere", DXFILEERR_BADDATAREFERENCE, "no earlier Material is named Nowhere"},
        PlaceCase{"CountOnTheHeaderLine", "xof 0302txt 0032 Mesh { 1000000000; 0;0;0;; }", "1000000000",
                  DXFILEERR_BADARRAYSIZE, "vertices"},
        // The faces' indices are checked after all faces are read; a bad
        // one still fails first and where its face ends, before a later
        // face's own mistake.
        PlaceCase{"FaceIndexPastTheVerticesBeforeALaterMistake",
                  "xof 0302txt 0032\nMesh {\n  3;\n  0;0;0;, 1;0;0;, 0;1;0;;\n  3;\n  3;0,1,2;,\n  3;0,1,7;,\n"
                  "  3;0,x,2;;\n}\n",
                  ";,\n  3;0,x", E_FAIL, "past the vertices"},
        PlaceCase{"FaceMistakeAfterGoodFaces",
                  "xof 0302txt 0032\nMesh {\n  3;\n  0;0;0;, 1;0;0;, 0;1;0;;\n  3;\n  3;0,1,2;,\n  3;0,2,1;,\n"
                  "  3;0,x,2;;\n}\n",
                  "x,2", DXFILEERR_PARSEERROR, "corner index"},
        PlaceCase{"NormalFaceOfAnotherSize",
                  "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,1;;\n"
                  "  MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 4;0,0,0,0;; } }\n",
                  ";0,0,0,0;", E_FAIL, "different corner count"},
        PlaceCase{"FaceOfTwoCornersDeepInALongList", LongFaceList(150, "2;17,4;"), ";17,4;", E_FAIL,
                  "fewer than three corners"},
        PlaceCase{"FaceMistakeDeepInALongList", LongFaceList(130, "3;0,x,2;"), "x,2", DXFILEERR_PARSEERROR,
                  "corner index"},
        PlaceCase{"NormalFaceOfAnotherSizeDeepInALongList", LongFaceList(-1, "4;9,9,9,9;", 170), ";9,9,9,9;", E_FAIL,
                  "different corner count"},
        PlaceCase{"FrameReferringToItself", "xof 0302txt 0032\nFrame Loop {\n\t{ Loop }\n}\n", "{ Loop",
                  DXFILEERR_PARSEERROR, "refers to itself"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XErrorPlaces, BinaryFilesNameTheByte) {
  xw::BinaryBuilder b;
  b.Object("Mesh").Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  b.Object("MeshMaterialList").Ints({1, 1, 0});
  const size_t at = b.Bytes().size() - 16;
  b.Open().Name("Nowhere").Close().Close().Close();
  HRESULT hr;
  XLoadError error;
  Parse(b.Bytes(), &hr, &error);
  EXPECT_EQ(hr, DXFILEERR_BADDATAREFERENCE);
  EXPECT_FALSE(error.text);
  EXPECT_EQ(DescribeLoadError(error), "byte " + std::to_string(at) + ": no earlier Material is named Nowhere");
}

TEST(XErrorPlaces, TheLastLoadKeepsItsErrorUntilTheNext) {
  Loaded bad;
  LoadBytes(&bad, "xof 0302txt 0032\nMesh { 3;\n 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,5;; }");
  EXPECT_EQ(bad.hr, E_FAIL);
  EXPECT_EQ(LastLoadError().line, 3u);
  EXPECT_NE(LastLoadError().reason.find("past the vertices"), std::string::npos);
  Loaded good;
  LoadBytes(&good, "xof 0302txt 0032\nMesh { " + std::string(kTriangle) + " }");
  EXPECT_EQ(good.hr, S_OK);
  EXPECT_TRUE(LastLoadError().reason.empty());
}

}  // namespace
}  // namespace vok::d3dx::test

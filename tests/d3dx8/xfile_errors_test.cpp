// Files that do not load: the platform's error codes, no mesh, no leak, and
// no read outside the file whatever its bytes.
#include <memory>

#include "fixtures.h"
#include "x_errors.h"
#include "xfile.h"
#include "xwriter.h"

namespace vok::d3dx::test {
namespace {

// Feeds damaged, inconsistent or oversized .x files to the loader and checks the exact error code
// and that the caller gets no mesh. BadFiles pairs file bytes with codes, and the parameterised
// XErrors test writes each entry to a scratch file so that it passes through the public
// D3DXLoadMeshFromX. The plain tests cover bad arguments, a device that refuses to create buffers,
// and ParseXFile called directly on cut and altered copies in memory.
struct BadFile {
  const char* name;
  std::string bytes;
  HRESULT expected;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }


// The closing brace is left off, so a case can append a child object and the brace, or use the
// text as it stands for an unclosed file. Valid vertex indices are 0 to 2 and there is one face.
const std::string kMeshStart = "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";

std::vector<BadFile> BadFiles() {
  std::string compressed = xw::MszipCompress(xw::GridText(10, 10));
  std::string wrongTotal = compressed;
  // Byte 16 is the first after the 16-byte header, so the file is still recognised as a compressed
  // .x file and fails only on what follows.
  wrongTotal[16] ^= 1;
  std::string corruptBlock = compressed;
  corruptBlock[30] ^= 0x55;
  corruptBlock[31] ^= 0x55;
  xw::BinaryBuilder hugeBinary;
  // A billion vertices are announced but three floats follow, and the object is never closed; the
  // expected code shows that the count is judged before either shortage is noticed.
  hugeBinary.Object("Mesh").Ints({1000000000}).Floats({0, 0, 0});
  // Each frame names the one before it twice: a million copies of the mesh.
  std::string blowUp = "xof 0302txt 0032\nFrame F0 { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";
  // F1 expands to 2 meshes, F2 to 4 and F20 to 2^20 = 1,048,576, so a limit has to count the
  // expanded result, not the file's size.
  for (int i = 1; i <= 20; ++i)
    blowUp += "Frame F" + std::to_string(i) + " { {F" + std::to_string(i - 1) + "} {F" + std::to_string(i - 1) + "} }\n";
  // Values that contradict the mesh, such as colour index 3 with three vertices, give E_FAIL. Text
  // that stops early gives DXFILEERR_PARSEERROR, and excessive counts give DXFILEERR_BADARRAYSIZE.
  return {
      {"ReferencesMultiplyingMeshes", blowUp, DXFILEERR_BADARRAYSIZE},
      {"Empty", "", DXFILEERR_BADFILETYPE},
      {"NotAnXFile", "BM this is a bitmap, not a mesh", DXFILEERR_BADFILETYPE},
      {"UpperCaseMagic", "xOf 0302txt 0032", DXFILEERR_BADFILETYPE},
      {"OldVersion", "xof 0102txt 0032", DXFILEERR_BADFILEVERSION},
      {"UnknownFormat", "xof 0302cmp 0032", DXFILEERR_BADFILETYPE},
      {"BadFloatSize", "xof 0302txt 0050", DXFILEERR_BADFILEFLOATSIZE},
      {"HeaderOnly", "xof 0302txt 0032", E_FAIL},
      {"NoMesh", "xof 0302txt 0032\nFrame { }", E_FAIL},
      {"OnlyEmptyMesh", "xof 0302txt 0032\nMesh { 0;; 0;; }", E_FAIL},
      {"FaceIndexPastVertices", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", E_FAIL},
      {"TwoCornerFace", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }", E_FAIL},
      {"Truncated", kMeshStart.substr(0, kMeshStart.size() - 3), DXFILEERR_PARSEERROR},
      {"Unclosed", kMeshStart, DXFILEERR_PARSEERROR},
      {"BillionVertices", "xof 0302txt 0032\nMesh { 1000000000; 0;0;0;; }", DXFILEERR_BADARRAYSIZE},
      {"BillionVerticesBinary", hugeBinary.Bytes(), DXFILEERR_BADARRAYSIZE},
      {"BillionFaces", "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1000000000; 3;0,1,2;; }",
       DXFILEERR_BADARRAYSIZE},
      {"NormalFacesMismatch", kMeshStart + " MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }", E_FAIL},
      {"NormalIndexPastNormals", kMeshStart + " MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }", E_FAIL},
      {"TextureCoordCountMismatch", kMeshStart + " MeshTextureCoords { 2; 0;0;, 1;1;; } }", E_FAIL},
      {"ColourIndexPastVertices", kMeshStart + " MeshVertexColors { 1; 3; 1;1;1;1;;; } }", E_FAIL},
      {"MaterialIndexPastMaterials",
       kMeshStart + " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }", E_FAIL},
      {"TooFewMaterials", kMeshStart + " MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       E_FAIL},
      {"UnknownReference", kMeshStart + " MeshMaterialList { 1; 1; 0;; { Nowhere } } }", DXFILEERR_BADDATAREFERENCE},
      {"SelfReferringFrame", "xof 0302txt 0032\nFrame Loop { { Loop } }", DXFILEERR_PARSEERROR},
      {"StrayNumberAtTopLevel", "xof 0302txt 0032\n12;", DXFILEERR_PARSEERROR},
      {"CompressedWrongTotal", wrongTotal, DXFILEERR_BADFILECOMPRESSIONTYPE},
      {"CompressedCorruptBlock", corruptBlock, DXFILEERR_BADFILECOMPRESSIONTYPE},
      {"CompressedCutShort", compressed.substr(0, compressed.size() - 9), DXFILEERR_BADFILECOMPRESSIONTYPE},
  };
}

class XErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(XErrors, FailWithTheCodeAndNoMesh) {
  Loaded l;
  // A non-null dummy tells an output set to null apart from one that was never written.
  l.mesh = reinterpret_cast<ID3DXMesh*>(1);  // must be cleared
  ScratchDir dir;
  std::string path = dir.Write("bad.x", GetParam().bytes);
  l.hr = D3DXLoadMeshFromX(path.data(), D3DXMESH_MANAGED, l.device, nullptr, &l.materials, &l.materialCount, &l.mesh);
  EXPECT_EQ(l.hr, GetParam().expected) << std::hex << l.hr;
  EXPECT_EQ(l.mesh, nullptr);
  EXPECT_EQ(l.materials, nullptr);
  EXPECT_TRUE(l.device->draws.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, XErrors, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XErrors, MissingFileAndNullArguments) {
  Loaded l;
  char missing[] = "no\\such\\mesh.x";
  EXPECT_EQ(D3DXLoadMeshFromX(missing, 0, l.device, nullptr, nullptr, nullptr, &l.mesh), DXFILEERR_FILENOTFOUND);
  EXPECT_EQ(l.mesh, nullptr);
  EXPECT_EQ(D3DXLoadMeshFromX(nullptr, 0, l.device, nullptr, nullptr, nullptr, &l.mesh), D3DERR_INVALIDCALL);
  // The file does not exist here either, yet the expected code is D3DERR_INVALIDCALL: arguments
  // are checked before the file is looked for.
  EXPECT_EQ(D3DXLoadMeshFromX(missing, 0, nullptr, nullptr, nullptr, nullptr, &l.mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadMeshFromX(missing, 0, l.device, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST(XErrors, DeviceFailuresLeaveNothingBehind) {
  // The vertex buffer, the index buffer: each failing creation is reported.
  for (int after : {0, 1}) {
    Loaded l;
    l.device->failCreateAfter = after;
    // The added brace makes the file valid, so the failure can come only from the device.
    LoadBytes(&l, kMeshStart + "}");
    EXPECT_EQ(l.hr, E_OUTOFMEMORY);
    EXPECT_EQ(l.mesh, nullptr);
  }
}

// Every prefix and a sweep of single-byte changes of a file in each encoding
// load or fail cleanly; each copy sits in a buffer of its exact size so that
// the address sanitizer sees any read past the end.
TEST(XErrors, EveryPrefixAndByteFlipOfEachEncodingIsHandled) {
  const std::string text = std::string(R"(xof 0302txt 0032
Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "t.png"; } }
Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;;
  MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; }
  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshVertexColors { 1; 0; 1;0;0;1;;; }
  MeshMaterialList { 1; 1; 0;; { M } } } })");
  xw::BinaryBuilder b;
  b.Object("Mesh").Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  b.Object("MeshMaterialList").Ints({1, 1, 0}).Object("Material").Floats({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  b.Object("TextureFilename").String("t.png").Close().Close().Close().Close();
  for (const std::string& file : {text, b.Bytes(), xw::MszipCompress(text, 64), xw::MszipCompress(b.Bytes(), 50)}) {
    XMeshData full;
    // The whole file has to load first; otherwise the sweeps below would exercise nothing but
    // failure paths.
    ASSERT_EQ(ParseXFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &full), S_OK);
    for (size_t n = 0; n <= file.size(); ++n) {
      // For n = 0 one byte is allocated, but the length passed on is still 0.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
      std::memcpy(copy.get(), file.data(), n);
      XMeshData out;
      const HRESULT hr = ParseXFile(copy.get(), n, &out);
      if (SUCCEEDED(hr)) {
        // Some prefixes may still load, and then they must have produced at least one face
        // attribute.
        EXPECT_FALSE(out.attributes.empty());
      }
    }
    // The sweep starts after the 16-byte header, so the format stays recognised and the changes
    // reach the parser or the decompressor.
    for (size_t i = 16; i < file.size(); ++i) {
      for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[file.size()]);
        std::memcpy(copy.get(), file.data(), file.size());
        copy[i] ^= flip;
        XMeshData out;
        // The result is ignored because a changed byte can still be valid: 0x01 turns the digit 1
        // (0x31) into 0 (0x30). Only a crash or a bad memory access counts as failure here.
        ParseXFile(copy.get(), file.size(), &out);
      }
    }
  }
}

}  // namespace
}  // namespace vok::d3dx::test

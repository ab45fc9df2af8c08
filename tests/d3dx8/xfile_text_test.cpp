// What D3DXLoadMeshFromX makes of text .x files: vertex splitting by normals,
// triangle fans, frame transforms, merged materials, the vertex format.
#include <cmath>

#include "fixtures.h"

namespace vok::d3dx::test {
namespace {

// Loads small text .x files and checks the mesh that results: vertices, indices, face attributes,
// materials and vertex format. Each test passes its text to LoadBytes, which fills a Loaded, and
// then reads the results back through that object; one test expects a failure instead. Meshes of
// one file are merged in the order they appear, so the expected indices and material numbers are
// offset by what came before.
const char* kCube = R"(xof 0302txt 0032
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
Mesh Cube {
  8;
  0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;, 0;0;1;, 1;0;1;, 0;1;1;, 1;1;1;;
  6;
  4;0,1,3,2;, 4;4,6,7,5;, 4;0,4,5,1;, 4;2,3,7,6;, 4;0,2,6,4;, 4;1,5,7,3;;
  MeshNormals {
    6; 0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;
    6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
  }
}
)";

TEST(XText, CubeWithFaceNormalsSplitsEveryCornerIntoItsOwnVertex) {
  Loaded l;
  LoadBytes(&l, kCube);
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
  // Each of the 8 corners is shared by three faces with different normals, giving 8 * 3 = 24
  // vertices. The 6 quads become two triangles each, so face 2 starts at index 12, and the first
  // copy takes number 8, right after the originals.
  EXPECT_EQ(l.mesh->GetNumVertices(), 24u);
  EXPECT_EQ(l.mesh->GetNumFaces(), 12u);
  const auto v = l.Vertices();
  const auto ix = l.Indices();
  // The first polygon 0,1,3,2 becomes the fan 0,1,3 / 0,3,2 on the original
  // vertices, which keep their file positions.
  EXPECT_EQ(std::vector<uint32_t>(ix.begin(), ix.begin() + 6), (std::vector<uint32_t>{0, 1, 3, 0, 3, 2}));
  EXPECT_EQ(v[3].pos[0], 1.0f);
  EXPECT_EQ(v[3].pos[1], 1.0f);
  // Copies are appended in order of first need: face 1 starts with vertex 4
  // (first use, kept), face 2 (0,4,5,1) needs new copies of 0, 4, 5 and 1.
  EXPECT_EQ(ix[12], 8u);
  // Every triangle's corners carry its face's normal and distinct positions
  // keep their file position.
  for (size_t t = 0; t < ix.size(); t += 3) {
    for (int k = 1; k < 3; ++k)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(v[ix[t]].normal[c], v[ix[t + k]].normal[c]) << "triangle " << t / 3;
  }
  // Vertex 0 was first used by face 0, so the original keeps that face's normal and the copies
  // carry the others.
  EXPECT_EQ(v[0].normal[2], -1.0f);
}

TEST(XText, SharedNormalsKeepOneVertexPerPosition) {
  Loaded l;
  // Both triangles use normal 0 at every corner, so no position needs a second vertex. The normal
  // has length 2 in the file, which makes the normalising visible. The header also covers another
  // version and the 64-bit float size.
  LoadBytes(&l, R"(xof 0303txt 0064
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 1; 0;0;2;; 2; 3;0,0,0;, 3;0,0,0;; }
})");
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.mesh->GetNumVertices(), 4u);
  const auto v = l.Vertices();
  EXPECT_EQ(v[2].normal[2], 1.0f) << "normals are normalised on load";
}

// Normals indexed as the vertices: no copies; each vertex a face uses gets
// its own normal, normalised, and one no face uses gets none (zero), in a
// triangle mesh and in one with a quad. With one corner indexed otherwise,
// that corner's vertex is copied.
TEST(XText, NormalsIndexedAsTheVerticesKeepTheVertices) {
  struct Case {
    const char* faces;
    const char* normalFaces;
    DWORD vertices;
  };
  for (const Case& c : {Case{"2; 3;0,1,2;, 3;0,2,3;;", "2; 3;0,1,2;, 3;0,2,3;;", 5},
                        Case{"1; 4;0,1,2,3;;", "1; 4;0,1,2,3;;", 5},
                        Case{"2; 3;0,1,2;, 3;0,2,3;;", "2; 3;0,1,2;, 3;4,2,3;;", 6}}) {
    Loaded l;
    LoadBytes(&l, std::string(R"(xof 0303txt 0064
Mesh { 5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 5;5;5;; )") + c.faces + R"(
  MeshNormals { 5; 0;0;2;, 0;3;0;, 4;0;0;, 0;0;-1;, 7;0;0;; )" + c.normalFaces + R"( }
})");
    ASSERT_EQ(l.hr, S_OK) << c.normalFaces;
    ASSERT_EQ(l.mesh->GetNumVertices(), c.vertices) << c.normalFaces;
    const auto v = l.Vertices();
    EXPECT_EQ(v[0].normal[2], 1.0f) << c.normalFaces;
    EXPECT_EQ(v[1].normal[1], 1.0f) << c.normalFaces;
    EXPECT_EQ(v[2].normal[0], 1.0f) << c.normalFaces;
    EXPECT_EQ(v[3].normal[2], -1.0f) << c.normalFaces;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[4].normal[k], 0.0f) << "vertex 4 is in no face: " << c.normalFaces;
    if (c.vertices == 6) {
      EXPECT_EQ(v[5].pos[0], 0.0f);
      EXPECT_EQ(v[5].normal[0], 1.0f) << "the copy of vertex 0 carries normal 4";
      EXPECT_EQ(l.Indices()[3], 5u);
    }
  }
}

TEST(XText, FrameTransformsApplyWhereEachMeshAppears) {
  // A is before any matrix, B after the first, C after both.
  Loaded l;
  // The last matrix row holds the translation. A second matrix in the same frame adds to the first
  // instead of replacing it, so C moves by 2 + 3 = 5 along z.
  LoadBytes(&l, R"(xof 0302txt 0032
Frame F {
  Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,2,1;; }
  Mesh B { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,3,1;; }
  Mesh C { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
})");
  ASSERT_EQ(l.hr, S_OK);
  const auto v = l.Vertices();
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(v[0].pos[2], 0.0f);
  EXPECT_EQ(v[3].pos[2], 2.0f);
  EXPECT_EQ(v[6].pos[2], 5.0f);
  // Indices of later meshes are offset by the earlier meshes' vertices.
  EXPECT_EQ(l.Indices(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(XText, NestedFramesApplyChildThenParentAndTurnNormals) {
  // Child translates x by 1, parent scales by 2 and turns 90 degrees about z.
  Loaded l;
  // Points are row vectors multiplied by the matrix, so the parent maps (x,y,0) to (-2y,2x,0). The
  // order matters: parent before child would take (1,0,0) to (0,2,0) and then to (1,2,0), not
  // (0,4,0).
  LoadBytes(&l, R"(xof 0302txt 0032
Frame Parent {
  FrameTransformMatrix { 0,2,0,0, -2,0,0,0, 0,0,2,0, 0,0,0,1;; }
  Frame Child {
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
    Mesh { 3; 1;0;0;, 2;0;0;, 1;1;0;; 1; 3;0,1,2;;
      MeshNormals { 1; 1;0;0;; 1; 3;0,0,0;; } }
  }
})");
  ASSERT_EQ(l.hr, S_OK);
  const auto v = l.Vertices();
  // (1,0,0) + (1,0,0) = (2,0,0), then scaled and turned: (0,4,0).
  EXPECT_NEAR(v[0].pos[0], 0.0f, 1e-5);
  EXPECT_NEAR(v[0].pos[1], 4.0f, 1e-5);
  // The normal turns with the frame and stays unit length.
  EXPECT_NEAR(v[0].normal[0], 0.0f, 1e-5);
  // The parent's scale turns (1,0,0) into (0,2,0), so a result of 1 shows that the normal is
  // normalised after the transform.
  EXPECT_NEAR(v[0].normal[1], 1.0f, 1e-5);
}

TEST(XText, MaterialsOfEachMeshAppendInOrderWithOffsetAttributes) {
  Loaded l;
  // The two materials spell the texture object differently, TextureFileName and TextureFilename,
  // and both must be understood.
  LoadBytes(&l, R"(xof 0302txt 0032
Material Shared { 0.0;0.0;1.0;1.0;; 2.0; 0.1;0.2;0.3;; 0.4;0.5;0.6;; TextureFileName { "dir\\blue.bmp"; } }
Mesh A { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,1;;
  MeshMaterialList { 2; 2; 1, 0;;
    Material { 1.0;0.0;0.0;0.5;; 5.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; TextureFilename { "red.png"; } }
    { Shared }
  }
}
Mesh B { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; { Shared } }
}
Mesh C { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
)");
  ASSERT_EQ(l.hr, S_OK);
  // A brings two materials, B one and C a default one: 2 + 1 + 1 = 4. Shared is copied for each
  // mesh that refers to it, so it appears as both 1 and 2.
  ASSERT_EQ(l.materialCount, 4u);
  const D3DXMATERIAL& red = l.Material(0);
  EXPECT_STREQ(red.pTextureFilename, "red.png");
  EXPECT_EQ(red.MatD3D.Diffuse.a, 0.5f);
  EXPECT_EQ(red.MatD3D.Power, 5.0f);
  // The file gives only three specular values; alpha is filled in as 1. Ambient is not in the file
  // at all and stays 0.
  EXPECT_EQ(red.MatD3D.Specular.a, 1.0f);
  EXPECT_EQ(red.MatD3D.Ambient.r, 0.0f);
  const D3DXMATERIAL& shared = l.Material(1);
  EXPECT_STREQ(shared.pTextureFilename, "dir\\\\blue.bmp") << "names are kept as written";
  EXPECT_EQ(shared.MatD3D.Emissive.g, 0.5f);
  EXPECT_EQ(shared.MatD3D.Specular.b, 0.3f);
  EXPECT_STREQ(l.Material(2).pTextureFilename, "dir\\\\blue.bmp");
  // C has no list: it gets a default material of its own.
  EXPECT_EQ(l.Material(3).pTextureFilename, nullptr);
  EXPECT_EQ(l.Material(3).MatD3D.Diffuse.r, 0.5f);
  // The texture names live inside the material buffer.
  const char* begin = static_cast<const char*>(l.materials->GetBufferPointer());
  const char* end = begin + l.materials->GetBufferSize();
  // The comparison with begin is strict because the material records come first in the buffer.
  EXPECT_TRUE(red.pTextureFilename > begin && red.pTextureFilename < end);
  // Faces sorted by attribute: A's second face (material 0) comes first.
  EXPECT_EQ(l.Attributes(), (std::vector<DWORD>{0, 1, 2, 3}));
  // A's second face is 0,2,1, so an index of 2 in second place proves that the faces were
  // reordered along with their attributes.
  EXPECT_EQ(l.Indices()[0], 0u);
  EXPECT_EQ(l.Indices()[1], 2u);
}

// Faces are placed by material, in file order within one, for triangles
// and for polygons of more corners, over runs longer than a few faces.
TEST(XText, FacesArePlacedByMaterialInFileOrder) {
  const std::vector<uint32_t> materials = {2, 0, 1, 0, 2, 2, 1, 0, 1, 1, 2};
  for (uint32_t corners : {3u, 4u}) {
    std::string file = "xof 0302txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 11;";
    // Face f starts at corner f % 4, so that each face is told apart.
    for (uint32_t f = 0; f < 11; ++f) {
      file += " " + std::to_string(corners) + ";";
      for (uint32_t k = 0; k < corners; ++k) file += (k ? "," : "") + std::to_string((f + k) % 4);
      file += f < 10 ? ";," : ";;";
    }
    file += "\n MeshMaterialList { 3; 11; ";
    for (size_t f = 0; f < materials.size(); ++f) file += std::to_string(materials[f]) + (f < 10 ? "," : ";;");
    file += " Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; }"
            " Material { 0;0;1;1;; 1; 0;0;0;; 0;0;0;; } } }";
    Loaded l;
    LoadBytes(&l, file);
    ASSERT_EQ(l.hr, S_OK) << corners;
    std::vector<DWORD> attributes;
    std::vector<uint32_t> firsts;
    for (uint32_t m = 0; m < 3; ++m)
      for (uint32_t f = 0; f < 11; ++f)
        if (materials[f] == m)
          for (uint32_t t = 0; t + 2 < corners; ++t) attributes.push_back(m), firsts.push_back(f % 4);
    EXPECT_EQ(l.Attributes(), attributes) << corners;
    const auto ix = l.Indices();
    ASSERT_EQ(ix.size(), 3 * firsts.size());
    for (size_t t = 0; t < firsts.size(); ++t) EXPECT_EQ(ix[3 * t], firsts[t]) << corners << " triangle " << t;
  }
}

TEST(XText, FileWithoutMaterialsHasExactlyOneDefaultMaterial) {
  Loaded l;
  LoadBytes(&l, R"(xof 0302txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; })");
  ASSERT_EQ(l.hr, S_OK);
  // When no mesh has a material list, the meshes share one default, unlike a mesh without a list
  // in a file that has materials elsewhere, which gets its own.
  ASSERT_EQ(l.materialCount, 1u);
  const D3DMATERIAL8& m = l.Material(0).MatD3D;
  EXPECT_EQ(l.Material(0).pTextureFilename, nullptr);
  EXPECT_EQ(m.Diffuse.r, 0.5f);
  EXPECT_EQ(m.Diffuse.a, 0.0f);
  EXPECT_EQ(m.Specular.g, 0.5f);
  EXPECT_EQ(m.Ambient.r, 0.0f);
  EXPECT_EQ(m.Power, 0.0f);
  EXPECT_EQ(l.Attributes(), (std::vector<DWORD>{0, 0}));
}

TEST(XText, FewerFaceIndexesThanFacesRepeatTheLast) {
  Loaded l;
  LoadBytes(&l, R"(xof 0302txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; 3; 3;0,1,2;, 3;1,3,2;, 3;0,2,1;;
  MeshMaterialList { 2; 2; 0, 1;;
    Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } } })");
  ASSERT_EQ(l.hr, S_OK);
  // Three faces but only the indexes 0 and 1: face 2 takes the last one given, 1.
  EXPECT_EQ(l.Attributes(), (std::vector<DWORD>{0, 1, 1}));
}

struct FvfCase {
  const char* name;
  const char* children;
  DWORD fvf;
};
void PrintTo(const FvfCase& c, std::ostream* os) { *os << c.name; }


class XTextFvf : public ::testing::TestWithParam<FvfCase> {};

// The children are placed inside a fixed one-triangle mesh. Besides the format flags, the vertex
// buffer's size must equal vertex size times vertex count, so no hidden padding or extra element
// goes unnoticed.
TEST_P(XTextFvf, HoldsExactlyTheElementsTheFileHas) {
  const std::string file = std::string("xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n") +
                           GetParam().children + "\n}\n";
  Loaded l;
  LoadBytes(&l, file);
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.mesh->GetFVF(), GetParam().fvf);
  EXPECT_EQ(D3DXGetFVFVertexSize(l.mesh->GetFVF()) * l.mesh->GetNumVertices(), [&] {
    IDirect3DVertexBuffer8* vb = nullptr;
    l.mesh->GetVertexBuffer(&vb);
    D3DVERTEXBUFFER_DESC d;
    vb->GetDesc(&d);
    // GetVertexBuffer adds a reference, which has to be given back.
    vb->Release();
    return d.Size;
  }());
}

// 0x112 is D3DFVF_XYZ (0x002), D3DFVF_NORMAL (0x010) and D3DFVF_TEX1 (0x100) combined.
// EmptyNormals shows that the mere presence of a MeshNormals object adds the normal element, even
// with no normals in it.
INSTANTIATE_TEST_SUITE_P(
    Elements, XTextFvf,
    ::testing::Values(
        FvfCase{"PositionsOnly", "", D3DFVF_XYZ},
        FvfCase{"TextureCoordinates", "MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }", D3DFVF_XYZ | D3DFVF_TEX1},
        FvfCase{"Normals", "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }", D3DFVF_XYZ | D3DFVF_NORMAL},
        FvfCase{"EmptyNormals", "MeshNormals { 0;; 0;; }", D3DFVF_XYZ | D3DFVF_NORMAL},
        FvfCase{"NormalsAndCoordinates",
                "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }", 0x112},
        FvfCase{"Colours", "MeshVertexColors { 1; 0; 1;0;0;1;;; }", D3DFVF_XYZ | D3DFVF_DIFFUSE},
        FvfCase{"Everything",
                "MeshVertexColors { 1; 0; 1;0;0;1;;; } MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } "
                "MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }",
                D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XText, NormalIndicesPastTheNormalsFail) {
  Loaded l;
  // Unlike the EmptyNormals case above, a face here refers to normal 0 while the list has none.
  LoadBytes(&l, "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 0;; 1; 3;0,0,0;; } }");
  EXPECT_EQ(l.hr, E_FAIL);
}

TEST(XText, MergedMeshesFillMissingElementsWithZero) {
  Loaded l;
  LoadBytes(&l, R"(xof 0302txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 3; 0.5;0.25;, 1;0;, 0;1;; } }
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } })");
  ASSERT_EQ(l.hr, S_OK);
  // The merged format is the union of what the meshes have. Vertices 0 to 2 come from the mesh
  // without normals, 3 to 5 from the one without texture coordinates.
  EXPECT_EQ(l.mesh->GetFVF(), 0x112u);
  const auto v = l.Vertices();
  EXPECT_EQ(v[0].uv[0], 0.5f);
  EXPECT_EQ(v[0].uv[1], 0.25f);
  EXPECT_EQ(v[0].normal[2], 0.0f);
  EXPECT_EQ(v[3].uv[0], 0.0f);
  EXPECT_EQ(v[3].normal[2], 1.0f);
}

TEST(XText, VertexColoursArePackedAndUnlistedOnesWhite) {
  Loaded l;
  LoadBytes(&l, R"(xof 0302txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshVertexColors { 2; 0; 0;0;1;0.1;;, 2; 2;-1;0.5;1;;; } })");
  ASSERT_EQ(l.hr, S_OK);
  const auto v = l.Vertices();
  // Colours are packed as alpha, red, green, blue, with rounding: 0.1 * 255 = 25.5 becomes 26, or
  // 0x1a, and 0.5 becomes 128, or 0x80. The unlisted vertex 1 is white with alpha 0.
  EXPECT_EQ(v[0].color, 0x1a0000ffu);
  EXPECT_EQ(v[1].color, 0x00ffffffu);
  EXPECT_EQ(v[2].color, 0xffff0080u) << "channels are clamped to 0..1";
}

TEST(XText, LexicalFormsExportersWrite) {
  // Comments of both kinds, lower-case template keyword, templates with
  // restrictions, exponent floats, undefined floats, a Header object,
  // unknown objects with nested objects and references, names with dashes.
  Loaded l;
  // The references to Ref, which is never defined, and to mesh-quads1, which is defined only
  // later, sit inside objects the loader does not use, so they must not fail as unresolved.
  LoadBytes(&l, R"(xof 0303txt 0032
# exported
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
TEMPLATE Custom { <11111111-2222-3333-4444-555555555555> DWORD n; array FLOAT v[n]; [...] }
Header { 1; 0; 1; }
Custom thing-1 { 2; 1.0, 2.0; Custom { 0;; } { Ref } }
AnimationSet { Animation { { mesh-quads1 } AnimationKey { 0; 1; 0; 3; 0.0, 0.0, 0.0;;; } } }
Mesh mesh-quads1 { // the mesh
  3; 1.0E+00;0;0;, 0;2.5e-1;0;, 1.#IND00;0;-1.#QNAN0;;
  1; 3;0,1,2;;
})");
  ASSERT_EQ(l.hr, S_OK);
  const auto v = l.Vertices();
  EXPECT_EQ(v[0].pos[0], 1.0f);
  EXPECT_EQ(v[1].pos[1], 0.25f);
  // The undefined floats 1.#IND00 and -1.#QNAN0 are read as 0.
  EXPECT_EQ(v[2].pos[0], 0.0f);
  EXPECT_EQ(v[2].pos[2], 0.0f);
}

TEST(XText, FramesReferToEarlierMeshesByName) {
  Loaded l;
  // A name can be referred to from outside the frames that hold it. Tri is loaded once where it is
  // defined and again under Placed, so vertices 3 to 5 are the copy moved by 10.
  LoadBytes(&l, R"(xof 0302txt 0032
Frame Library { Frame Hidden { Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } } }
Frame Placed {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  { Tri }
})");
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.mesh->GetNumVertices(), 6u);
  EXPECT_EQ(l.Vertices()[3].pos[0], 10.0f);
}

TEST(XText, AMeshWithoutFacesAddsOnlyItsVertices) {
  Loaded l;
  // The two points still take vertex numbers 0 and 1, so the triangle's indices start at 2.
  LoadBytes(&l, R"(xof 0302txt 0032
Mesh Points { 2; 5;5;5;, 6;6;6;; 0;; MeshNormals { 1; 0;1;0;; 0;; } }
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; })");
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.mesh->GetNumVertices(), 5u);
  EXPECT_EQ(l.mesh->GetNumFaces(), 1u);
  EXPECT_EQ(l.Indices(), (std::vector<uint32_t>{2, 3, 4}));
}

TEST(XText, OneExtraClosingBraceAtTheEndIsTolerated) {
  Loaded l;
  // The mesh's own brace is already closed, so the last one matches nothing.
  LoadBytes(&l, "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n");
  EXPECT_EQ(l.hr, S_OK);
}

}  // namespace
}  // namespace vok::d3dx::test

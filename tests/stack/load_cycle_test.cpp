// The load cycle on the real stand-ins, with characters made in the tests:
// part and texture failures, the conversion to 0x112, the texture folder,
// empty characters, and unloading and reloading.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "PngImage.h"
#include "StackFixture.h"
#include "Texts.h"

namespace fs = std::filesystem;

namespace {

// One triangle facing -z, with normals and texture coordinates unless told
// otherwise, and the given materials (texture name or "" for none).
std::string TriangleX(const std::vector<std::string>& materials, bool normals = true) {
  std::string x =
      "xof 0303txt 0032\n"
      "Mesh {\n 3;\n 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;\n 1;\n 3;0,1,2;;\n";
  // One normal serves all three corners: the face's normal indices are 0,0,0.
  if (normals) x += " MeshNormals { 1; 0.0;0.0;-1.0;; 1; 3;0,0,0;; }\n";
  x += " MeshTextureCoords { 3; 0.0;0.0;, 0.0;1.0;, 1.0;0.0;; }\n";
  if (!materials.empty()) {
    // The list gives the number of materials, then one face index, 0. The triangle thus uses the
    // first material, and further ones exist only to be loaded.
    x += " MeshMaterialList { " + std::to_string(materials.size()) + "; 1; 0;;\n";
    for (const auto& texture : materials) {
      x += "  Material { 0.25;0.5;0.75;1.0;; 10.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;;";
      if (!texture.empty()) x += " TextureFilename { \"" + texture + "\"; }";
      x += " }\n";
    }
    x += " }\n";
  }
  return x + "}\n";
}

// Binary mode keeps line ends and code-page-932 bytes as given. The stream is a temporary, so the
// file is closed before a test loads it.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// ASSERT_TRUE needs a function returning void, and a failure here leaves only this helper, not the
// calling test.
void WritePng(const fs::path& p) {
  fs::create_directories(p.parent_path());
  PngImage image{2, 2, {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}};
  ASSERT_TRUE(image.Save(p.string()));
}

// A character file naming the given parts (code-page-932 byte strings) with
// one motion of one frame that poses every part, or no motion at all.
std::string Character(const std::vector<std::string>& parts, bool motion = true) {
  std::string v = "vok 1\nencoding cp932\ncull-mode ccw\nright-handed no\nextra-flag 0\n";
  for (const auto& p : parts) v += "part \"" + p + "\"\n";
  if (motion) {
    v += "motion \"m\"\n  frame\n";
    // Keys refer to parts by their index, so each part gets one key in the single frame.
    for (size_t i = 0; i < parts.size(); ++i) v += "    key " + std::to_string(i) + "\n";
    v += "end\n";
  }
  return v;
}

// Each test gets a real device and an empty folder named after it, which becomes the working
// folder so that the relative part and texture names resolve there.
class LoadCycle : public StackFixture {
 protected:
  fs::path work;
  fs::path previous;
  CSampleApp app;
  VokObject object{};

  void SetUp() override {
    StartPlatform();
    app.InitD3D(window);
    // InitD3D returns 2 rather than 0 when it falls back to the reference device, so the pointer
    // is checked instead of the result.
    ASSERT_NE(app.device, nullptr);
    work = fs::temp_directory_path() /
           ("vok-load-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(work);
    fs::create_directories(work);
    previous = fs::current_path();
    fs::current_path(work);
    app.ResetObject(&object);
  }
  // The order matters: meshes and textures are released while the device still exists, the working
  // folder is left before it is deleted, and the platform is reset last, once nothing uses it.
  void TearDown() override {
    app.UnloadCharacter(&object);
    fs::current_path(previous);
    fs::remove_all(work);
    if (app.device) app.device->Release();
    if (app.d3d) app.d3d->Release();
    app.device = nullptr;
    app.d3d = nullptr;
    StackFixture::TearDown();
  }
  int Load(const std::string& text) {
    Write(work / "c.vok", text);
    return app.LoadCharacter(&object, "c.vok", "");
  }
};

TEST_F(LoadCycle, TwoFailingPartsOfFiveLeaveTheOthersLoaded) {
  for (const char* name : {"a.x", "c.x", "e.x"}) Write(work / name, TriangleX({""}));
  EXPECT_EQ(Load(Character({"a.x", "b.x", "c.x", "d.x", "e.x"})), -4);
  ASSERT_NE(object.partMeshes, nullptr);
  // Parts a, c and e sit at the even indices 0, 2 and 4. A failed part keeps its slot with a null
  // mesh, so the motion's key indices still fit.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(object.partMeshes[i].mesh != nullptr, i % 2 == 0) << i;
  EXPECT_EQ(object.active, 0);
  char expected[CSampleApp::kMessageSize];
  std::snprintf(expected, sizeof expected, kPartFailedFormat, "d.x");
  EXPECT_STREQ(app.message, expected) << "the later failure's text";
  // Selecting a motion plays what did load.
  EXPECT_TRUE(app.SelectMotion(&object, "m"));
  // Parts 1 and 3 have no mesh here, so drawing has to pass over them and still report success.
  EXPECT_TRUE(app.DrawCharacter(&object));
  // A later load without failures keeps the last failure text.
  for (const char* name : {"b.x", "d.x"}) Write(work / name, TriangleX({""}));
  EXPECT_EQ(Load(Character({"a.x", "b.x"})), 0);
  EXPECT_STREQ(app.message, expected);
}

TEST_F(LoadCycle, OneTexturePerMaterialFromTheMeshFolder) {
  WritePng(work / "sub" / "t.png");
  Write(work / "sub" / "p.x", TriangleX({"t.png", "missing.png", ""}));
  // A missing texture still gives 0, unlike a missing part, which gives -4.
  ASSERT_EQ(Load(Character({"sub\\p.x"})), 0);
  const PartMesh& part = object.partMeshes[0];
  ASSERT_NE(part.mesh, nullptr);
  ASSERT_EQ(part.materialCount, 3u);
  EXPECT_NE(part.textures[0], nullptr);
  EXPECT_EQ(part.textures[1], nullptr) << "a missing file gives no texture";
  EXPECT_EQ(part.textures[2], nullptr) << "no texture name";
  for (DWORD i = 0; i < 3; ++i) {
    // The material text has no ambient colour, so the loader has to fill it from the diffuse one.
    // The comparison covers all four components.
    EXPECT_EQ(std::memcmp(&part.materials[i].Ambient, &part.materials[i].Diffuse, sizeof(D3DCOLORVALUE)), 0);
    EXPECT_FLOAT_EQ(part.materials[i].Diffuse.b, 0.75f);
    EXPECT_FLOAT_EQ(part.materials[i].Power, 10.0f);
  }
  // These flags add up to 0x112: 0x002 for position, 0x010 for the normal and 0x100 for one set of
  // texture coordinates.
  EXPECT_EQ(part.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(object.active, 1);
}

TEST_F(LoadCycle, TextureFolderPrefixRules) {
  // No backslash: the texture name is used as it is, from the working folder.
  WritePng(work / "t.png");
  Write(work / "p.x", TriangleX({"t.png"}));
  // A code-page-932 character whose second byte is 0x5C ends the prefix:
  // "\x83\x5C" is the katakana so, so the texture is "<so>t2.png".
  WritePng(work / "\xE3\x82\xBDt2.png");
  // On disk the name is UTF-8 (E3 82 BD), while the character file below spells the same letter as
  // 83 5C, so the part is found only if the name is converted.
  Write(work / "\xE3\x82\xBD.x", TriangleX({"t2.png"}));
  ASSERT_EQ(Load(Character({"p.x", "\x83\x5C.x"})), 0);
  EXPECT_NE(object.partMeshes[0].textures[0], nullptr);
  EXPECT_NE(object.partMeshes[1].textures[0], nullptr);
}

TEST_F(LoadCycle, TextureNameCarryingItsOwnFolderIsAppendedUnchanged) {
  WritePng(work / "sub" / "img" / "t.png");
  // The part's prefix "sub\" and the name "img\t.png" join to "sub\img\t.png", which has to reach
  // the file under sub/img.
  Write(work / "sub" / "p.x", TriangleX({"img\\t.png"}));
  ASSERT_EQ(Load(Character({"sub\\p.x"})), 0);
  EXPECT_NE(object.partMeshes[0].textures[0], nullptr);
}

TEST_F(LoadCycle, OverlongTexturePathLeavesTheTextureNull) {
  // With the extension this name has 1104 characters. It costs only its own texture: the next
  // material is still handled and the load returns 0.
  const std::string longName(1100, 'n');
  Write(work / "p.x", TriangleX({longName + ".png", "t.png"}));
  WritePng(work / "t.png");
  ASSERT_EQ(Load(Character({"p.x"})), 0);
  EXPECT_EQ(object.partMeshes[0].textures[0], nullptr);
  EXPECT_NE(object.partMeshes[0].textures[1], nullptr);
}

TEST_F(LoadCycle, MeshWithoutNormalsIsConvertedWithComputedNormals) {
  Write(work / "p.x", TriangleX({""}, false));
  ASSERT_EQ(Load(Character({"p.x"})), 0);
  ID3DXMesh* mesh = object.partMeshes[0].mesh;
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  BYTE* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  const float* v = reinterpret_cast<const float*>(data);
  // Position, then the normal: the face (0,0,0) (0,1,0) (1,0,0) faces -z.
  EXPECT_NEAR(v[3], 0.0f, 1e-6f);
  EXPECT_NEAR(v[4], 0.0f, 1e-6f);
  // The edges from the first corner are (0,1,0) and (1,0,0), and their cross product is (0, 0, 0*0
  // - 1*1) = (0, 0, -1).
  EXPECT_NEAR(v[5], -1.0f, 1e-6f);
  mesh->UnlockVertexBuffer();
}

TEST_F(LoadCycle, MeshWithoutMaterialsGetsOneDefaultMaterial) {
  Write(work / "p.x", TriangleX({}));
  ASSERT_EQ(Load(Character({"p.x"})), 0);
  // The count is 1 even though the file lists no material, so code that loops over materials still
  // runs once for this mesh.
  EXPECT_EQ(object.partMeshes[0].materialCount, 1u);
  EXPECT_EQ(object.partMeshes[0].textures[0], nullptr);
}

TEST_F(LoadCycle, EmptyCharactersLoad) {
  ASSERT_EQ(Load(Character({})), 0) << Vok_Func_GetLastError();
  EXPECT_EQ(object.partMeshes, nullptr);
  EXPECT_EQ(object.active, 1);
  // An active record may have nothing to draw, so DrawCharacter has to find that out itself and
  // return false.
  EXPECT_FALSE(app.DrawCharacter(&object));

  Write(work / "p.x", TriangleX({""}));
  ASSERT_EQ(Load(Character({"p.x"}, false)), 0) << Vok_Func_GetLastError();
  EXPECT_EQ(object.motionCount, 0);
  EXPECT_EQ(object.active, 1);
  // With no motions there is no frame count to wrap at, so AdvanceFrame has to leave the frame
  // alone although the record is active.
  app.AdvanceFrame(&object);
  EXPECT_EQ(object.frame, 0);
  EXPECT_FALSE(app.DrawCharacter(&object));
}

TEST_F(LoadCycle, UnloadTwiceAndReloadLikeAFirstLoad) {
  Write(work / "p.x", TriangleX({""}));
  ASSERT_EQ(Load(Character({"p.x"})), 0);
  // These values differ from the defaults, so the checks after the reload prove that scale and
  // rotation were reset and not carried over.
  object.scale = {3.0, 3.0, 3.0};
  object.rotation.y = 45;
  object.frame = 0;
  app.UnloadCharacter(&object);
  EXPECT_EQ(object.partMeshes, nullptr);
  EXPECT_EQ(object.active, 0);
  app.UnloadCharacter(&object);  // harmless
  EXPECT_EQ(app.LoadCharacter(&object, "c.vok", ""), 0);
  EXPECT_EQ(object.scale.x, 1.0);
  EXPECT_EQ(object.rotation.y, 0);
  EXPECT_EQ(object.motionIndex, 0);
  EXPECT_EQ(object.active, 1);
  EXPECT_NE(object.partMeshes[0].mesh, nullptr);
}

TEST_F(LoadCycle, LibraryFailureIsPassedOnAndLeavesNothing) {
  const int code = app.LoadCharacter(&object, "nothing-here.vok", "");
  EXPECT_NE(code, 0);
  // The code -4 stands for failed parts, so a failure to read the character file itself must be
  // told apart from it.
  EXPECT_NE(code, -4);
  EXPECT_EQ(object.partMeshes, nullptr);
  EXPECT_EQ(object.partCount, 0);
  // SelectMotion clears active on a miss too, so the record stays inactive after this call.
  EXPECT_FALSE(app.SelectMotion(&object, kWalkMotionName));
  EXPECT_EQ(object.active, 0);
}

}  // namespace

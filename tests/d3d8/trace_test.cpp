// The call trace: one line per call, in the documented form.
#include <vok_d3d8_trace.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "device_fixture.h"

namespace {

// user is the vector given at registration. The text is copied into a string, so line need only be
// valid during the call.
void Collect(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

// Whether text is pattern with each '%' standing for one or more digits.
// (A hand matcher: <regex> draws false warnings from optimised sanitizer builds.)
bool MatchesWithNumbers(const std::string& text, const std::string& pattern) {
  // t is the position in text. A '%' takes every digit it can, so "texture#%" matches "texture#12"
  // but not "texture#", and a digit directly after '%' in a pattern could never match.
  size_t t = 0;
  for (const char p : pattern) {
    if (p == '%') {
      const size_t start = t;
      while (t < text.size() && text[t] >= '0' && text[t] <= '9') ++t;
      if (t == start) return false;
    } else if (t >= text.size() || text[t++] != p) {
      return false;
    }
  }
  // The whole text must be used up: "texture#12x" fails against "texture#%".
  return t == text.size();
}

// What follows " -> " in a trace line: the name of the object a call made.
std::string Made(const std::string& line) {
  // The last arrow counts, and 4 is its length with both spaces: a line ending in "-> vb#3" gives
  // "vb#3", and one without an arrow gives an empty string.
  const size_t at = line.rfind(" -> ");
  return at == std::string::npos ? std::string() : line.substr(at + 4);
}

}  // namespace

class TraceTest : public DeviceTest {
 protected:
  // The callback is set after the base has finished, so calls made during its set-up leave no
  // lines and index 0 is the test's own first call.
  void SetUp() override {
    DeviceTest::SetUp();
    VokD3D8_SetTraceCallback(Collect, &lines);
  }
  // The callback holds the address of lines, so it is removed before the fixture goes away, and
  // before the base tears down, which keeps those calls out of the trace.
  void TearDown() override {
    VokD3D8_SetTraceCallback(nullptr, nullptr);
    DeviceTest::TearDown();
  }
  std::vector<std::string> lines;
};

TEST_F(TraceTest, AFrameIsRecordedCallByCall) {
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  // Not exact in binary; with nine significant digits the trace shows 0.100000001, enough to
  // restore the same float.
  world._41 = 0.1f;
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  D3DMATERIAL8 material{};
  material.Power = 50.0f;
  const RECT client{0, 0, 32, 32};
  IDirect3DTexture8* texture = nullptr;

  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  device->BeginScene();
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetTexture(0, nullptr);
  device->SetMaterial(&material);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF3C3C3C);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
  // 12 names no render state here. The call fails but must still be traced, with the bare number
  // and the error.
  device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(12), 1);
  // Zero levels asks for the full chain, so level 1 exists for the lock below. The trace shows the
  // 0 as passed, not the resulting count.
  device->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
  D3DLOCKED_RECT lr;
  texture->LockRect(1, &lr, nullptr, 0);
  texture->UnlockRect(1);
  texture->Release();
  device->EndScene();
  device->Present(&client, &client, nullptr, nullptr);

  // One entry for each call from Clear to the refused render state, in the same order; a call
  // added among them needs its line here.
  const std::vector<std::string> expected = {
      "Clear(0, NULL, 0x00000003, 0x00000000, 1, 0) = D3D_OK",
      "BeginScene() = D3D_OK",
      "SetTransform(D3DTS_WORLD, [1 0 0 0 0 1 0 0 0 0 1 0 0.100000001 0 0 1]) = D3D_OK",
      "SetLight(0, {Type=D3DLIGHT_DIRECTIONAL Diffuse=(0.800000012 0.800000012 0.800000012 0) Specular=(0 0 0 0) "
      "Ambient=(0 0 0 0) Position=(0 0 0) Direction=(0 0 1) Range=0 Falloff=0 Attenuation0=0 Attenuation1=0 "
      "Attenuation2=0 Theta=0 Phi=0}) = D3D_OK",
      "LightEnable(0, TRUE) = D3D_OK",
      "SetTexture(0, NULL) = D3D_OK",
      "SetMaterial({Diffuse=(0 0 0 0) Ambient=(0 0 0 0) Specular=(0 0 0 0) Emissive=(0 0 0 0) Power=50}) = D3D_OK",
      "SetRenderState(D3DRS_AMBIENT, 0xFF3C3C3C) = D3D_OK",
      "SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW) = D3D_OK",
      "SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE|D3DTA_COMPLEMENT) = D3D_OK",
      "SetRenderState(12, 1) = D3DERR_INVALIDCALL",
  };
  // Guards the indexing below, which reaches six lines past the table: the texture's creation,
  // lock, unlock and release, then EndScene and Present.
  ASSERT_GE(lines.size(), expected.size() + 6);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  ASSERT_TRUE(MatchesWithNumbers(lines[expected.size()],
                                 "CreateTexture(8, 4, 0, 0x00000000, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED) = D3D_OK -> "
                                 "texture#%"))
      << lines[expected.size()];
  // The object's number is not assumed. It is read from the creation line, and the following lines
  // must then carry exactly that name.
  const std::string name = Made(lines[expected.size()]);
  // Level 1 of the 8 x 4 texture is 4 pixels wide, at 4 bytes each: a pitch of 16.
  EXPECT_EQ(lines[expected.size() + 1], name + ".LockRect(1, NULL, 0x00000000) = D3D_OK -> {Pitch=16}");
  EXPECT_EQ(lines[expected.size() + 2], name + ".UnlockRect(1) = D3D_OK");
  EXPECT_EQ(lines[expected.size() + 3], name + ".Release() = 0");
  EXPECT_EQ(lines[expected.size() + 4], "EndScene() = D3D_OK");
  EXPECT_EQ(lines[expected.size() + 5], "Present({0 0 32 32}, {0 0 32 32}, NULL, NULL) = D3D_OK");
}

TEST_F(TraceTest, DrawsAndBuffersAreRecorded) {
  IDirect3DVertexBuffer8* vb = nullptr;
  // 0x112 is position, normal and one texture coordinate pair: 12 + 12 + 8 = 32 bytes a vertex,
  // hence 96 for three.
  device->CreateVertexBuffer(3 * sizeof(LitVertex), D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vb);
  device->SetStreamSource(0, vb, sizeof(LitVertex));
  device->SetVertexShader(0x112);
  device->BeginScene();
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
  // Two triangles need six vertices and the buffer holds three, so this draw is refused, yet still
  // recorded.
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  device->EndScene();
  // A bound stream holds a reference to its buffer; unbinding first lets the Release below reach
  // 0.
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  // An exact count, so a stray extra line fails even where no index below looks at it.
  ASSERT_EQ(lines.size(), 9u);
  ASSERT_TRUE(MatchesWithNumbers(lines[0], "CreateVertexBuffer(96, 0x00000008, 0x00000112, D3DPOOL_MANAGED) = D3D_OK -> vb#%"))
      << lines[0];
  const std::string name = Made(lines[0]);
  EXPECT_EQ(lines[1], "SetStreamSource(0, " + name + ", 32) = D3D_OK");
  EXPECT_EQ(lines[2], "SetVertexShader(0x00000112) = D3D_OK");
  EXPECT_EQ(lines[4], "DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1) = D3D_OK");
  EXPECT_EQ(lines[5], "DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2) = D3DERR_INVALIDCALL");
  EXPECT_EQ(lines[8], name + ".Release() = 0");
}

TEST(TraceFileTest, TheEnvironmentVariableNamesTheFile) {
  const std::string path = ::testing::TempDir() + "vok_d3d8_trace_test.txt";
  // A file left by an earlier run could otherwise supply the lines read below.
  std::remove(path.c_str());
  // Set before Direct3DCreate8, whose own call must be the first line in the file.
  setenv("VOK_D3D8_TRACE", path.c_str(), 1);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE mode;
  d3d->GetAdapterDisplayMode(0, &mode);
  d3d->Release();
  unsetenv("VOK_D3D8_TRACE");
  // Ends tracing to the file before it is read and removed, so later tests do not write to it.
  VokD3D8_SetTraceFile(nullptr);
  std::ifstream in(path);
  // If the file cannot be opened, both strings stay empty and the matches below fail with a plain
  // message.
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_TRUE(MatchesWithNumbers(first, "Direct3DCreate8(220) = d3d#%")) << first;
  // Width and height may be any number, while the refresh rate and format must be exactly these.
  EXPECT_TRUE(MatchesWithNumbers(
      second, "d3d#%.GetAdapterDisplayMode(0) = D3D_OK -> {Width=% Height=% RefreshRate=60 Format=D3DFMT_X8R8G8B8}"))
      << second;
  std::remove(path.c_str());
}

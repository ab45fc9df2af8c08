// The platform's defaults on a new device, and state round trips.
#include "device_fixture.h"

using StatesTest = DeviceTest;

TEST_F(StatesTest, RenderStatesStartAtThePlatformDefaults) {
  // Values are the raw 32 bits the getter returns, so float states are listed as their bit
  // patterns, not as converted integers.
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } expected[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ALPHATESTENABLE, FALSE},
      {D3DRS_LASTPIXEL, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHAREF, 0},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_DITHERENABLE, FALSE},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_FOGENABLE, FALSE},
      {D3DRS_SPECULARENABLE, FALSE},
      {D3DRS_FOGCOLOR, 0},
      {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
      {D3DRS_FOGEND, 0x3F800000},  // 1.0f
      {D3DRS_FOGDENSITY, 0x3F800000},
      {D3DRS_STENCILENABLE, FALSE},
      {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_STENCILMASK, 0xFFFFFFFF},
      {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_WRAP0, 0},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_LOCALVIEWER, TRUE},
      {D3DRS_NORMALIZENORMALS, FALSE},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
      {D3DRS_POINTSIZE, 0x3F800000},
      {D3DRS_POINTSIZE_MIN, 0},
      {D3DRS_POINTSCALE_A, 0x3F800000},
      {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
      {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_ZBIAS, 0},
  };
  for (const auto& e : expected) {
    // The marker equals none of the defaults above, so a getter that reports success without
    // writing its result fails the comparison.
    DWORD v = 0xDEADBEEF;
    // A failed call ends the test, while a wrong value is only recorded, so one run can report
    // several wrong defaults.
    ASSERT_EQ(device->GetRenderState(e.state, &v), D3D_OK) << e.state;
    EXPECT_EQ(v, e.value) << "render state " << e.state;
  }
}

TEST_F(StatesTest, TextureStagesStartAtThePlatformDefaults) {
  for (DWORD stage = 0; stage < 8; ++stage) {
    // Built anew for each stage because three entries depend on it: stage 0 gets a colour and an
    // alpha operation where the others are disabled, and the coordinate index equals the stage, so
    // stage 3 expects 3.
    const struct {
      D3DTEXTURESTAGESTATETYPE type;
      DWORD value;
    } expected[] = {
        {D3DTSS_COLOROP, stage == 0 ? DWORD{D3DTOP_MODULATE} : DWORD{D3DTOP_DISABLE}},
        {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_COLORARG2, D3DTA_CURRENT},
        {D3DTSS_ALPHAOP, stage == 0 ? DWORD{D3DTOP_SELECTARG1} : DWORD{D3DTOP_DISABLE}},
        {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
        {D3DTSS_TEXCOORDINDEX, stage},
        {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DTSS_MAGFILTER, D3DTEXF_POINT},
        {D3DTSS_MINFILTER, D3DTEXF_POINT},
        {D3DTSS_MIPFILTER, D3DTEXF_NONE},
        {D3DTSS_MAXMIPLEVEL, 0},
        {D3DTSS_MAXANISOTROPY, 1},
        {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {D3DTSS_RESULTARG, D3DTA_CURRENT},
    };
    for (const auto& e : expected) {
      DWORD v = 0xDEADBEEF;
      ASSERT_EQ(device->GetTextureStageState(stage, e.type, &v), D3D_OK);
      EXPECT_EQ(v, e.value) << "stage " << stage << " state " << e.type;
    }
    // A non-null start value, never dereferenced, proves that GetTexture writes null for an empty
    // stage instead of leaving the pointer alone.
    IDirect3DBaseTexture8* t = reinterpret_cast<IDirect3DBaseTexture8*>(this);
    ASSERT_EQ(device->GetTexture(stage, &t), D3D_OK);
    EXPECT_EQ(t, nullptr);
  }
}

TEST_F(StatesTest, TransformsMaterialViewportAndLightsStartEmpty) {
  // World matrices are indexed from 0 to 255 and D3DTS_WORLD is number 0, so both ends of that
  // range are read.
  const D3DTRANSFORMSTATETYPE types[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0,
                                         D3DTS_WORLDMATRIX(255)};
  for (D3DTRANSFORMSTATETYPE t : types) {
    D3DMATRIX m;
    ASSERT_EQ(device->GetTransform(t, &m), D3D_OK);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
  }
  D3DMATERIAL8 mat;
  // Filling with 0xFF makes any field the getter skips stand out. The structure holds only floats,
  // so there is no padding to upset the byte comparison, but a negative zero would fail it.
  std::memset(&mat, 0xFF, sizeof mat);
  ASSERT_EQ(device->GetMaterial(&mat), D3D_OK);
  const D3DMATERIAL8 zero{};
  EXPECT_EQ(std::memcmp(&mat, &zero, sizeof mat), 0);
  D3DVIEWPORT8 vp;
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Width, kWidth);
  EXPECT_EQ(vp.Height, kHeight);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  D3DLIGHT8 light;
  // Must come before any light is set or enabled: an index that was never defined is an error, not
  // a default light.
  EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL);
  // Enabling an undefined light creates the default directional light.
  ASSERT_EQ(device->LightEnable(5, TRUE), D3D_OK);
  // Index 5 works with nothing defined at 0 to 4, so light indices need not be contiguous.
  ASSERT_EQ(device->GetLight(5, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  // The light made by enabling is white with zero alpha and points along +z.
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  EXPECT_EQ(light.Diffuse.a, 0.0f);
  EXPECT_EQ(light.Direction.z, 1.0f);
  BOOL on = FALSE;
  ASSERT_EQ(device->GetLightEnable(5, &on), D3D_OK);
  EXPECT_TRUE(on);
}

TEST_F(StatesTest, SetThenGetRoundTrips) {
  D3DMATRIX m;
  // Element i goes to row i / 4, column i % 4: i = 6 puts 3.0 in row 1, column 2. Halves are exact
  // in binary, and all sixteen values differ, so a transposed or shifted copy would show.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i) * 0.5f;
  ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &m), D3D_OK);
  D3DMATRIX back;
  ASSERT_EQ(device->GetTransform(D3DTS_PROJECTION, &back), D3D_OK);
  EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0);
  // Both factors are the same matrix, so this checks the product but not the order in which the
  // two are multiplied.
  ASSERT_EQ(device->MultiplyTransform(D3DTS_PROJECTION, &m), D3D_OK);
  device->GetTransform(D3DTS_PROJECTION, &back);
  // Row 0 times column 0: 0 + 1 + 4 + 9 = 14.
  EXPECT_FLOAT_EQ(back._11, 0.0f * 0 + 0.5f * 2 + 1.0f * 4 + 1.5f * 6);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 10.0f;
  ASSERT_EQ(device->SetLight(1000, &light), D3D_OK);  // stored, though point lights are not drawn
  D3DLIGHT8 got{};
  ASSERT_EQ(device->GetLight(1000, &got), D3D_OK);
  EXPECT_EQ(got.Type, D3DLIGHT_POINT);
  // Starts TRUE so that the FALSE below must come from the call: setting a light does not switch
  // it on.
  BOOL on = TRUE;
  device->GetLightEnable(1000, &on);
  EXPECT_FALSE(on);
  // The light types run from 1 to 3, so 7 is refused even though index 1000 already holds a valid
  // light.
  light.Type = static_cast<D3DLIGHTTYPE>(7);
  EXPECT_EQ(device->SetLight(1000, &light), D3DERR_INVALIDCALL);
  // Differs from the default of 0, so a setter that did nothing would be noticed.
  ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0xFF404040), D3D_OK);
  DWORD v = 0;
  device->GetRenderState(D3DRS_AMBIENT, &v);
  EXPECT_EQ(v, 0xFF404040u);
}

// Per-vertex lighting, worked out by hand from the lighting equation:
// colour = Ca * (global ambient + sum La) + Cd * sum(Ld * N.L) + Ce, then
// the specular term Cs * sum(Ls * (N.H)^P) added after the texture stages.
#include "device_fixture.h"

namespace {

struct Channels {
  int r, g, b;
};

Channels Split(uint32_t p) { return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                     static_cast<int>(p & 0xFF)}; }

}  // namespace

class LightingTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
    light.Ambient = {0.2f, 0.2f, 0.2f, 0.0f};
    light.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 3.0f};  // into the screen; need not be unit length
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    material.Emissive = {0.05f, 0.0f, 0.0f, 0.0f};
    material.Specular = {0.4f, 0.4f, 0.4f, 1.0f};
    material.Power = 10.0f;
    device->SetMaterial(&material);
  }

  // A quad over the whole screen at depth z, facing the eye, with identity
  // transforms; returns the centre pixel.
  uint32_t DrawLit(float z = 0.5f) {
    const LitVertex v[] = {{-1, 1, z, 0, 0, -1, 0, 0},  {1, 1, z, 0, 0, -1, 1, 0}, {-1, -1, z, 0, 0, -1, 0, 1},
                           {-1, -1, z, 0, 0, -1, 0, 1}, {1, 1, z, 0, 0, -1, 1, 0}, {1, -1, z, 0, 0, -1, 1, 1}};
    device->SetVertexShader(0x112);
    Begin();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(LitVertex)), D3D_OK);
    device->EndScene();
    return Pixel(ReadBack(), 16, 16);
  }

  struct ColourVertex {  // 0x152: position, normal, diffuse, one texture set
    float x, y, z, nx, ny, nz;
    DWORD colour;
    float u, v;
  };
  uint32_t DrawColoured(DWORD colour, DWORD fvf = 0x152) {
    const ColourVertex v[] = {{-1, 1, 0.5f, 0, 0, -1, colour, 0, 0},  {1, 1, 0.5f, 0, 0, -1, colour, 1, 0},
                              {-1, -1, 0.5f, 0, 0, -1, colour, 0, 1}, {-1, -1, 0.5f, 0, 0, -1, colour, 0, 1},
                              {1, 1, 0.5f, 0, 0, -1, colour, 1, 0},   {1, -1, 0.5f, 0, 0, -1, colour, 1, 1}};
    device->SetVertexShader(fvf);
    Begin();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ColourVertex)), D3D_OK);
    device->EndScene();
    return Pixel(ReadBack(), 16, 16);
  }

  D3DMATERIAL8 material{};
};

void ExpectColour(uint32_t pixel, Channels want) {
  const Channels got = Split(pixel);
  EXPECT_NEAR(got.r, want.r, 1) << std::hex << pixel;
  EXPECT_NEAR(got.g, want.g, 1) << std::hex << pixel;
  EXPECT_NEAR(got.b, want.b, 1) << std::hex << pixel;
}

// Ambient: 0.2 * (64/255 + 0.2) * 255 = 23. Diffuse: Cd * 0.8 * 255.
// Emissive red: 0.05 * 255 = 12.75.
TEST_F(LightingTest, MaterialColoursFromTheLightingEquation) {
  ExpectColour(DrawLit(), {23 + 102 + 13, 23 + 51, 23 + 204});
}

TEST_F(LightingTest, NormalsScaledByTheWorldUnlessNormalised) {
  D3DMATRIX scale{};
  scale._11 = scale._22 = scale._33 = 2.0f;
  scale._44 = 1.0f;
  device->SetTransform(D3DTS_WORLD, &scale);
  // The inverse transpose halves the normal: N.L = 0.5.
  ExpectColour(DrawLit(0.25f), {23 + 51 + 13, 23 + 26, 23 + 102});
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  ExpectColour(DrawLit(0.25f), {23 + 102 + 13, 23 + 51, 23 + 204});
}

TEST_F(LightingTest, SpecularOnlyWhenEnabled) {
  device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  // H = normalize(L + (0, 0, -1)) = N, so the term is Cs * Ls = 0.4: +102.
  ExpectColour(DrawLit(), {240, 74 + 102, 255});
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  ExpectColour(DrawLit(), {138, 74, 227});
}

TEST_F(LightingTest, LightFacingAwayGivesAmbientAndEmissiveOnly) {
  D3DLIGHT8 light{};
  device->GetLight(0, &light);
  light.Direction = {0.0f, 0.0f, -1.0f};
  device->SetLight(0, &light);
  ExpectColour(DrawLit(), {23 + 13, 23, 23});
}

TEST_F(LightingTest, VertexDiffuseIsTheDefaultDiffuseSourceAndGivesAlpha) {
  // Cd = (1, 0, 0, 0.5) from the vertex: red 23 + 204 + 12.75 = 239.75.
  ExpectColour(DrawColoured(0x80FF0000), {240, 23, 23});
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Over black with alpha 128/255.
  ExpectColour(DrawColoured(0x80FF0000), {120, 12, 12});
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // With COLORVERTEX off the material is used instead.
  device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  ExpectColour(DrawColoured(0x80FF0000), {138, 74, 227});
  device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  // The emissive colour may come from the vertex too.
  device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1);
  device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  ExpectColour(DrawColoured(0xFF000040), {23 + 102, 23 + 51, 255});  // blue clamps
}

TEST_F(LightingTest, NoEnabledLightAndNoAmbientGiveBlack) {
  device->LightEnable(0, FALSE);
  device->SetRenderState(D3DRS_AMBIENT, 0);
  ExpectColour(DrawColoured(0xFF00FF00), {13, 0, 0});  // the emissive term only
}

TEST_F(LightingTest, LightingOffUsesTheVertexColourOrWhite) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  ExpectColour(DrawColoured(0xFF123456), {0x12, 0x34, 0x56});
  ExpectColour(DrawLit(), {255, 255, 255});
}

TEST_F(LightingTest, TheLightDirectionIsInWorldSpaceAndLitInCameraSpace) {
  // A view turned half a turn about y: the eye now looks along -z, the quad
  // (at z = -0.5 in the world) faces it with normal +z, and the light along
  // -z in the world shines onto it.
  D3DMATRIX view{};
  view._11 = -1.0f;
  view._22 = 1.0f;
  view._33 = -1.0f;
  view._44 = 1.0f;
  device->SetTransform(D3DTS_VIEW, &view);
  D3DLIGHT8 light{};
  device->GetLight(0, &light);
  light.Direction = {0.0f, 0.0f, -1.0f};
  device->SetLight(0, &light);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const LitVertex v[] = {{-1, 1, -0.5f, 0, 0, 1, 0, 0},  {1, 1, -0.5f, 0, 0, 1, 1, 0}, {-1, -1, -0.5f, 0, 0, 1, 0, 1},
                         {-1, -1, -0.5f, 0, 0, 1, 0, 1}, {1, 1, -0.5f, 0, 0, 1, 1, 0}, {1, -1, -0.5f, 0, 0, 1, 1, 1}};
  device->SetVertexShader(0x112);
  Begin();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(LitVertex)), D3D_OK);
  device->EndScene();
  ExpectColour(Pixel(ReadBack(), 16, 16), {23 + 102 + 13, 23 + 51, 23 + 204});
}

// World = scale(2, 1, 1) then a quarter turn about z, so normals must go
// through the inverse transpose S^-1 R: object normal (1, 1, -1) becomes
// (-1, 0.5, -1), of length 1.5. The light travels along (1, 0, 1), so
// N.L = (1 + 1) / (1.5 * sqrt 2) = 0.9428 and the diffuse term is
// Cd * 0.8 * 0.9428 * 255 = Cd * 192.33. With the inverse instead the
// normal is (0.5, -1, -1) and N.L = 0.2357; with the world matrix itself
// (-1, 2, -1) and N.L = 0.577; untransformed N.L = 0.
TEST_F(LightingTest, NormalsGoThroughTheInverseTransposeOfAScaledTurnedWorld) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
  light.Ambient = {0.2f, 0.2f, 0.2f, 0.0f};
  light.Direction = {1.0f, 0.0f, 1.0f};
  device->SetLight(0, &light);
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DMATRIX world{};
  // Rows: x -> (0, 2, 0), y -> (-1, 0, 0), z -> z.
  world._12 = 2.0f;
  world._21 = -1.0f;
  world._33 = 1.0f;
  world._44 = 1.0f;
  device->SetTransform(D3DTS_WORLD, &world);
  // Object positions whose world positions fill the screen at z = 0.5:
  // world (x, y) comes from object (y / 2, -x).
  auto at = [](float x, float y) { return LitVertex{y / 2, -x, 0.5f, 1, 1, -1, 0, 0}; };
  const LitVertex v[] = {at(-1, 1), at(1, 1), at(-1, -1), at(-1, -1), at(1, 1), at(1, -1)};
  device->SetVertexShader(0x112);
  Begin();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(LitVertex)), D3D_OK);
  device->EndScene();
  // Ambient 0.2 * (64 + 51) = 23; emissive red 12.75.
  ExpectColour(Pixel(ReadBack(), 16, 16), {23 + 96 + 13, 23 + 48, 23 + 192});
}

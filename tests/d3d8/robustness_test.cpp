// Whatever a caller passes, the device neither crashes nor writes out of
// bounds (run under the sanitizers): random states, vertices with huge,
// infinite and NaN values, random formats and index buffers.
#include <cmath>
#include <limits>

#include "device_fixture.h"

namespace {

// A xorshift generator with a fixed seed, so a failing round comes back when the same build runs
// again. An added or removed call shifts every value drawn after it.
struct Random {
  uint32_t state = 2463534242u;
  // The state must not be zero, because shifts and exclusive-ors would keep it there. From a
  // nonzero state zero is not reached, as each of the three steps can be undone.
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // One value in eight on average is a special one, picked by the bits above the low eight, since
  // the low three are known to be zero there. The others take a second draw and lie from -4 to
  // 3.998 in steps of 0.002: 3250 gives 1250 / 500 = 2.5. The cast to signed comes before the
  // subtraction, which would otherwise wrap for draws below 2000.
  float Float() {
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, 1e30f, -1e30f, 65536.0f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    const uint32_t r = Next();
    if (r % 8 == 0) return kSpecial[(r >> 8) % (sizeof kSpecial / sizeof kSpecial[0])];
    return static_cast<float>(static_cast<int32_t>(Next() % 4000) - 2000) / 500.0f;
  }
};

}  // namespace

using RobustnessTest = DeviceTest;

TEST_F(RobustnessTest, RandomDrawsStayInBounds) {
  Random rnd;
  // The three differ in how texels are stored: 32-bit, 16-bit with sides that are not powers of
  // two, and compressed in 4 x 4 blocks.
  IDirect3DTexture8* textures[3] = {};
  ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[0]), D3D_OK);
  ASSERT_EQ(device->CreateTexture(5, 3, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &textures[1]), D3D_OK);
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &textures[2]), D3D_OK);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(64 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  for (int i = 0; i < 64; ++i) reinterpret_cast<WORD*>(data)[i] = static_cast<WORD>(rnd.Next() % 40);
  ib->Unlock();
  const DWORD fvfs[] = {0x112, 0x102, 0x012, 0x142, 0x152, kScreenFvf, D3DFVF_XYZ | D3DFVF_DIFFUSE};
  const D3DRENDERSTATETYPE states[] = {D3DRS_CULLMODE, D3DRS_ZFUNC, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                       D3DRS_ALPHABLENDENABLE, D3DRS_SHADEMODE, D3DRS_LIGHTING,
                                       D3DRS_SPECULARENABLE, D3DRS_ZENABLE, D3DRS_NORMALIZENORMALS,
                                       D3DRS_ALPHATESTENABLE, D3DRS_BLENDOP, D3DRS_COLORWRITEENABLE};
  const D3DTEXTURESTAGESTATETYPE stageStates[] = {D3DTSS_COLOROP,   D3DTSS_ALPHAOP,   D3DTSS_COLORARG1,
                                                  D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER,
                                                  D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_MAXMIPLEVEL,
                                                  D3DTSS_MIPMAPLODBIAS, D3DTSS_TEXCOORDINDEX};
  std::vector<float> vertices(40 * 16);  // 40 vertices of 64 bytes
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  for (int round = 0; round < 400; ++round) {
    for (float& f : vertices) f = rnd.Float();
    // Nothing resets these states, so they pile up over the rounds and later draws run under
    // combinations no single round sets. Values go up to 15 and 29, whether or not the state
    // defines them.
    for (int i = 0; i < 3; ++i) {
      device->SetRenderState(states[rnd.Next() % (sizeof states / sizeof states[0])], rnd.Next() % 16);
      device->SetTextureStageState(rnd.Next() % 2, stageStates[rnd.Next() % (sizeof stageStates / sizeof stageStates[0])],
                                   rnd.Next() % 30);
    }
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = rnd.Float();
    const D3DTRANSFORMSTATETYPE which[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};
    if (rnd.Next() % 3 == 0) device->SetTransform(which[rnd.Next() % 3], &m);
    light.Direction = {rnd.Float(), rnd.Float(), rnd.Float()};
    // The light set and the light switched on are drawn separately, so a light can be enabled
    // before it has been given any properties.
    device->SetLight(rnd.Next() % 2, &light);
    device->LightEnable(rnd.Next() % 2, rnd.Next() % 2);
    device->SetTexture(0, rnd.Next() % 4 == 0 ? nullptr : textures[rnd.Next() % 3]);
    const DWORD fvf = fvfs[rnd.Next() % (sizeof fvfs / sizeof fvfs[0])];
    device->SetVertexShader(fvf);
    const UINT stride = 64;  // enough for every format here
    const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN, D3DPT_LINELIST};
    const D3DPRIMITIVETYPE type = types[rnd.Next() % 4];
    device->BeginScene();
    // At most 8 primitives: a list then takes 24 vertices, within the 40 available. Results are
    // ignored here and below, since a refused call is as acceptable as a drawn one.
    device->DrawPrimitiveUP(type, 1 + rnd.Next() % 8, vertices.data(), stride);
    // Room for the largest draw below: 12 list triangles take 36 indices.
    WORD indices[48];
    for (WORD& i : indices) i = static_cast<WORD>(rnd.Next() % 41);  // 40 is one past the last vertex
    device->DrawIndexedPrimitiveUP(type, 0, 40, 1 + rnd.Next() % 12, indices, D3DFMT_INDEX16, vertices.data(),
                                   stride);
    device->EndScene();
    if (round % 50 == 0) {
      // Offsets reach 7 and sizes 24, so the far edges are at most 31. The viewport stays in force
      // for the next 50 rounds.
      D3DVIEWPORT8 vp{rnd.Next() % 8, rnd.Next() % 8, 1 + rnd.Next() % 24, 1 + rnd.Next() % 24, 0.0f, 1.0f};
      device->SetViewport(&vp);
      // Left and top run from -32 to 31, right and bottom from 0 to 63, so the rectangle may be
      // empty, inverted (left 20, right 5) or partly at negative coordinates.
      const RECT src{static_cast<LONG>(rnd.Next() % 64) - 32, static_cast<LONG>(rnd.Next() % 64) - 32,
                     static_cast<LONG>(rnd.Next() % 64), static_cast<LONG>(rnd.Next() % 64)};
      device->Present(&src, &src, nullptr, nullptr);
    }
  }
  device->SetIndices(nullptr, 0);
  ib->Release();
  for (IDirect3DTexture8* t : textures) t->Release();
  // The rounds make no checks of their own; getting this far is the result.
  SUCCEED();
}

// Creating the Direct3D object and the device, reference counts, scenes,
// Reset, and the errors of bad calls.
#include "device_fixture.h"

// Checks return codes, reference counts and state read back through getters; pixels matter only
// where refused draws must leave the target black. The first two tests build their own Direct3D
// object because creation is what they examine. The others take the fixture's 32x32 device with a
// D16 depth buffer, and its TearDown expects the final Release of device and object to give 0, so
// a leaked device reference fails there. Order matters within a test: state is set, a refused call
// or a Reset follows, and the getters then show what survived.
TEST(Direct3DCreate8Test, OnlyTheSdkVersionGivesAnObject) {
  EXPECT_EQ(Direct3DCreate8(0), nullptr);
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_GT(mode.Width, 0u);
  // The default adapter is index 0, so 1 is the first index past the only adapter.
  EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST(CreateDeviceTest, OnlyTheReferenceDeviceWithSoftwareVertexProcessing) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 16;
  p.BackBufferHeight = 16;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  // The device type is judged apart from the flags: HAL is unavailable with either flag, while REF
  // is available but accepts software vertex processing alone, neither missing nor combined with
  // hardware.
  struct Case {
    D3DDEVTYPE type;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_NOTAVAILABLE},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_NOTAVAILABLE},
      {D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
      {D3DDEVTYPE_REF, 0, D3DERR_INVALIDCALL},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING,
       D3DERR_INVALIDCALL},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
  };
  // The parameters are shared by all the cases, with BackBufferCount starting at 0. The accepted
  // case comes last, and its written-back count of 1 carries on into the calls after the loop.
  for (const Case& c : cases) {
    // A non-null starting value tells a call that stores null on failure from one that leaves the
    // output alone.
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(&p);  // must be overwritten
    EXPECT_EQ(d3d->CreateDevice(0, c.type, nullptr, c.flags, &p, &device), c.expected) << c.type << " " << c.flags;
    if (c.expected == D3D_OK) {
      ASSERT_NE(device, nullptr);
      EXPECT_EQ(p.BackBufferCount, 1u);  // 0 means one, written back
      // A result of 0 also means the device is gone before the Direct3D object's own count is
      // checked at the end.
      EXPECT_EQ(device->Release(), 0u);
    } else {
      EXPECT_EQ(device, nullptr);
    }
  }
  IDirect3DDevice8* device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, &device),
            D3DERR_INVALIDCALL);
  // Type and flags are the accepted pair again, so full screen is the reason for this refusal.
  p.Windowed = FALSE;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  // Restored so that the zero width is the one thing wrong in the next call.
  p.Windowed = TRUE;
  // A size of 0 takes the window's client size: there is no window here.
  p.BackBufferWidth = 0;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

using ObjectsTest = DeviceTest;

TEST_F(ObjectsTest, ResourcesHoldTheDeviceAndStagesHoldTheirTextures) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  EXPECT_EQ(device->AddRef(), 3u);  // the caller, the texture, this AddRef
  EXPECT_EQ(device->Release(), 2u);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  // The count returned leaves out the stage's hold: it was 1 after creation, binding did not raise
  // it, and this Release brings it to 0 although the texture lives on.
  EXPECT_EQ(texture->Release(), 0u);  // the stage still keeps it alive
  IDirect3DBaseTexture8* bound = nullptr;
  // GetTexture hands out a reference of its own, taking the count from 0 back to 1; the Release
  // below returns it to 0.
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  D3DSURFACE_DESC desc;
  EXPECT_EQ(static_cast<IDirect3DTexture8*>(bound)->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(bound->Release(), 0u);
  // Unbinding drops the last hold on the texture, so neither pointer may be used after this.
  EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  IDirect3DDevice8* owner = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  // 96 bytes hold three vertices of format 0x112, at 32 bytes each.
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x112, D3DPOOL_MANAGED, &vb), D3D_OK);
  EXPECT_EQ(vb->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  // GetDevice added a reference; without this Release the device's count would not reach 0 in
  // TearDown.
  owner->Release();
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(ObjectsTest, ScenesPairUp) {
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  // Scenes do not nest: the refused second call leaves the first scene open, so a single EndScene
  // closes it and another one fails.
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  // Drawing needs a scene.
  const auto quad = Quad(0, 0, 4, 4, 0xFFFFFFFF);
  device->SetVertexShader(kScreenFvf);
  // Called directly because DrawScreen asserts success. Format, count and stride are the ones it
  // would use, which leaves the missing scene as the reason for failure.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex)), D3DERR_INVALIDCALL);
}

TEST_F(ObjectsTest, BadCallsFailAndChangeNothing) {
  DWORD value = 0;
  // 12 falls in a gap between defined render states and 5000 lies beyond them, so a plain
  // upper-bound check would not be enough. The texture stage states 12 and 99 below repeat the
  // pattern.
  EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(12), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(5000), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetRenderState(D3DRS_CULLMODE, nullptr), D3DERR_INVALIDCALL);
  // Stages run from 0 to 7, so 8 is the first invalid one.
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(99), 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3D_OK);
  // Stage 0 still has its default operation after the refused writes.
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(device->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  // This address holds a plain DWORD, not an object. The device has to recognise that the pointer
  // is not one of its textures without calling a method through it.
  IDirect3DBaseTexture8* foreign = reinterpret_cast<IDirect3DBaseTexture8*>(&value);
  EXPECT_EQ(device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetMaterial(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetLight(0, nullptr), D3DERR_INVALIDCALL);
  D3DLIGHT8 light{};
  // Light 3 was never set, so there is nothing to return.
  EXPECT_EQ(device->GetLight(3, &light), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetViewport(nullptr), D3DERR_INVALIDCALL);
  // One pixel wider than the target; the width read back below shows the old viewport is still in
  // place.
  D3DVIEWPORT8 outside{0, 0, kWidth + 1, kHeight, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
  D3DVIEWPORT8 vp{};
  EXPECT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, kWidth);
  // XYZRHW positions are already transformed and skip lighting, so a normal cannot go with them.
  EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetVertexShader(0), D3DERR_INVALIDCALL);
  // D16 has no stencil bits to clear.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
  IDirect3DSurface8* s = nullptr;
  EXPECT_EQ(device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &s), D3DERR_INVALIDCALL);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(device->CopyRects(nullptr, nullptr, 0, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateStateBlock(D3DSBT_ALL, &value), E_NOTIMPL);
}

TEST_F(ObjectsTest, DrawsPastTheEndOfABufferFail) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(ScreenVertex), 0, kScreenFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data = nullptr;
  // Four vertices do not fit in a buffer of three. In the next call, offset 0 with size 0 locks
  // the whole buffer.
  EXPECT_EQ(vb->Lock(0, 4 * sizeof(ScreenVertex), &data, 0), D3DERR_INVALIDCALL);  // past the end
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  const auto quad = Quad(0, 0, 8, 8, 0xFFFFFFFF);
  // Only the quad's first triangle is copied, in white, so that any draw let through by mistake
  // would show on the black target.
  std::memcpy(data, quad.data(), 3 * sizeof(ScreenVertex));
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  const WORD indices[6] = {0, 1, 2, 0, 1, 7};  // 7 is not a vertex of the buffer
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  device->SetVertexShader(kScreenFvf);
  device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device->SetIndices(ib, 0);
  // A scene is open and the bindings are complete, so the refusals below come from ranges and
  // stride.
  Begin();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
  // Starting at vertex 1, a triangle needs vertices 1 to 3, and the buffer ends at 2.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL);  // index 7
  // Starting at index 4, three indices would end at 7, but there are only 6.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 4, 1), D3DERR_INVALIDCALL);  // past the indices
  // The base is added to each index: 0, 1, 2 become 1, 2, 3, and vertex 3 does not exist.
  device->SetIndices(ib, 1);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // base pushes past
  // The stride becomes 24 where a vertex takes 28. Three such steps fit in the 84-byte buffer, so
  // the stride itself has to be checked against the format.
  device->SetStreamSource(0, vb, sizeof(ScreenVertex) - 4);  // stride below the vertex size
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  // Nothing was drawn by the failed calls.
  device->EndScene();
  for (uint32_t p : ReadBack()) ASSERT_EQ(p, 0u);
  // Clearing the bindings first means the device no longer holds either buffer when the test
  // releases them.
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

TEST_F(ObjectsTest, ResetRestoresDefaultsResizesAndKeepsManagedResources) {
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
  static_cast<uint32_t*>(lr.pBits)[0] = 0x12345678;
  managed->UnlockRect(0);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // Each field differs from the default viewport, so a field that Reset failed to restore would
  // show.
  D3DVIEWPORT8 vp{10, 20, 8, 4, 0.2f, 0.3f};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  device->LightEnable(2, TRUE);
  device->SetTexture(0, managed);
  // Left open on purpose: the BeginScene after Reset succeeds only if Reset ended this scene.
  device->BeginScene();

  // Width and height both differ from 32 and from each other, which exposes a stale or swapped
  // size.
  ASSERT_EQ(device->Reset(&Params(48, 24)), D3D_OK);
  DWORD v = 0;
  device->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, static_cast<DWORD>(TRUE));
  device->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CCW));
  device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 0u);
  EXPECT_EQ(vp.Width, 48u);
  EXPECT_EQ(vp.Height, 24u);
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  BOOL enabled = TRUE;
  EXPECT_EQ(device->GetLightEnable(2, &enabled), D3DERR_INVALIDCALL);  // lights are gone
  // Starts non-null, so reading null afterwards proves that GetTexture stored it and that Reset
  // emptied the stage.
  IDirect3DBaseTexture8* bound = managed;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(device->BeginScene(), D3D_OK);  // the scene ended with the reset
  device->EndScene();
  IDirect3DSurface8* back = nullptr;
  device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 48u);
  EXPECT_EQ(desc.Height, 24u);
  back->Release();
  // The managed texture kept its contents.
  ASSERT_EQ(managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 0x12345678u);
  managed->UnlockRect(0);
  // The count is 0 and the stage no longer holds the texture, so this ends its life.
  EXPECT_EQ(managed->Release(), 0u);
  // Without a depth buffer after the reset, ZENABLE defaults to FALSE.
  ASSERT_EQ(device->Reset(&Params(16, 16, FALSE)), D3D_OK);
  device->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DZB_FALSE));
  IDirect3DSurface8* depth = nullptr;
  EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ObjectsTest, DefaultPoolTexturesBlockReset) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  EXPECT_EQ(device->Reset(&Params(16, 16)), D3DERR_DEVICELOST);
  // The refused Reset leaves the device waiting for a successful one. Releasing the default-pool
  // texture removes the obstacle, and the next Reset brings the device back to D3D_OK.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  t->Release();
  EXPECT_EQ(device->Reset(&Params(16, 16)), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(ObjectsTest, TexturesHaveLevelsLocksAndSurfaces) {
  IDirect3DTexture8* t = nullptr;
  // A level count of 0 asks for the full chain, halving each side down to 1.
  ASSERT_EQ(device->CreateTexture(32, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 6u);  // 32x8, 16x4, 8x2, 4x1, 2x1, 1x1
  D3DSURFACE_DESC desc;
  ASSERT_EQ(t->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(t->GetLevelDesc(6, &desc), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(1, &lr, nullptr, 0), D3D_OK);
  // Level 1 is 16 pixels wide at 2 bytes each.
  EXPECT_EQ(lr.Pitch, 32);
  EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(t->UnlockRect(1), D3D_OK);
  EXPECT_EQ(t->UnlockRect(1), D3DERR_INVALIDCALL);
  // Level 1 is 16x4, so a right edge of 17 is one pixel too far.
  RECT outside{0, 0, 17, 4};
  EXPECT_EQ(t->LockRect(1, &lr, &outside, 0), D3DERR_INVALIDCALL);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(2, &level), D3D_OK);
  ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8u);
  // Texture and surface share one count: GetSurfaceLevel raised it to 2, this leaves 1, and the
  // surface's Release ends both.
  EXPECT_EQ(t->Release(), 1u);  // the surface counts on its texture
  EXPECT_EQ(level->Release(), 0u);

  IDirect3DTexture8* dxt = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
  EXPECT_EQ(dxt->GetLevelCount(), 4u);
  ASSERT_EQ(dxt->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 16);  // two 8-byte blocks per row of blocks
  dxt->UnlockRect(0);
  // DXT1 stores 4x4 blocks, so a left edge of 1 would cut through one.
  RECT unaligned{1, 0, 4, 4};
  EXPECT_EQ(dxt->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  dxt->Release();
}

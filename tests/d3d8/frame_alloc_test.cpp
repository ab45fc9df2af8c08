// A frame allocates nothing once the scene is warm: clears, large indexed
// and user-memory draws shared between bands, and a scaled present. This
// program counts every operator new, so it is a test executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "device_fixture.h"

namespace {

std::atomic<long> allocations{0};

// Out of line, so that the compiler does not pair the replaced operators
// with malloc and free and warn of a mismatch.
[[gnu::noinline]] void* Take(size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void Give(void* p) { std::free(p); }

}  // namespace

void* operator new(size_t n) {
  if (void* p = Take(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }

namespace {

struct Screen {
  float x, y, z, rhw;
  DWORD colour;
};

TEST(FrameAllocationTest, AWarmFrameAllocatesNothing) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  IDirect3DDevice8* device = DeviceWithThreads(d3d, "3", 400, 300);
  ASSERT_NE(device, nullptr);

  // A 40 x 20 grid of quads in a vertex and an index buffer, lit and textured.
  constexpr int kCols = 40, kRows = 20;
  std::vector<LitVertex> vertices;
  std::vector<WORD> indices;
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i) {
      const float x = -1.2f + 2.4f * static_cast<float>(i) / kCols, y = -1.2f + 2.4f * static_cast<float>(j) / kRows;
      vertices.push_back({x, y, 0.5f, 0, 0, -1, x, y});
    }
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kCols; ++i) {
      const WORD a = static_cast<WORD>(j * (kCols + 1) + i), b = static_cast<WORD>(a + kCols + 1);
      indices.insert(indices.end(), {a, static_cast<WORD>(a + 1), b, b, static_cast<WORD>(a + 1),
                                     static_cast<WORD>(b + 1)});
    }
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(LitVertex)), 0, 0x112,
                                       D3DPOOL_MANAGED, &vb),
            D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(LitVertex));
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, indices.data(), indices.size() * 2);
  ib->Unlock();
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Direction = {0, 0, 1};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  D3DMATERIAL8 material{};
  material.Diffuse = {1, 1, 1, 1};
  device->SetMaterial(&material);
  std::vector<Screen> screen;
  for (int i = 0; i < 3 * 300; ++i)
    screen.push_back({static_cast<float>((i * 37) % 400), static_cast<float>((i * 53) % 300), 0.3f, 1.0f, 0x80FF8040});

  const RECT src{0, 0, 400, 300}, dst{0, 0, 300, 200};  // scaled: the present builds a block
  // The grid drawn once is a frame small enough to be set up draw by draw;
  // three times, more than 4096 triangles, makes the later frames' draws
  // wait, with their vertices, and be set up together.
  auto frame = [&](int copies) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetVertexShader(0x112);
    device->SetStreamSource(0, vb, sizeof(LitVertex));
    device->SetIndices(ib, 0);
    device->SetTexture(0, texture);
    for (int copy = 0; copy < copies; ++copy)
      EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size()), 0,
                                             static_cast<UINT>(indices.size() / 3)),
                D3D_OK);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 300, screen.data(), sizeof(Screen)), D3D_OK);
    device->EndScene();
    device->Present(&src, &dst, nullptr, nullptr);
  };
  for (int copies : {1, 3}) {
    frame(copies);
    frame(copies);
    const long before = allocations.load();
    for (int i = 0; i < 3; ++i) frame(copies);
    EXPECT_EQ(allocations.load() - before, 0) << copies << " grids";
  }

  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  texture->Release();
  vb->Release();
  ib->Release();
  device->Release();
  d3d->Release();
}

}  // namespace

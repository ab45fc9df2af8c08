// Rasterisation: pixel centres, the top-left rule on shared edges, culling,
// shading, perspective-correct colours, clipping, and the same pixels with
// any number of threads.
#include <vok_platform.h>

#include <cstdlib>

#include "device_fixture.h"

using RasterTest = DeviceTest;

namespace {

int Covered(const std::vector<uint32_t>& pixels) {
  int n = 0;
  for (uint32_t p : pixels) n += p != 0;
  return n;
}

// A device of w x h with that many threads, blending by source alpha over
// what is drawn, so that the order of every pixel's triangles shows.
IDirect3DDevice8* BlendingDeviceWithThreads(IDirect3D8* d3d, const char* threads, UINT w, UINT h,
                                            HWND window = nullptr) {
  IDirect3DDevice8* device = DeviceWithThreads(d3d, threads, w, h, window);
  if (!device) return nullptr;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  return device;
}

// The back buffer's words after draw(device) on a blending device of w x h
// with that many threads; none when the device cannot be made.
template <typename Draw>
std::vector<uint32_t> RenderBlending(const char* threads, UINT w, UINT h, const Draw& draw) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  IDirect3DDevice8* device = BlendingDeviceWithThreads(d3d, threads, w, h);
  EXPECT_NE(device, nullptr);
  std::vector<uint32_t> out;
  if (device) {
    draw(device);
    out = BackBufferWords(device);
    device->Release();
  }
  d3d->Release();
  return out;
}

}  // namespace

TEST_F(RasterTest, AFiveByFiveQuadCoversTwentyFivePixels) {
  Begin();
  DrawScreen(Quad(0, 0, 5, 5, 0xFFFFFFFF));
  device->EndScene();
  const auto p = ReadBack();
  EXPECT_EQ(Covered(p), 25);
  EXPECT_EQ(Pixel(p, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(p, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(p, 5, 4), 0u);
  EXPECT_EQ(Pixel(p, 4, 5), 0u);
}

TEST_F(RasterTest, SharedEdgesDrawEveryPixelExactlyOnce) {
  // A fan of triangles around a pixel centre, with edges through pixel
  // centres, tiling the square [0, 16) x [0, 16). Additive blending counts
  // how often each pixel is drawn.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const float ring[][2] = {{0, 0},  {5, 0},   {11.5f, 0}, {16, 0}, {16, 7.5f}, {16, 16},
                           {9, 16}, {3.25f, 16}, {0, 16}, {0, 4}};
  const int n = sizeof ring / sizeof ring[0];
  std::vector<ScreenVertex> fan{{8, 8, 0.5f, 1, 0x00000010, 0, 0}};
  for (int i = 0; i <= n; ++i) fan.push_back({ring[i % n][0], ring[i % n][1], 0.5f, 1, 0x00000010, 0, 0});
  Begin();
  DrawScreen(fan, D3DPT_TRIANGLEFAN);
  // A strip with its zig-zag edges across pixel centres, beside the fan.
  std::vector<ScreenVertex> strip;
  for (int i = 0; i < 8; ++i) {
    strip.push_back({static_cast<float>(17 + 2 * i), 0, 0.5f, 1, 0x00000010, 0, 0});
    strip.push_back({static_cast<float>(17 + 2 * i) + 0.5f, 16, 0.5f, 1, 0x00000010, 0, 0});
  }
  DrawScreen(strip, D3DPT_TRIANGLESTRIP);
  device->EndScene();
  const auto p = ReadBack();
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 0; x < 16; ++x) ASSERT_EQ(Pixel(p, x, y), 0x10u) << x << "," << y;
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 17; x < 31; ++x) ASSERT_LE(Pixel(p, x, y), 0x10u) << x << "," << y;  // never twice
  for (UINT x = 0; x < kWidth; ++x) EXPECT_EQ(Pixel(p, x, 16), 0u);
}

TEST_F(RasterTest, CullingByWinding) {
  // The first quad is clockwise on screen, the second its mirror image.
  auto cw = Quad(0, 0, 8, 8, 0xFF0000FF);
  auto ccw = Quad(16, 0, 24, 8, 0xFF00FF00);
  for (size_t i = 0; i < ccw.size(); i += 3) std::swap(ccw[i + 1], ccw[i + 2]);
  const struct {
    DWORD mode;
    bool cwDrawn, ccwDrawn;
  } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
  for (const auto& c : cases) {
    device->SetRenderState(D3DRS_CULLMODE, c.mode);
    Begin();
    DrawScreen(cw);
    DrawScreen(ccw);
    device->EndScene();
    const auto p = ReadBack();
    EXPECT_EQ(Pixel(p, 4, 4), c.cwDrawn ? 0x0000FFu : 0u) << "cull " << c.mode;
    EXPECT_EQ(Pixel(p, 20, 4), c.ccwDrawn ? 0x00FF00u : 0u) << "cull " << c.mode;
  }
}

TEST_F(RasterTest, GouraudInterpolatesAndFlatTakesTheFirstVertex) {
  // Blue rises from 0 at x = 0 to 255 at x = 32; rhw 1 everywhere.
  std::vector<ScreenVertex> q = {{0, 0, 0.5f, 1, 0xFF000000, 0, 0},  {32, 0, 0.5f, 1, 0xFF0000FF, 0, 0},
                                 {0, 8, 0.5f, 1, 0xFF000000, 0, 0},  {0, 8, 0.5f, 1, 0xFF000000, 0, 0},
                                 {32, 0, 0.5f, 1, 0xFF0000FF, 0, 0}, {32, 8, 0.5f, 1, 0xFF0000FF, 0, 0}};
  Begin();
  DrawScreen(q);
  device->EndScene();
  auto p = ReadBack();
  EXPECT_EQ(Pixel(p, 0, 2), 0x000000u);
  EXPECT_EQ(Pixel(p, 8, 2), 64u);    // 255 * 8 / 32 = 63.75
  EXPECT_EQ(Pixel(p, 24, 5), 191u);  // 191.25

  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  Begin();
  DrawScreen(q);
  device->EndScene();
  p = ReadBack();
  EXPECT_EQ(Pixel(p, 8, 2), 0u);          // first triangle: its first vertex is black
  EXPECT_EQ(Pixel(p, 30, 7), 0u);         // second triangle starts with a black vertex too
  q[3].colour = 0xFF00FF00;
  Begin();
  DrawScreen(q);
  device->EndScene();
  p = ReadBack();
  EXPECT_EQ(Pixel(p, 30, 7), 0x00FF00u);  // the second triangle's first vertex

  // Indexed, with the first two vertices unused: each triangle's first index
  // names its colour, the second triangle's a green corner.
  const std::vector<ScreenVertex> shared = {q[5], q[5], q[0], q[1], q[2], {32, 8, 0.5f, 1, 0xFF00FF00, 0, 0}};
  const uint16_t indices[] = {2, 3, 4, 5, 4, 3};
  Begin();
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, indices, D3DFMT_INDEX16, shared.data(),
                                           sizeof(ScreenVertex)),
            D3D_OK);
  device->EndScene();
  p = ReadBack();
  EXPECT_EQ(Pixel(p, 8, 2), 0u);
  EXPECT_EQ(Pixel(p, 30, 7), 0x00FF00u);
}

TEST_F(RasterTest, ColoursArePerspectiveCorrect) {
  // w is 1 on the left and 4 on the right: halfway across the screen the
  // point is a fifth of the way along in space: 255 / 5 = 51.
  std::vector<ScreenVertex> q = {{0, 0, 0.5f, 1, 0xFF000000, 0, 0},      {32, 0, 0.5f, 0.25f, 0xFF0000FF, 0, 0},
                                 {0, 8, 0.5f, 1, 0xFF000000, 0, 0},      {0, 8, 0.5f, 1, 0xFF000000, 0, 0},
                                 {32, 0, 0.5f, 0.25f, 0xFF0000FF, 0, 0}, {32, 8, 0.5f, 0.25f, 0xFF0000FF, 0, 0}};
  Begin();
  DrawScreen(q);
  device->EndScene();
  const auto p = ReadBack();
  EXPECT_NEAR(static_cast<int>(Pixel(p, 16, 4)), 51, 1);
}

TEST_F(RasterTest, ClipsAtTheNearAndFarPlanes) {
  // Identity transforms: clip space is the vertex itself, w = 1. Depth runs
  // from -0.4 on the left edge to 1.6 on the right: 0 falls at x = 6.4 and 1
  // at x = 22.4, so columns 7..22 are left.
  struct V {
    float x, y, z;
    DWORD c;
  };
  const V v[] = {{-1, 1, -0.4f, 0xFFFFFFFF}, {1, 1, 1.6f, 0xFFFFFFFF},  {-1, -1, -0.4f, 0xFFFFFFFF},
                 {-1, -1, -0.4f, 0xFFFFFFFF}, {1, 1, 1.6f, 0xFFFFFFFF}, {1, -1, 1.6f, 0xFFFFFFFF}};
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  Begin();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(V)), D3D_OK);
  device->EndScene();
  const auto p = ReadBack();
  for (UINT x = 0; x < kWidth; ++x) EXPECT_EQ(Pixel(p, x, 16), (x >= 7 && x <= 22) ? 0xFFFFFFu : 0u) << x;
}

TEST_F(RasterTest, VerticesBehindTheEyeAreClippedAway) {
  // A perspective projection (near 1, far 100) and a triangle reaching from in
  // front of the eye to behind it: only its front part is drawn, on the
  // correct side.
  D3DMATRIX proj{};
  proj._11 = proj._22 = 1.0f;
  proj._33 = 100.0f / 99.0f;
  proj._34 = 1.0f;
  proj._43 = -100.0f / 99.0f;
  device->SetTransform(D3DTS_PROJECTION, &proj);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  struct V {
    float x, y, z;
    DWORD c;
  };
  const V v[] = {{-1, -1, 2, 0xFFFFFFFF}, {1, -1, 2, 0xFFFFFFFF}, {0, -1, -5, 0xFFFFFFFF}};
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  Begin();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3D_OK);
  device->EndScene();
  const auto p = ReadBack();
  for (UINT y = 0; y < kHeight / 2; ++y)
    for (UINT x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(p, x, y), 0u) << x << "," << y;  // nothing above the horizon
  EXPECT_EQ(Pixel(p, 16, 28), 0xFFFFFFu);
}

// Every stage that the bands share: clears large enough to split, vertex
// processing and triangle setup of large draws (lit, indexed, clipped at the
// near plane, and pre-transformed), and banded rasterisation with blending
// and depth, so that an order or a band boundary wrong anywhere shows.
TEST(RasterThreadsTest, TheSamePixelsWithAnyNumberOfThreads) {
  constexpr UINT kW = 1024, kH = 520;  // 532 480 pixels: the whole clear is split too
  auto render = [](const char* threads) {
    return RenderBlending(threads, kW, kH, [](IDirect3DDevice8* device) {
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
      const D3DRECT rects[] = {{10, 7, 300, 233}, {40, 50, 41, 200}};
      device->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF304050, 0.75f, 0);
      uint32_t seed = 12345;
      auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
      };

      // A lit grid of 48 x 24 quads, indexed, in perspective, tilted so that
      // its near rows cross the near plane and its sides leave the screen.
      std::vector<LitVertex> grid;
      std::vector<WORD> indices;
      constexpr int kCols = 48, kRows = 24;
      for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kCols; ++i) {
          const float x = -3.0f + 6.0f * static_cast<float>(i) / kCols,
                      z = -0.5f + 6.0f * static_cast<float>(j) / kRows;
          const float y = -0.6f + 0.1f * static_cast<float>(next() % 5);
          grid.push_back({x, y, z, 0.1f * static_cast<float>(next() % 7) - 0.3f, 1.0f, -0.2f, 0, 0});
        }
      for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kCols; ++i) {
          const WORD a = static_cast<WORD>(j * (kCols + 1) + i), b = static_cast<WORD>(a + kCols + 1);
          indices.insert(indices.end(),
                         {a, static_cast<WORD>(a + 1), b, b, static_cast<WORD>(a + 1), static_cast<WORD>(b + 1)});
        }
      D3DMATRIX proj{};
      proj._11 = 1.0f;
      proj._22 = 1.3f;
      proj._33 = 10.0f / 9.9f;
      proj._34 = 1.0f;
      proj._43 = -0.1f * 10.0f / 9.9f;
      device->SetTransform(D3DTS_PROJECTION, &proj);
      WarmLightAndWhiteMaterial(device, {0.2f, -1.0f, 0.4f}, 0.7f);
      device->SetVertexShader(0x112);
      device->BeginScene();
      EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(grid.size()),
                                               static_cast<UINT>(indices.size() / 3), indices.data(), D3DFMT_INDEX16,
                                               grid.data(), sizeof(LitVertex)),
                D3D_OK);

      // Then 400 blended screen-space triangles over it.
      device->SetVertexShader(kScreenFvf);
      std::vector<ScreenVertex> v;
      for (int t = 0; t < 400; ++t) {
        // Within 40 pixels of a centre anywhere on (or a little off) the screen.
        const float cx = static_cast<float>(next() % (kW * 10 + 400)) / 10.0f - 20.0f;
        const float cy = static_cast<float>(next() % (kH * 10 + 400)) / 10.0f - 20.0f;
        for (int k = 0; k < 3; ++k)
          v.push_back({cx + static_cast<float>(next() % 800) / 10.0f - 40.0f,
                       cy + static_cast<float>(next() % 800) / 10.0f - 40.0f,
                       static_cast<float>(next() % 1000) / 1000.0f, 1.0f / (1.0f + static_cast<float>(next() % 4)),
                       next() | 0x40000000u, 0, 0});
      }
      EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 400, v.data(), sizeof(ScreenVertex)), D3D_OK);
      device->EndScene();
    });
  };
  const auto one = render("1");
  // The scene reaches every stage: the grid is lit, and both clears show.
  size_t grid = 0, firstClear = 0, secondClear = 0;
  for (uint32_t c : one) {
    grid += (c & 0xFFFFFF) != 0x102030 && (c & 0xFFFFFF) != 0x304050;
    firstClear += (c & 0xFFFFFF) == 0x102030;
    secondClear += (c & 0xFFFFFF) == 0x304050;
  }
  EXPECT_GT(grid, size_t{kW * kH / 3});
  EXPECT_GT(firstClear, 0u);
  EXPECT_GT(secondClear, 0u);
  for (const char* threads : {"2", "3", "7", "8"}) {
    const auto other = render(threads);
    size_t differ = 0;
    for (size_t i = 0; i < one.size(); ++i) differ += one[i] != other[i];
    EXPECT_EQ(differ, 0u) << threads << " threads";
  }
}

// Many small draws with changing states in one frame, more triangles than
// are set up on the calling thread alone, so that the shared work items of
// setup hold parts of several draws; and triangles that cross the edges between
// bins of rows, some only a row or two high. Blending makes
// the order of every pixel's triangles show; depth tests with changing
// functions make each draw's own states show. Two frames: the device judges
// by the first how to draw the second. A small clear of depth alone between
// them draws the first.
//
// With waitingClears, clears come while the frames are shared, and so wait
// for the draws that follow them: a larger clear of depth alone between the
// frames; in the second frame, a partial clear of colour after as many draws
// again, whose later draws stay above row 100, so that some of the cleared
// rows have no triangles after it; and after the frame, a clear presented
// into a window and one with a small draw over it. The back buffer and the
// window are read back.
struct ManyDraws {
  std::vector<uint32_t> back, client;
};

ManyDraws RenderManyDraws(const char* threads, bool waitingClears) {
  constexpr UINT kW = 640, kH = 200;
  ManyDraws result;
  HWND window = nullptr;
  if (waitingClears) {
    window = PopupWindow("many draws", kW, kH);
    EXPECT_NE(window, nullptr);
  }
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  IDirect3DDevice8* device = BlendingDeviceWithThreads(d3d, threads, kW, kH, window);
  EXPECT_NE(device, nullptr);
  if (!device) {
    d3d->Release();
    if (window) DestroyWindow(window);
    return result;
  }
  device->SetVertexShader(kScreenFvf);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0);
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto draw = [&](int n, UINT rows) {
    // Each draw its own depth test and culling; every third one opaque.
    device->SetRenderState(D3DRS_ZFUNC, n % 2 ? D3DCMP_LESSEQUAL : D3DCMP_GREATER);
    device->SetRenderState(D3DRS_CULLMODE, n % 3 == 1 ? D3DCULL_CW : D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, n % 3 != 0);
    std::vector<ScreenVertex> v;
    for (int t = 0; t < 17; ++t) {
      // A centre on a bin edge (rows 32k) or anywhere, and a triangle
      // from 1 to 60 rows high around it.
      const float cx = static_cast<float>(next() % (kW * 4)) / 4.0f;
      const float edge = static_cast<float>(32 * (1 + next() % 6)) + static_cast<float>(next() % 5) / 4.0f - 0.5f;
      float cy = t % 2 ? edge : static_cast<float>(next() % (kH * 4)) / 4.0f;
      if (rows < kH) cy = static_cast<float>(static_cast<int>(cy) % (rows - 30));
      const float h = 0.5f + static_cast<float>(next() % 60) / 2.0f, w = 4.0f + static_cast<float>(next() % 80);
      const DWORD colour = next() | 0x30000000u;
      const float z = static_cast<float>(next() % 1000) / 1000.0f;
      v.push_back({cx - w, cy - h, z, 1.0f, colour, 0, 0});
      v.push_back({cx + w, cy + static_cast<float>(next() % 3) - 1.0f, z, 1.0f, colour ^ 0x00FF00FFu, 0, 0});
      const float x2 = cx + static_cast<float>(next() % 20) - 10.0f;
      v.push_back({x2, cy + h, 1.0f - z, 1.0f, colour ^ 0x0000FF00u, 0, 0});
    }
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 17, v.data(), sizeof(ScreenVertex)), D3D_OK);
  };
  for (int frame = 0; frame < 2; ++frame) {
    if (frame == 1) {
      const D3DRECT corner = {0, 0, 1, 1}, band = {0, 20, static_cast<LONG>(kW), 90};
      device->Clear(1, waitingClears ? &band : &corner, D3DCLEAR_ZBUFFER, 0, waitingClears ? 0.25f : 0.5f, 0);
    }
    device->BeginScene();
    for (int n = 0; n < 320; ++n) draw(n, kH);
    if (waitingClears && frame == 1) {
      const D3DRECT part = {100, 37, 520, 131};
      device->Clear(1, &part, D3DCLEAR_TARGET, 0xFF405060, 0.0f, 0);
      for (int n = 0; n < 320; ++n) draw(n, 100);
    }
    device->EndScene();
  }
  if (waitingClears) {
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const D3DRECT low = {0, 150, static_cast<LONG>(kW), static_cast<LONG>(kH)}, column = {300, 0, 340, 120};
    device->Clear(1, &low, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    device->Clear(1, &column, D3DCLEAR_TARGET, 0xFF332211, 1.0f, 0);
    // A small opaque quad over the column, drawn after it.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const DWORD c = 0xFF445566;
    const ScreenVertex quad[6] = {{300, 100, 0.5f, 1, c, 0, 0}, {320, 100, 0.5f, 1, c, 0, 0}, {300, 110, 0.5f, 1, c, 0, 0},
                                  {300, 110, 0.5f, 1, c, 0, 0}, {320, 100, 0.5f, 1, c, 0, 0}, {320, 110, 0.5f, 1, c, 0, 0}};
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    device->EndScene();
    result.client.resize(static_cast<size_t>(kW) * kH);
    int w = 0, h = 0;
    EXPECT_TRUE(VokPlatform_ReadClient(window, &w, &h, result.client.data(), result.client.size()));
  }
  result.back = BackBufferWords(device);
  device->Release();
  d3d->Release();
  if (window) DestroyWindow(window);
  return result;
}

TEST(RasterThreadsTest, ManyDrawsAndRowEdgesGiveTheSamePixelsWithAnyThreads) {
  const auto one = RenderManyDraws("1", false).back;
  size_t drawn = 0;
  for (uint32_t c : one) drawn += (c & 0xFFFFFF) != 0;
  EXPECT_GT(drawn, one.size() / 2);
  for (const char* threads : {"2", "3", "7"}) {
    const auto other = RenderManyDraws(threads, false).back;
    ASSERT_EQ(other.size(), one.size());
    size_t differ = 0;
    for (size_t i = 0; i < one.size(); ++i) differ += one[i] != other[i];
    EXPECT_EQ(differ, 0u) << threads << " threads";
  }
}

// Draws from vertex buffers in a frame large enough for its vertices to wait
// until the queue is drawn: a buffer rewritten through a lock between two
// draws, and one released while a draw of it waits. Each draw must see the
// bytes its buffer held when it was made, as one thread (which never waits)
// sees them.
TEST(RasterThreadsTest, WaitingDrawsSeeTheirVertexBuffersAsTheyWereAtTheDraw) {
  constexpr UINT kW = 320, kH = 240;
  constexpr int kCols = 48, kRows = 48;  // 4608 triangles a draw
  auto render = [](const char* threads) {
    return RenderBlending(threads, kW, kH, [](IDirect3DDevice8* device) {
      // A lit grid over [-1, 1]^2 with normals that vary across it.
      auto grid = [](float lift) {
        std::vector<LitVertex> v;
        for (int j = 0; j <= kRows; ++j)
          for (int i = 0; i <= kCols; ++i) {
            const float x = -1.0f + 2.0f * static_cast<float>(i) / kCols,
                        y = -1.0f + 2.0f * static_cast<float>(j) / kRows;
            v.push_back({x, y + lift, 0.5f, x * 0.7f, y * 0.7f - lift, -1.0f, 0, 0});
          }
        return v;
      };
      std::vector<WORD> indices;
      for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kCols; ++i) {
          const WORD a = static_cast<WORD>(j * (kCols + 1) + i), b = static_cast<WORD>(a + kCols + 1);
          indices.insert(indices.end(),
                         {a, b, static_cast<WORD>(a + 1), b, static_cast<WORD>(b + 1), static_cast<WORD>(a + 1)});
        }
      const UINT vertexCount = (kCols + 1) * (kRows + 1), triangles = static_cast<UINT>(indices.size() / 3);
      auto makeBuffer = [&](const std::vector<LitVertex>& v) {
        IDirect3DVertexBuffer8* vb = nullptr;
        EXPECT_EQ(
            device->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof(LitVertex)), 0, 0x112, D3DPOOL_MANAGED, &vb),
            D3D_OK);
        BYTE* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, v.data(), v.size() * sizeof(LitVertex));
        vb->Unlock();
        return vb;
      };
      IDirect3DIndexBuffer8* ib = nullptr;
      device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
      BYTE* p = nullptr;
      ib->Lock(0, 0, &p, 0);
      std::memcpy(p, indices.data(), indices.size() * 2);
      ib->Unlock();
      IDirect3DVertexBuffer8* kept = makeBuffer(grid(0.0f));
      WarmLightAndWhiteMaterial(device, {0.3f, -0.2f, 1.0f}, 0.5f);
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      device->SetRenderState(D3DRS_ZENABLE, FALSE);
      device->SetVertexShader(0x112);
      device->SetIndices(ib, 0);
      // The first frame makes the device let the second one's draws wait.
      for (int frame = 0; frame < 2; ++frame) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetStreamSource(0, kept, sizeof(LitVertex));
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangles), D3D_OK);
        // Rewritten in place: the draw above keeps the old vertices.
        const std::vector<LitVertex> lifted = grid(0.25f * static_cast<float>(frame + 1));
        kept->Lock(0, 0, &p, 0);
        std::memcpy(p, lifted.data(), lifted.size() * sizeof(LitVertex));
        kept->Unlock();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangles / 2), D3D_OK);
        // Drawn, unbound and released before the queue is drawn.
        IDirect3DVertexBuffer8* passing = makeBuffer(grid(-0.3f));
        device->SetStreamSource(0, passing, sizeof(LitVertex));
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, triangles), D3D_OK);
        device->SetStreamSource(0, kept, sizeof(LitVertex));
        EXPECT_EQ(passing->Release(), 0u);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      device->SetStreamSource(0, nullptr, 0);
      device->SetIndices(nullptr, 0);
      kept->Release();
      ib->Release();
    });
  };
  const auto one = render("1");
  // All three draws show: rows the lifted grid alone covers, and rows of the
  // lowered one.
  ASSERT_EQ(one.size(), size_t{kW * kH});
  EXPECT_NE(one[5 * kW + kW / 2] & 0xFFFFFF, 0u);
  EXPECT_NE(one[(kH - 5) * kW + kW / 2] & 0xFFFFFF, 0u);
  for (const char* threads : {"2", "3", "7"}) {
    const auto other = render(threads);
    ASSERT_EQ(other.size(), one.size());
    size_t differ = 0;
    for (size_t i = 0; i < one.size(); ++i) differ += one[i] != other[i];
    EXPECT_EQ(differ, 0u) << threads << " threads";
  }
}

TEST(RasterThreadsTest, ClearsThatWaitForTheDrawsKeepTheirPlaceWithAnyThreads) {
  constexpr UINT kW = 640;
  const ManyDraws one = RenderManyDraws("1", true);
  ASSERT_EQ(one.back.size(), one.client.size());
  auto at = [&](const std::vector<uint32_t>& p, UINT x, UINT y) { return p[y * kW + x] & 0xFFFFFF; };
  // Every clear shows: the column only in the back buffer (it came after the
  // last present); rows 101 to 130 of the partial clear had no triangles after it.
  EXPECT_EQ(at(one.back, 310, 60), 0x332211u);
  EXPECT_EQ(at(one.back, 305, 105), 0x445566u);
  EXPECT_NE(at(one.client, 310, 60), 0x332211u);
  EXPECT_EQ(at(one.client, 20, 170), 0x112233u);
  for (UINT x : {100u, 300u, 519u}) EXPECT_EQ(at(one.client, x, 115), 0x405060u) << x;
  size_t drawnOver = 0;  // pixels of the partial clear drawn over after it
  for (UINT y = 37; y < 100; ++y)
    for (UINT x = 100; x < 520; ++x) drawnOver += at(one.client, x, y) != 0x405060u;
  EXPECT_GT(drawnOver, 0u);
  for (size_t i = 0; i < one.back.size(); ++i) {
    const UINT x = static_cast<UINT>(i % kW), y = static_cast<UINT>(i / kW);
    if (x < 300 || x >= 340 || y >= 120) {
      ASSERT_EQ(one.client[i] & 0xFFFFFF, one.back[i] & 0xFFFFFF) << x << "," << y;
    }
  }
  for (const char* threads : {"2", "3", "7"}) {
    const ManyDraws other = RenderManyDraws(threads, true);
    ASSERT_EQ(other.back.size(), one.back.size());
    ASSERT_EQ(other.client.size(), one.client.size());
    size_t differBack = 0, differClient = 0;
    for (size_t i = 0; i < one.back.size(); ++i) {
      differBack += one.back[i] != other.back[i];
      differClient += (one.client[i] & 0xFFFFFF) != (other.client[i] & 0xFFFFFF);
    }
    EXPECT_EQ(differBack, 0u) << threads << " threads";
    EXPECT_EQ(differClient, 0u) << threads << " threads";
  }
}

// A small reference device and the platform way to read its pixels:
// GetBackBuffer, CreateImageSurface, CopyRects, LockRect.
#ifndef VOK_TESTS_D3D8_DEVICE_FIXTURE_H
#define VOK_TESTS_D3D8_DEVICE_FIXTURE_H

#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

struct ScreenVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {  // 0x112: D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
  float x, y, z, nx, ny, nz, u, v;
};

// A windowed X8R8G8B8 back buffer of w x h, with a D16 depth buffer or none.
inline D3DPRESENT_PARAMETERS WindowedParams(UINT w, UINT h, BOOL depth = TRUE) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = w;
  p.BackBufferHeight = h;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = depth;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  return p;
}

// A w x h popup window of its own class (registered on first use) for a
// device to present into; null if it cannot be made.
inline HWND PopupWindow(const char* className, UINT w, UINT h) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, static_cast<int>(w), static_cast<int>(h), nullptr, nullptr,
                         nullptr, nullptr);
}

// A directional light of colour (0.9, 0.7, 0.5) along direction, enabled as
// light 0, and a white material of the given alpha.
inline void WarmLightAndWhiteMaterial(IDirect3DDevice8* device, D3DVECTOR direction, float alpha) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.9f, 0.7f, 0.5f, 0.0f};
  light.Direction = direction;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  D3DMATERIAL8 material{};
  material.Diffuse = {1.0f, 1.0f, 1.0f, alpha};
  device->SetMaterial(&material);
}

// A reference device of w x h made with VOK_D3D8_THREADS set to threads
// (the variable is unset again after), presenting into window if given, or
// null.
inline IDirect3DDevice8* DeviceWithThreads(IDirect3D8* d3d, const char* threads, UINT w, UINT h,
                                           HWND window = nullptr) {
  setenv("VOK_D3D8_THREADS", threads, 1);
  D3DPRESENT_PARAMETERS p = WindowedParams(w, h);
  p.hDeviceWindow = window;
  IDirect3DDevice8* device = nullptr;
  if (d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device) != D3D_OK)
    device = nullptr;
  unsetenv("VOK_D3D8_THREADS");
  return device;
}

// The back buffer's 32-bit words, row after row, read through an image
// surface; *width (if given) gets its width.
inline std::vector<uint32_t> BackBufferWords(IDirect3DDevice8* device, UINT* width = nullptr) {
  IDirect3DSurface8* back = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  if (!back) return {};
  D3DSURFACE_DESC desc;
  EXPECT_EQ(back->GetDesc(&desc), D3D_OK);
  IDirect3DSurface8* image = nullptr;
  EXPECT_EQ(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image), D3D_OK);
  EXPECT_EQ(device->CopyRects(back, nullptr, 0, image, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::vector<uint32_t> words(static_cast<size_t>(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(words.data() + static_cast<size_t>(y) * desc.Width,
                static_cast<const uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch, 4 * desc.Width);
  image->UnlockRect();
  image->Release();
  back->Release();
  if (width) *width = desc.Width;
  return words;
}

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kWidth = 32, kHeight = 32;

  void SetUp() override {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &Params(kWidth, kHeight), &device),
              D3D_OK);
    ASSERT_NE(device, nullptr);
  }

  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (d3d) {
      EXPECT_EQ(d3d->Release(), 0u);
    }
  }

  D3DPRESENT_PARAMETERS& Params(UINT w, UINT h, BOOL depth = TRUE) {
    params = WindowedParams(w, h, depth);
    return params;
  }

  // The back buffer as 0xRRGGBB values (the X byte is dropped).
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels = BackBufferWords(device, &width);
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
  }
  uint32_t Pixel(const std::vector<uint32_t>& p, UINT x, UINT y) const { return p[y * width + x]; }

  void Begin(D3DCOLOR clear = 0x00000000) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }

  // Draws screen-space triangles with lighting off and no texture.
  void DrawScreen(const std::vector<ScreenVertex>& v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
    device->SetVertexShader(kScreenFvf);
    const UINT count = type == D3DPT_TRIANGLELIST ? static_cast<UINT>(v.size() / 3) : static_cast<UINT>(v.size() - 2);
    ASSERT_EQ(device->DrawPrimitiveUP(type, count, v.data(), sizeof(ScreenVertex)), D3D_OK);
  }

  // Two triangles covering [x0, x1) x [y0, y1) in the platform's pixel-centre convention.
  static std::vector<ScreenVertex> Quad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f) {
    return {{x0, y0, z, 1, colour, 0, 0}, {x1, y0, z, 1, colour, 1, 0}, {x0, y1, z, 1, colour, 0, 1},
            {x0, y1, z, 1, colour, 0, 1}, {x1, y0, z, 1, colour, 1, 0}, {x1, y1, z, 1, colour, 1, 1}};
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
  UINT width = kWidth;
};

#endif  // VOK_TESTS_D3D8_DEVICE_FIXTURE_H

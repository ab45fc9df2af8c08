// Creating the device through its fallback chain, and resetting it after a
// change of the window's size.
#include <cstring>

#include "../app/SampleApp.h"

int CSampleApp::InitD3D(HWND window) {
  int kind = 0;
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return -1;

  D3DDISPLAYMODE mode;
  if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return -1;

  // A width and height of 0 take the window's client size.
  std::memset(&presentParams, 0, sizeof presentParams);
  presentParams.BackBufferFormat = mode.Format;
  presentParams.BackBufferCount = 1;
  presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.hDeviceWindow = nullptr;
  presentParams.Windowed = TRUE;
  presentParams.EnableAutoDepthStencil = TRUE;
  presentParams.AutoDepthStencilFormat = D3DFMT_D16;

  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                               &presentParams, &device))) {
    kind = 1;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 &presentParams, &device))) {
      kind = 2;
      if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                   &presentParams, &device))) {
        device = nullptr;
        d3d->Release();
        d3d = nullptr;
        return -1;
      }
    }
  }

  // Light 0's defaults; every frame aims it before handing it over.
  std::memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
  light.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
  light.Ambient = {0.2f, 0.2f, 0.2f, 0.0f};
  const D3DXVECTOR3 along(-1.0f, -1.0f, -1.0f);
  D3DXVECTOR3 direction;
  D3DXVec3Normalize(&direction, &along);
  light.Direction = direction;

  // Colour and alpha are both texture x diffuse; the first refusal ends it.
  const struct {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  } stage0[] = {
      {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
  };
  for (const auto& s : stage0) {
    if (device->SetTextureStageState(0, s.state, s.value) != D3D_OK) return -1;
  }
  return kind;
}

void CSampleApp::ResetDevice() {
  device->Reset(&presentParams);
  SetupSceneState(0xFF, 0xFF, 0xFF);
}

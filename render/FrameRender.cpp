// The tick and one frame: clear, per-frame state, the character, present.
#include "../app/SampleApp.h"

namespace {
constexpr D3DCOLOR kClearColor = 0x00000000;
}

// True means that a scene is open and EndFrame must close it. On false, RenderFrame leaves without
// drawing.
bool CSampleApp::BeginFrame(D3DCOLOR clearColor) {
  if (!d3d) return false;
  if (!device) return false;
  if (device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor, 1.0f, 0) != D3D_OK) return false;
  return device->BeginScene() == D3D_OK;
}

// Source and destination are the same rectangle, so the picture is not stretched; the null window
// selects the device's own.
bool CSampleApp::EndFrame() {
  if (device->EndScene() != D3D_OK) return false;
  return device->Present(&clientRect, &clientRect, nullptr, nullptr) == D3D_OK;
}

// The object is advanced before drawing, so each frame shows the state of its own tick.
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != VOK_TIMER_ID) return;
  theApp.AdvanceFrame(&theObject);
  RenderFrame();
}

void RenderFrame() {
  if (!theApp.BeginFrame(kClearColor)) return;
  IDirect3DDevice8* device = theApp.device;

  D3DXMATRIX world, scaling;
  D3DXMatrixTranslation(&world, 0.0f, 0.0f, 0.0f);
  D3DXMatrixScaling(&scaling, 1.0f, 1.0f, 1.0f);
  // With no translation and a scale of 1 the product is the identity, so model coordinates are
  // world coordinates.
  D3DXMatrixMultiply(&world, &world, &scaling);
  device->SetTransform(D3DTS_WORLD, &world);

  // The light shines along the line of sight; its length is the distance.
  theApp.light.Direction.x = -theApp.eye.x;
  theApp.light.Direction.y = -theApp.eye.y;
  theApp.light.Direction.z = -theApp.eye.z;
  device->SetLight(0, &theApp.light);
  device->LightEnable(0, TRUE);

  // Unbinds whatever texture the previous frame left in stage 0.
  device->SetTexture(0, nullptr);

  D3DMATERIAL8 material;
  material.Diffuse = {0.5f, 0.5f, 0.5f, 0.5f};
  material.Ambient = {0.5f, 0.5f, 0.5f, 0.5f};
  material.Specular = {0.5f, 0.5f, 0.5f, 0.5f};
  material.Emissive = {0.5f, 0.5f, 0.5f, 0.5f};
  material.Power = 100.0f;
  device->SetMaterial(&material);

  theApp.DrawCharacter(&theObject);
  theApp.EndFrame();
}

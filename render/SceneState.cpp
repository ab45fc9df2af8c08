// The camera, the projection and the fixed pipeline state of the viewer.
#include <cmath>

#include "../app/SampleApp.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
// A quarter of pi: a vertical field of view of 45 degrees.
constexpr float kFieldOfView = 0.7853982f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 100000.0f;
// Marks an argument that leaves its setting unchanged, so 0xFF itself can never be stored as a
// flag.
constexpr BYTE kKeep = 0xFF;

// The eye must be away from the origin and not straight above or below it, or the view has no
// defined sideways axis.
void LookAtOrigin(D3DXMATRIX* out, const D3DXVECTOR3& eye, bool rightHanded) {
  const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  if (rightHanded) {
    D3DXMatrixLookAtRH(out, &eye, &target, &up);
  } else {
    D3DXMatrixLookAtLH(out, &eye, &target, &up);
  }
}

}  // namespace

// Both the projection's aspect ratio and the presented area come from this copy. The projection
// follows only at the next SetupSceneState.
void CSampleApp::SetClientRect(const RECT* rect) {
  clientRect.left = rect->left;
  clientRect.top = rect->top;
  clientRect.right = rect->right;
  clientRect.bottom = rect->bottom;
}

bool CSampleApp::SetCamera(int elevation, int azimuth, int distance) {
  const float e = static_cast<float>(elevation) * kDegToRad;
  const float a = static_cast<float>(azimuth) * kDegToRad;
  const float d = static_cast<float>(distance);
  // Angles are in degrees, with azimuth measured from the z axis towards x. Elevation 30, azimuth
  // 90 and distance 10 give about (8.66, 5, 0).
  eye = D3DXVECTOR3(d * std::cos(e) * std::sin(a), d * std::sin(e), d * std::cos(e) * std::cos(a));
  LookAtOrigin(&view, eye, rightHanded != 0);
  return SUCCEEDED(device->SetTransform(D3DTS_VIEW, &view));
}

// ResetDevice passes 0xFF three times: the stored flags stay, and the whole state is sent again
// because a reset returns the device to its defaults.
bool CSampleApp::SetupSceneState(BYTE cullFlag, BYTE handFlag, BYTE thirdFlag) {
  if (cullFlag != kKeep) cullMode = cullFlag;
  if (handFlag != kKeep) rightHanded = handFlag;
  if (thirdFlag != kKeep) extraFlag = thirdFlag;

  // The eye has not moved, but the handedness may have, and the view and projection must agree on
  // it.
  LookAtOrigin(&view, eye, rightHanded != 0);
  device->SetTransform(D3DTS_VIEW, &view);

  // A client area without height (a minimised window) has no aspect ratio;
  // a square one keeps the projection finite until the next size.
  float aspect = 1.0f;
  // A client area of 800 by 600 gives 1.333.
  if (clientRect.bottom != 0)
    aspect = static_cast<float>(static_cast<double>(clientRect.right) / static_cast<double>(clientRect.bottom));
  if (rightHanded) {
    D3DXMatrixPerspectiveFovRH(&projection, kFieldOfView, aspect, kNearPlane, kFarPlane);
  } else {
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, aspect, kNearPlane, kFarPlane);
  }
  device->SetTransform(D3DTS_PROJECTION, &projection);

  switch (cullMode) {
    case 0:
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      break;
    case 1:
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
      break;
    case 2:
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      break;
    default:
      break;  // any other value leaves the device's cull mode alone
  }

  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // Lighting needs normals of unit length, and a scale in the world matrix would change them.
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The new colour is weighted by its alpha and the old one by the rest: an alpha of 0.25 keeps
  // three quarters of what was there.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  return true;
}

// Methods the reference device does not provide: each fails cleanly
// (E_NOTIMPL, or D3DERR_INVALIDCALL where an argument is already wrong) and
// changes nothing.
#include "device.h"
#include "trace.h"

namespace vokd3d8 {

namespace {

// Answers calls for features the device lacks with fixed results, without touching any device
// state. Most methods pass their own name to this helper, which traces it and returns E_NOTIMPL;
// those that would create an interface go through NotProvidedOut, which also clears the output
// pointer. The exceptions give an answer a caller can work with: the cursor and gamma calls have
// harmless fixed behaviour, and the pixel shader pair accepts and reports only handle 0.
HRESULT NotProvided(const char* method) {
  if (trace::On()) trace::Line(nullptr, method).Result(E_NOTIMPL);
  return E_NOTIMPL;
}

// Clearing the pointer first means a caller who ignores the error finds null instead of an
// uninitialised interface pointer. A null out is allowed and gives the same E_NOTIMPL.
template <typename T>
HRESULT NotProvidedOut(const char* method, T** out) {
  if (out) *out = nullptr;
  return NotProvided(method);
}

}  // namespace

HRESULT Device::SetCursorProperties(UINT, UINT, IDirect3DSurface8*) { return NotProvided("SetCursorProperties"); }
// There is no result to return, so the call can only be traced; the position is not kept.
void Device::SetCursorPosition(UINT x, UINT y, DWORD flags) {
  if (trace::On())
    trace::Line(nullptr, "SetCursorPosition").Arg(names::Uint(x)).Arg(names::Uint(y)).Arg(names::Hex(flags)).Void();
}
// ShowCursor returns the previous visibility, and since no cursor is ever shown that is FALSE
// whatever was asked before.
BOOL Device::ShowCursor(BOOL show) {
  if (trace::On()) trace::Line(nullptr, "ShowCursor").Arg(names::Bool(show)).Value("FALSE");
  return FALSE;
}
// The presentation parameters are not read, so even a null or malformed structure gives E_NOTIMPL.
HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8** out) {
  return NotProvidedOut("CreateAdditionalSwapChain", out);
}
HRESULT Device::GetRasterStatus(D3DRASTER_STATUS*) { return NotProvided("GetRasterStatus"); }
// The ramp is dropped, and a later GetGammaRamp still returns the identity. Its contents are
// traced only as a placeholder.
void Device::SetGammaRamp(DWORD flags, const D3DGAMMARAMP*) {
  if (trace::On()) trace::Line(nullptr, "SetGammaRamp").Arg(names::Hex(flags)).Arg("<data>").Void();
}
// Multiplying by 257 spreads 0..255 over the full 16-bit range: 0 stays 0, 128 becomes 32896 and
// 255 becomes 65535. A null ramp is skipped, but the call is still traced.
void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  // The identity ramp: the device applies no gamma.
  if (ramp)
    for (int i = 0; i < 256; ++i) ramp->red[i] = ramp->green[i] = ramp->blue[i] = static_cast<WORD>(i * 257);
  if (trace::On()) trace::Line(nullptr, "GetGammaRamp").Void();
}
HRESULT Device::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8** out) {
  return NotProvidedOut("CreateVolumeTexture", out);
}
HRESULT Device::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8** out) {
  return NotProvidedOut("CreateCubeTexture", out);
}
// Together with the usage check in CreateTexture, this leaves an application no way to make a
// render target of its own.
HRESULT Device::CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8** out) {
  return NotProvidedOut("CreateRenderTarget", out);
}
HRESULT Device::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8** out) {
  return NotProvidedOut("CreateDepthStencilSurface", out);
}
HRESULT Device::UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) { return NotProvided("UpdateTexture"); }
// The destination surface is left untouched. CopyRects is the call that can read pixels, from the
// back buffer.
HRESULT Device::GetFrontBuffer(IDirect3DSurface8*) { return NotProvided("GetFrontBuffer"); }
HRESULT Device::SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) { return NotProvided("SetRenderTarget"); }
HRESULT Device::SetClipPlane(DWORD, const float*) { return NotProvided("SetClipPlane"); }
HRESULT Device::GetClipPlane(DWORD, float*) { return NotProvided("GetClipPlane"); }
// Since recording never starts, Set calls made after this failure take effect at once as usual.
HRESULT Device::BeginStateBlock() { return NotProvided("BeginStateBlock"); }
// The token is not written, so the caller must look at the result before using it; the same holds
// for CreateStateBlock.
HRESULT Device::EndStateBlock(DWORD*) { return NotProvided("EndStateBlock"); }
HRESULT Device::ApplyStateBlock(DWORD) { return NotProvided("ApplyStateBlock"); }
HRESULT Device::CaptureStateBlock(DWORD) { return NotProvided("CaptureStateBlock"); }
HRESULT Device::DeleteStateBlock(DWORD) { return NotProvided("DeleteStateBlock"); }
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) { return NotProvided("CreateStateBlock"); }
HRESULT Device::SetClipStatus(const D3DCLIPSTATUS8*) { return NotProvided("SetClipStatus"); }
// Like the other getters here that return E_NOTIMPL, it leaves the caller's structure as it was.
HRESULT Device::GetClipStatus(D3DCLIPSTATUS8*) { return NotProvided("GetClipStatus"); }
HRESULT Device::GetInfo(DWORD, void*, DWORD) { return NotProvided("GetInfo"); }
HRESULT Device::SetPaletteEntries(UINT, const PALETTEENTRY*) { return NotProvided("SetPaletteEntries"); }
HRESULT Device::GetPaletteEntries(UINT, PALETTEENTRY*) { return NotProvided("GetPaletteEntries"); }
HRESULT Device::SetCurrentTexturePalette(UINT) { return NotProvided("SetCurrentTexturePalette"); }
HRESULT Device::GetCurrentTexturePalette(UINT*) { return NotProvided("GetCurrentTexturePalette"); }
HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) {
  return NotProvided("ProcessVertices");
}
// No handle is produced, which fits SetVertexShader accepting FVF codes alone.
HRESULT Device::CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) {
  return NotProvided("CreateVertexShader");
}
HRESULT Device::DeleteVertexShader(DWORD) { return NotProvided("DeleteVertexShader"); }
HRESULT Device::SetVertexShaderConstant(DWORD, const void*, DWORD) { return NotProvided("SetVertexShaderConstant"); }
HRESULT Device::GetVertexShaderConstant(DWORD, void*, DWORD) { return NotProvided("GetVertexShaderConstant"); }
HRESULT Device::GetVertexShaderDeclaration(DWORD, void*, DWORD*) { return NotProvided("GetVertexShaderDeclaration"); }
HRESULT Device::GetVertexShaderFunction(DWORD, void*, DWORD*) { return NotProvided("GetVertexShaderFunction"); }
HRESULT Device::CreatePixelShader(const DWORD*, DWORD*) { return NotProvided("CreatePixelShader"); }
// Nothing is stored on success, because 0 is the only value that can be current. An application
// that resets the shader to 0 as routine thus sees no error.
HRESULT Device::SetPixelShader(DWORD handle) {
  // 0 selects the fixed-function pipeline, the only one there is.
  const HRESULT hr = handle == 0 ? D3D_OK : D3DERR_INVALIDCALL;
  if (trace::On()) trace::Line(nullptr, "SetPixelShader").Arg(names::Hex(handle)).Result(hr);
  return hr;
}
// Reports the constant 0, matching what SetPixelShader accepts; only a null pointer fails.
HRESULT Device::GetPixelShader(DWORD* handle) {
  const HRESULT hr = handle ? D3D_OK : D3DERR_INVALIDCALL;
  if (handle) *handle = 0;
  if (trace::On()) trace::Line(nullptr, "GetPixelShader").Result(hr, handle ? "0x00000000" : "");
  return hr;
}
HRESULT Device::DeletePixelShader(DWORD) { return NotProvided("DeletePixelShader"); }
HRESULT Device::SetPixelShaderConstant(DWORD, const void*, DWORD) { return NotProvided("SetPixelShaderConstant"); }
HRESULT Device::GetPixelShaderConstant(DWORD, void*, DWORD) { return NotProvided("GetPixelShaderConstant"); }
HRESULT Device::GetPixelShaderFunction(DWORD, void*, DWORD*) { return NotProvided("GetPixelShaderFunction"); }
HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return NotProvided("DrawRectPatch"); }
HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return NotProvided("DrawTriPatch"); }
HRESULT Device::DeletePatch(UINT) { return NotProvided("DeletePatch"); }

}  // namespace vokd3d8

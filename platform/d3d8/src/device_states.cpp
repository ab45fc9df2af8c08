// Setting and reading device state: transforms, viewport, material, lights,
// render and texture-stage states, textures, streams and the vertex format.
#include <vok_platform.h>

#include <cstring>

#include "buffers.h"
#include "device.h"
#include "texture.h"
#include "texture_stages.h"
#include "trace.h"

namespace vokd3d8 {

// Stores and returns the state that drawing uses, all of it held in state_. A typical setter works
// out its HRESULT first, changes state_ only on success, then traces the call; a getter fills the
// caller's memory under the same rule and traces the value only if there is one. Textures, streams
// and indices go through a separate Do method that checks ownership and swaps bindings, while
// their getters add a reference for the caller. ValidateDevice reads the stage states that
// SetTextureStageState has stored.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state_, type);
  const HRESULT hr = (slot && matrix) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) *slot = *matrix;
  if (trace::On()) trace::Line(nullptr, "SetTransform").Arg(names::Transform(type)).Arg(names::Matrix(matrix)).Result(hr);
  return hr;
}

// The matrix is traced only on success, since on failure it may be null or hold whatever the
// caller had there.
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state_, type);
  const HRESULT hr = (slot && matrix) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) *matrix = *slot;
  if (trace::On())
    trace::Line(nullptr, "GetTransform").Arg(names::Transform(type)).Result(hr, hr == D3D_OK ? names::Matrix(matrix) : "");
  return hr;
}

// The product replaces the stored matrix, so repeated calls accumulate. Direct3D multiplies row
// vectors from the left, so the new matrix acts after the stored one: with a stored scale of 2 and
// a passed translation of 5 in x, the point x = 1 goes to 2 and then to 7.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state_, type);
  const HRESULT hr = (slot && matrix) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) {
    // slot = slot * matrix
    D3DMATRIX r;
    // The result is gathered in r because each element needs a full row of the old slot; writing
    // into the slot directly would spoil values that later columns still read.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        r.m[i][j] = slot->m[i][0] * matrix->m[0][j] + slot->m[i][1] * matrix->m[1][j] +
                    slot->m[i][2] * matrix->m[2][j] + slot->m[i][3] * matrix->m[3][j];
    *slot = r;
  }
  if (trace::On())
    trace::Line(nullptr, "MultiplyTransform").Arg(names::Transform(type)).Arg(names::Matrix(matrix)).Result(hr);
  return hr;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* v) {
  // X and Y are compared with the frame size first so that the unsigned subtractions cannot wrap.
  // In a frame 640 wide, X 600 leaves 40: Width 40 passes and 41 fails, while X 700 is stopped
  // before 640 - 700 becomes a huge number. The depth tests are written as negated comparisons so
  // that a NaN, which compares false with everything, is rejected too.
  HRESULT hr = D3D_OK;
  // The viewport must lie inside the render target, with depths in 0..1.
  if (!v || v->Width == 0 || v->Height == 0 || v->X > frame_.width() || v->Y > frame_.height() ||
      v->Width > frame_.width() - v->X || v->Height > frame_.height() - v->Y || !(v->MinZ >= 0.0f) ||
      !(v->MaxZ <= 1.0f) || !(v->MinZ <= v->MaxZ))
    hr = D3DERR_INVALIDCALL;
  else
    state_.viewport = *v;
  if (trace::On()) trace::Line(nullptr, "SetViewport").Arg(names::Viewport(v)).Result(hr);
  return hr;
}

// A null pointer is the one way to fail; otherwise the caller gets a copy of the stored viewport.
HRESULT Device::GetViewport(D3DVIEWPORT8* v) {
  const HRESULT hr = v ? D3D_OK : D3DERR_INVALIDCALL;
  if (v) *v = state_.viewport;
  if (trace::On()) trace::Line(nullptr, "GetViewport").Result(hr, v ? names::Viewport(v) : "");
  return hr;
}

// The material's values are stored as they come, with no range check.
HRESULT Device::SetMaterial(const D3DMATERIAL8* m) {
  const HRESULT hr = m ? D3D_OK : D3DERR_INVALIDCALL;
  if (m) state_.material = *m;
  if (trace::On()) trace::Line(nullptr, "SetMaterial").Arg(names::Material(m)).Result(hr);
  return hr;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* m) {
  const HRESULT hr = m ? D3D_OK : D3DERR_INVALIDCALL;
  if (m) *m = state_.material;
  if (trace::On()) trace::Line(nullptr, "GetMaterial").Result(hr, m ? names::Material(m) : "");
  return hr;
}

// Accepts the light types from D3DLIGHT_POINT to D3DLIGHT_DIRECTIONAL. Lights sit in a map, so any
// index works and gaps cost nothing.
HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  HRESULT hr = D3D_OK;
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // A new light starts disabled, while redefining an existing one replaces its description and
    // keeps its enabled flag. A lit light can therefore be updated without another LightEnable
    // call.
    auto it = state_.lights.find(index);
    if (it == state_.lights.end())
      state_.lights.emplace(index, LightSlot{*light, false});
    else
      it->second.light = *light;
  }
  if (trace::On()) trace::Line(nullptr, "SetLight").Arg(names::Uint(index)).Arg(names::Light(light)).Result(hr);
  return hr;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  // Uses find rather than operator[], so asking about an undefined index fails without creating a
  // slot.
  auto it = state_.lights.find(index);
  const HRESULT hr = (light && it != state_.lights.end()) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) *light = it->second.light;
  if (trace::On())
    trace::Line(nullptr, "GetLight").Arg(names::Uint(index)).Result(hr, hr == D3D_OK ? names::Light(light) : "");
  return hr;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  // Enabling an index that was never set defines the default light there.
  auto it = state_.lights.find(index);
  // This also happens when enable is FALSE: the index then holds a disabled default light, and
  // later GetLight and GetLightEnable calls for it succeed.
  if (it == state_.lights.end()) it = state_.lights.emplace(index, LightSlot{DefaultLight(), false}).first;
  // Any nonzero BOOL counts as true; GetLightEnable gives it back as exactly TRUE.
  it->second.enabled = enable != FALSE;
  if (trace::On()) trace::Line(nullptr, "LightEnable").Arg(names::Uint(index)).Arg(names::Bool(enable)).Result(D3D_OK);
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = state_.lights.find(index);
  const HRESULT hr = (enable && it != state_.lights.end()) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) *enable = it->second.enabled ? TRUE : FALSE;
  if (trace::On())
    trace::Line(nullptr, "GetLightEnable").Arg(names::Uint(index)).Result(hr, hr == D3D_OK ? names::Bool(*enable) : "");
  return hr;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The check has to come before the array is indexed, as state is used directly as the position.
  // The value itself is not checked.
  const HRESULT hr = IsKnownRenderState(state) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) state_.renderStates[state] = value;
  if (trace::On())
    trace::Line(nullptr, "SetRenderState").Arg(names::RenderState(state)).Arg(names::RenderStateValue(state, value))
        .Result(hr);
  return hr;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  const HRESULT hr = (value && IsKnownRenderState(state)) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) *value = state_.renderStates[state];
  if (trace::On())
    trace::Line(nullptr, "GetRenderState").Arg(names::RenderState(state))
        .Result(hr, hr == D3D_OK ? names::RenderStateValue(state, *value) : "");
  return hr;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Both indices into stageStates are checked here, the stage by range and the type by
  // IsKnownStageState.
  HRESULT hr = (stage < kStages && IsKnownStageState(type)) ? D3D_OK : D3DERR_INVALIDCALL;
  // The platform hook is asked only about calls that would otherwise succeed. When it demands a
  // failure, the stored state stays as it was and the caller sees an ordinary invalid call.
  if (hr == D3D_OK && VokPlatform_ShouldFail("SetTextureStageState")) hr = D3DERR_INVALIDCALL;
  if (hr == D3D_OK) state_.stageStates[stage][type] = value;
  if (trace::On())
    trace::Line(nullptr, "SetTextureStageState").Arg(names::Uint(stage)).Arg(names::StageState(type))
        .Arg(names::StageStateValue(type, value)).Result(hr);
  return hr;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  const HRESULT hr = (value && stage < kStages && IsKnownStageState(type)) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) *value = state_.stageStates[stage][type];
  if (trace::On())
    trace::Line(nullptr, "GetTextureStageState").Arg(names::Uint(stage)).Arg(names::StageState(type))
        .Result(hr, hr == D3D_OK ? names::StageStateValue(type, *value) : "");
  return hr;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  const HRESULT hr = DoSetTexture(stage, texture);
  if (trace::On()) {
    // Runs after the binding attempt, and casts to Texture only once Owns has confirmed the
    // pointer; a foreign one is never asked for its name.
    const std::string name = !texture ? "NULL" : Owns(texture, Kind::kTexture) ? static_cast<Texture*>(texture)->name() : "<foreign>";
    trace::Line(nullptr, "SetTexture").Arg(names::Uint(stage)).Arg(name).Result(hr);
  }
  return hr;
}

// Null is valid and empties the stage. A rejected call leaves the earlier texture bound.
HRESULT Device::DoSetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= kStages) return D3DERR_INVALIDCALL;
  // Only textures of this device, and of the one texture kind it makes.
  if (texture && !Owns(texture, Kind::kTexture)) return D3DERR_INVALIDCALL;
  Texture* t = static_cast<Texture*>(texture);
  // The new texture is bound before the old one is released, so setting the same texture again
  // never leaves it unbound in between.
  if (t) t->Bind();
  if (state_.textures[stage]) state_.textures[stage]->Unbind();
  state_.textures[stage] = t;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  HRESULT hr = (texture && stage < kStages) ? D3D_OK : D3DERR_INVALIDCALL;
  Texture* t = hr == D3D_OK ? state_.textures[stage] : nullptr;
  if (hr == D3D_OK) {
    // The caller receives a reference of its own and must Release it. An empty stage is a success
    // that returns null.
    if (t) t->AddRef();
    *texture = t;
  }
  if (trace::On())
    trace::Line(nullptr, "GetTexture").Arg(names::Uint(stage)).Result(hr, hr == D3D_OK ? (t ? t->name() : "NULL") : "");
  return hr;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  const HRESULT hr = DoSetStreamSource(stream, buffer, stride);
  if (trace::On()) {
    const std::string name = !buffer ? "NULL" : Owns(buffer, Kind::kVertexBuffer) ? static_cast<VertexBuffer*>(buffer)->name() : "<foreign>";
    trace::Line(nullptr, "SetStreamSource").Arg(names::Uint(stream)).Arg(name).Arg(names::Uint(stride)).Result(hr);
  }
  return hr;
}

HRESULT Device::DoSetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (stream >= kStreams || (buffer && !Owns(buffer, Kind::kVertexBuffer))) return D3DERR_INVALIDCALL;
  VertexBuffer* b = static_cast<VertexBuffer*>(buffer);
  // Bind comes before Unbind for the same reason as in DoSetTexture.
  if (b) b->Bind();
  if (state_.streams[stream].buffer) state_.streams[stream].buffer->Unbind();
  // Clearing a stream also clears its stride: a null buffer with stride 32 is stored as stride 0,
  // and GetStreamSource reports 0. A stride given with a buffer is stored unchecked.
  state_.streams[stream] = {b, b ? stride : 0};
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  // Both output pointers are required; if either is null, neither is written and no reference is
  // added.
  const HRESULT hr = (stream < kStreams && buffer && stride) ? D3D_OK : D3DERR_INVALIDCALL;
  VertexBuffer* b = hr == D3D_OK ? state_.streams[stream].buffer : nullptr;
  if (hr == D3D_OK) {
    if (b) b->AddRef();
    *buffer = b;
    *stride = state_.streams[stream].stride;
  }
  if (trace::On())
    trace::Line(nullptr, "GetStreamSource").Arg(names::Uint(stream))
        .Result(hr, hr == D3D_OK ? (b ? b->name() : "NULL") + std::string(" ") + names::Uint(*stride) : "");
  return hr;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT base) {
  const HRESULT hr = DoSetIndices(buffer, base);
  if (trace::On()) {
    const std::string name = !buffer ? "NULL" : Owns(buffer, Kind::kIndexBuffer) ? static_cast<IndexBuffer*>(buffer)->name() : "<foreign>";
    trace::Line(nullptr, "SetIndices").Arg(name).Arg(names::Uint(base)).Result(hr);
  }
  return hr;
}

HRESULT Device::DoSetIndices(IDirect3DIndexBuffer8* buffer, UINT base) {
  // This is the only check, and it precedes both assignments, so a refused buffer leaves the old
  // buffer and the old base in place.
  if (buffer && !Owns(buffer, Kind::kIndexBuffer)) return D3DERR_INVALIDCALL;
  IndexBuffer* b = static_cast<IndexBuffer*>(buffer);
  if (b) b->Bind();
  if (state_.indices) state_.indices->Unbind();
  state_.indices = b;
  // Unlike a stream's stride, the base is kept even when the buffer is null: after
  // SetIndices(null, 100), GetIndices returns null and 100.
  state_.baseVertexIndex = base;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* base) {
  const HRESULT hr = (buffer && base) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) {
    // The added reference belongs to the caller, as in GetTexture.
    if (state_.indices) state_.indices->AddRef();
    *buffer = state_.indices;
    *base = state_.baseVertexIndex;
  }
  if (trace::On())
    trace::Line(nullptr, "GetIndices")
        .Result(hr, hr == D3D_OK ? (state_.indices ? state_.indices->name() : "NULL") + std::string(" ") +
                                       names::Uint(*base)
                                 : "");
  return hr;
}

// Zero gets no exemption here, unlike in CreateVertexBuffer; it stands or falls by what DecodeFvf
// says. A refused handle leaves the current format in force.
HRESULT Device::SetVertexShader(DWORD handle) {
  // Only FVF codes: programmable shaders are not provided.
  const HRESULT hr = DecodeFvf(handle).valid ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) state_.vertexShader = handle;
  if (trace::On()) trace::Line(nullptr, "SetVertexShader").Arg(names::Hex(handle)).Result(hr);
  return hr;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  const HRESULT hr = handle ? D3D_OK : D3DERR_INVALIDCALL;
  if (handle) *handle = state_.vertexShader;
  if (trace::On()) trace::Line(nullptr, "GetVertexShader").Result(hr, handle ? names::Hex(*handle) : "");
  return hr;
}

// Checks the stages in order and stops at the first whose colour operation is D3DTOP_DISABLE, so
// later stages may hold anything. If stage 0 is supported, stage 1 is disabled and stage 2 holds
// an unsupported operation, the answer is still one pass.
HRESULT Device::ValidateDevice(DWORD* passes) {
  HRESULT hr = passes ? D3D_OK : D3DERR_INVALIDCALL;
  for (DWORD s = 0; s < kStages && hr == D3D_OK; ++s) {
    const DWORD* ts = state_.stageStates[s];
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    // Colour is tested before alpha, so a stage with both unsupported reports the colour error.
    // The loop condition then ends the walk, and passes is left unwritten.
    if (!IsSupportedOp(ts[D3DTSS_COLOROP])) hr = D3DERR_UNSUPPORTEDCOLOROPERATION;
    else if (!IsSupportedOp(ts[D3DTSS_ALPHAOP])) hr = D3DERR_UNSUPPORTEDALPHAOPERATION;
  }
  if (hr == D3D_OK) *passes = 1;
  if (trace::On()) trace::Line(nullptr, "ValidateDevice").Result(hr, hr == D3D_OK ? "1" : "");
  return hr;
}

}  // namespace vokd3d8

// Everything the pipeline reads: render and texture-stage states,
// transforms, lights, material, viewport and the bound resources.
#ifndef VOK_D3D8_DEVICE_STATE_H
#define VOK_D3D8_DEVICE_STATE_H

#include <d3d8.h>

#include <map>

namespace vokd3d8 {

class Texture;
class VertexBuffer;
class IndexBuffer;

constexpr DWORD kMaxRenderState = 256;
constexpr DWORD kStages = 8;
constexpr DWORD kMaxStageState = 32;
constexpr DWORD kWorldMatrices = 256;
constexpr DWORD kStreams = 16;

struct LightSlot {
  D3DLIGHT8 light;
  bool enabled;
};

struct StreamSlot {
  VertexBuffer* buffer;
  UINT stride;
};

struct DeviceState {
  DWORD renderStates[kMaxRenderState];
  DWORD stageStates[kStages][kMaxStageState];
  D3DMATRIX world[kWorldMatrices];
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DMATRIX textureTransforms[kStages];
  D3DVIEWPORT8 viewport;
  D3DMATERIAL8 material;
  std::map<DWORD, LightSlot> lights;
  Texture* textures[kStages];
  StreamSlot streams[kStreams];
  IndexBuffer* indices;
  UINT baseVertexIndex;
  DWORD vertexShader;  // an FVF code
};

bool IsKnownRenderState(DWORD state);
bool IsKnownStageState(DWORD type);

// A matrix slot for a transform type, or null for an unknown type.
D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE type);

// Fills every value with the platform's default for a device whose back
// buffer is width x height. Bound resources are left to the caller.
void SetDefaultStates(DeviceState& state, bool autoDepthStencil, UINT width, UINT height);

// The light the platform makes when LightEnable names an undefined index.
D3DLIGHT8 DefaultLight();

D3DMATRIX IdentityMatrix();

inline float DwordToFloat(DWORD value) {
  float f;
  static_assert(sizeof f == sizeof value);
  __builtin_memcpy(&f, &value, sizeof f);
  return f;
}

inline DWORD FloatToDword(float f) {
  DWORD value;
  __builtin_memcpy(&value, &f, sizeof f);
  return value;
}

}  // namespace vokd3d8

#endif  // VOK_D3D8_DEVICE_STATE_H

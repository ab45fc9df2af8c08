// Fixed-function vertex processing: world, view and projection transforms
// and per-vertex lighting in camera space.
#ifndef VOK_D3D8_VERTEX_PROCESSING_H
#define VOK_D3D8_VERTEX_PROCESSING_H

#include <vector>

#include "device_state.h"
#include "fvf.h"
#include "pipeline.h"

namespace vokd3d8 {

struct DirectionalLight {
  float toLight[3];  // unit vector from the vertex towards the light, camera space
  float ambient[3], diffuse[3], specular[3];
};

// What one draw needs, derived once from the device state.
struct VertexSetup {
  FvfLayout layout;
  float wvp[4][4];
  float worldView[4][4];
  float normalMatrix[3][3];  // inverse transpose of the world-view 3x3
  bool lighting, normalize, specularEnable, localViewer;
  int diffuseSource, ambientSource, specularSource, emissiveSource;  // D3DMCS_*, resolved per FVF
  float globalAmbient[3];
  D3DMATERIAL8 material;
  std::vector<DirectionalLight> lights;
  int texCoordSet;  // the set stage 0 reads, or -1
  float guardBand;  // |x|, |y| <= guardBand * w before clipping
  int lanes;  // vertices transformed at a time: 8 (AVX2) or 1; every width gives the same bits
};

// The widest vertex loop this build and machine run: 8 or 1.
int WidestVertexLanes();

// Builds the setup for drawing with the given layout. Point and spot lights
// are kept by the device but not drawn: only directional lights light.
void PrepareVertexSetup(const DeviceState& state, const FvfLayout& layout, float guardBand, VertexSetup& setup);

// Transforms and lights count vertices starting at data (stride bytes apart).
void ProcessVertices(const VertexSetup& setup, const uint8_t* data, UINT stride, UINT count, ClipVertex* out);

}  // namespace vokd3d8

#endif  // VOK_D3D8_VERTEX_PROCESSING_H

// Textures: the texels of a texture the D3DX stand-in created, as RGBA, and
// the PNG files they are embedded as.
#ifndef VOK2GLTF_TEXTURE_IMAGE_H
#define VOK2GLTF_TEXTURE_IMAGE_H

#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "character_scene.h"

namespace vok2gltf {

// Reads the top level of a texture in one of the formats the in-memory
// device takes (32-bit and 16-bit RGB); false for any other format.
bool ReadTextureImage(IDirect3DTexture8* texture, TextureImage* out);

// Encodes RGBA rows as an 8-bit PNG (RGB when no texel is transparent).
bool EncodePng(const TextureImage& image, std::vector<uint8_t>* out);

}  // namespace vok2gltf

#endif  // VOK2GLTF_TEXTURE_IMAGE_H

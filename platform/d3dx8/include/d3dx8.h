// d3dx8.h - the D3DX 8 utility library, as this project provides it:
// math (d3dx8math.h), meshes and the .x loader (d3dx8mesh.h), and textures
// from image files (d3dx8tex.h). It works on any IDirect3DDevice8 through
// the public interfaces only.
#ifndef VOK_PLATFORM_D3DX8_H
#define VOK_PLATFORM_D3DX8_H

#include <d3d8.h>

#include "d3dx8math.h"
#include "d3dx8mesh.h"
#include "d3dx8tex.h"

#endif  // VOK_PLATFORM_D3DX8_H

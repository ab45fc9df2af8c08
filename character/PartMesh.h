// PartMesh.h - the viewer's entry per part of a character.
#ifndef VOK_CHARACTER_PARTMESH_H
#define VOK_CHARACTER_PARTMESH_H

#include <d3d8.h>
#include <d3dx8.h>

// One part's mesh in the vertex format 0x112, its materials prepared for
// tinting (ambient set to diffuse), and one texture per material. An entry
// whose mesh is null holds nothing; its other fields are then not read.
struct PartMesh {
  ID3DXMesh* mesh;
  IDirect3DTexture8** textures;  // materialCount entries, each may be null
  D3DMATERIAL8* materials;       // materialCount entries
  DWORD materialCount;
};

#endif  // VOK_CHARACTER_PARTMESH_H

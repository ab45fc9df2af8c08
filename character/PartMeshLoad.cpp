// One part: its .x mesh in the format 0x112, its materials prepared for
// tinting and one texture per material from the mesh file's folder.
#include <cstring>
#include <new>

#include "../app/SampleApp.h"

namespace {

constexpr DWORD kPartFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr size_t kPathBufferSize = 1024;

// The folder of a part file: everything up to and including its last 0x5C
// byte, searched byte by byte (a code-page-932 character whose second byte
// is 0x5C counts too). Empty when the path has no such byte.
void DirectoryPrefix(const char* path, char (&prefix)[kPathBufferSize]) {
  std::memset(prefix, 0, sizeof prefix);
  const size_t length = strnlen(path, sizeof prefix - 1);
  std::memcpy(prefix, path, length);
  for (size_t i = length; i > 0; --i) {
    if (prefix[i - 1] == '\\') {
      prefix[i] = '\0';
      return;
    }
  }
  prefix[0] = '\0';
}

// prefix + name into a zero-filled buffer; false when it does not fit.
bool JoinPath(const char* prefix, const char* name, char (&out)[kPathBufferSize]) {
  std::memset(out, 0, sizeof out);
  const size_t a = std::strlen(prefix);
  const size_t b = std::strlen(name);
  if (a + b >= sizeof out) return false;
  std::memcpy(out, prefix, a);
  std::memcpy(out + a, name, b);
  return true;
}

}  // namespace

bool CSampleApp::LoadPartMesh(const char* path, PartMesh* entry) {
  char prefix[kPathBufferSize];
  DirectoryPrefix(path, prefix);

  ID3DXBuffer* materialBuffer = nullptr;
  DWORD count = 0;
  // The loader takes a writable name, as on the platform.
  char name[kPathBufferSize];
  std::memset(name, 0, sizeof name);
  std::memcpy(name, path, strnlen(path, sizeof name - 1));
  if (FAILED(D3DXLoadMeshFromX(name, D3DXMESH_MANAGED, device, nullptr, &materialBuffer, &count, &entry->mesh))) {
    entry->mesh = nullptr;
    return false;
  }

  entry->materialCount = count;
  entry->textures = new (std::nothrow) IDirect3DTexture8*[count];
  entry->materials = new (std::nothrow) D3DMATERIAL8[count];
  if (!entry->textures || !entry->materials) {
    // Out of memory: the part holds nothing rather than a half-filled entry.
    delete[] entry->textures;
    delete[] entry->materials;
    if (materialBuffer) materialBuffer->Release();
    entry->mesh->Release();
    entry->mesh = nullptr;
    return false;
  }

  const D3DXMATERIAL* loaded =
      materialBuffer ? static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;
  for (DWORD i = 0; i < count; ++i) {
    entry->textures[i] = nullptr;
    if (!loaded) {
      std::memset(&entry->materials[i], 0, sizeof entry->materials[i]);
      continue;
    }
    entry->materials[i] = loaded[i].MatD3D;
    entry->materials[i].Ambient = entry->materials[i].Diffuse;
    if (loaded[i].pTextureFilename) {
      char texturePath[kPathBufferSize];
      // A path that does not fit the buffer leaves the texture null.
      if (JoinPath(prefix, loaded[i].pTextureFilename, texturePath))
        D3DXCreateTextureFromFileA(device, texturePath, &entry->textures[i]);
    }
  }
  if (materialBuffer) materialBuffer->Release();

  if (entry->mesh->GetFVF() != kPartFvf) {
    ID3DXMesh* clone = nullptr;
    entry->mesh->CloneMeshFVF(entry->mesh->GetOptions(), kPartFvf, device, &clone);
    entry->mesh->Release();
    entry->mesh = clone;
    if (clone) {
      D3DXComputeNormals(clone, nullptr);
    } else {
      // No mesh after all: give the arrays back now, the entry holds nothing.
      for (DWORD i = 0; i < count; ++i)
        if (entry->textures[i]) entry->textures[i]->Release();
      delete[] entry->textures;
      delete[] entry->materials;
      entry->textures = nullptr;
      entry->materials = nullptr;
    }
  }
  return true;
}

void CSampleApp::ReleasePartMesh(PartMesh* entry) {
  if (!entry->mesh) return;
  for (DWORD i = 0; i < entry->materialCount; ++i) {
    if (entry->textures[i]) {
      entry->textures[i]->Release();
      entry->textures[i] = nullptr;
    }
  }
  delete[] entry->textures;
  delete[] entry->materials;
  entry->textures = nullptr;
  entry->materials = nullptr;
  entry->mesh->Release();
  entry->mesh = nullptr;
}

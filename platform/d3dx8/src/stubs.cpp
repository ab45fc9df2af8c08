// Placeholders until the mesh and texture loaders are in place.
#include <d3dx8.h>

extern "C" {
HRESULT WINAPI D3DXLoadMeshFromX(LPSTR, DWORD, LPDIRECT3DDEVICE8, LPD3DXBUFFER*, LPD3DXBUFFER*, DWORD*,
                                 LPD3DXMESH* mesh) {
  if (mesh) *mesh = nullptr;
  return E_NOTIMPL;
}
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH, const DWORD*) { return E_NOTIMPL; }
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8, LPCSTR, LPDIRECT3DTEXTURE8* texture) {
  if (texture) *texture = nullptr;
  return E_NOTIMPL;
}
}

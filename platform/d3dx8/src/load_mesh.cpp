// D3DXLoadMeshFromX: reads the file, merges its meshes and puts the result
// on the device as one ID3DXMesh with its material buffer.
#include <vok_log.h>

#include <cstring>

#include "file_name.h"
#include "mesh.h"
#include "system.h"
#include "x_errors.h"
#include "xfile.h"

namespace vok::d3dx {
namespace {

// Builds one buffer holding the array of D3DXMATERIAL entries followed by the texture names they
// point to. The name pointers lead into the buffer itself, so they are valid only while the caller
// keeps it.
HRESULT MakeMaterialBuffer(const std::vector<XMaterial>& materials, ID3DXBuffer** out) {
  size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
  // Each name takes its length plus a terminator: "a.bmp" adds 6 bytes. The fill loop below must
  // advance by the same amounts, or it would run past the buffer.
  for (const XMaterial& m : materials)
    if (m.hasTexture) bytes += m.texture.size() + 1;
  // The size is passed on as a 32-bit DWORD; a larger total would be cut by the cast and the
  // buffer come out too small.
  if (bytes > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  ID3DXBuffer* buffer = nullptr;
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), &buffer);
  if (FAILED(hr)) return hr;
  auto* base = static_cast<BYTE*>(buffer->GetBufferPointer());
  auto* entries = reinterpret_cast<D3DXMATERIAL*>(base);
  char* strings = reinterpret_cast<char*>(base + materials.size() * sizeof(D3DXMATERIAL));
  for (size_t i = 0; i < materials.size(); ++i) {
    entries[i].MatD3D = materials[i].material;
    // A material without a texture keeps a null name, which differs from one with an empty name.
    entries[i].pTextureFilename = nullptr;
    if (materials[i].hasTexture) {
      std::memcpy(strings, materials[i].texture.data(), materials[i].texture.size());
      strings[materials[i].texture.size()] = '\0';
      entries[i].pTextureFilename = strings;
      strings += materials[i].texture.size() + 1;
    }
  }
  *out = buffer;
  return S_OK;
}

}  // namespace

// Copies the parsed arrays into a new mesh, stream by stream. `*meshOut` stays null until
// everything has succeeded, and each failure after creation releases the mesh. `materialsOut` and
// `numMaterials` may be null.
HRESULT CreateMeshFromData(const XMeshData& data, DWORD options, IDirect3DDevice8* device, ID3DXMesh** meshOut,
                           ID3DXBuffer** materialsOut, DWORD* numMaterials) {
  *meshOut = nullptr;
  const size_t faces = data.attributes.size();
  if (faces == 0 || data.vertexCount == 0) return E_FAIL;
  // Three indices per face must still be countable in 32 bits, and both counts are cast to DWORD
  // below.
  if (faces > 0xFFFFFFFFu / 3 || data.vertexCount > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  // 16-bit indices unless the mesh has more vertices than they can reach.
  if (data.vertexCount > 0xFFFF) options |= D3DXMESH_32BIT;
  Mesh* mesh = nullptr;
  HRESULT hr = Mesh::Create(static_cast<DWORD>(faces), static_cast<DWORD>(data.vertexCount), options, data.fvf,
                            device, &mesh);
  if (FAILED(hr)) return hr;

  const FvfLayout& l = mesh->Layout();
  BYTE* v = nullptr;
  if (FAILED(hr = mesh->LockVertexBuffer(0, &v))) {
    mesh->Release();
    return hr;
  }
  // The layout and sources in locals: stores through the byte pointer could
  // otherwise alias them, and they would be read again for every vertex.
  const size_t stride = l.stride, vertices = data.vertexCount;
  const float* positions = data.positions.data();
  // The position fills the first 12 bytes of a vertex. With a stride of 32, vertex 2 is written at
  // byte 64 from the floats starting at 6.
  for (size_t i = 0; i < vertices; ++i) std::memcpy(v + i * stride, positions + 3 * i, 12);
  // An element absent from the format has size 0 and is skipped, so its source array is not
  // touched.
  if (l.normalSize) {
    BYTE* out = v + l.normal;
    const float* normals = data.normals.data();
    for (size_t i = 0; i < vertices; ++i) std::memcpy(out + i * stride, normals + 3 * i, 12);
  }
  if (l.diffuseSize) {
    BYTE* out = v + l.diffuse;
    const uint32_t* colors = data.colors.data();
    for (size_t i = 0; i < vertices; ++i) std::memcpy(out + i * stride, colors + i, 4);
  }
  // Only the first texture coordinate set is filled, with two floats per vertex.
  if (l.texCount) {
    BYTE* out = v + l.tex[0];
    const float* uvs = data.uvs.data();
    for (size_t i = 0; i < vertices; ++i) std::memcpy(out + i * stride, uvs + 2 * i, 8);
  }
  mesh->UnlockVertexBuffer();

  BYTE* ix = nullptr;
  if (FAILED(hr = mesh->LockIndexBuffer(0, &ix))) {
    mesh->Release();
    return hr;
  }
  // The parsed indices are 32-bit, so they can be copied whole only into a 32-bit buffer.
  // Otherwise each is narrowed, which loses nothing for indices below the vertex count, as that is
  // at most 65535 here.
  if (mesh->Uses32BitIndices()) {
    std::memcpy(ix, data.indices.data(), 4 * data.indices.size());
  } else {
    const uint32_t* indices = data.indices.data();
    const size_t count = data.indices.size();
    for (size_t i = 0; i < count; ++i) {
      const WORD w = static_cast<WORD>(indices[i]);
      std::memcpy(ix + 2 * i, &w, 2);
    }
  }
  mesh->UnlockIndexBuffer();

  DWORD* attributes = nullptr;
  mesh->LockAttributeBuffer(0, &attributes);
  std::memcpy(attributes, data.attributes.data(), 4 * faces);
  mesh->UnlockAttributeBuffer();

  // The materials come last, so that a failure here has just the mesh to release.
  if (materialsOut) {
    *materialsOut = nullptr;
    if (FAILED(hr = MakeMaterialBuffer(data.materials, materialsOut))) {
      mesh->Release();
      return hr;
    }
  }
  if (numMaterials) *numMaterials = static_cast<DWORD>(data.materials.size());
  *meshOut = mesh;
  return S_OK;
}

}  // namespace vok::d3dx

namespace vok::d3dx {
namespace {
// Declared ahead because the entry point below calls them; the definitions follow in the same
// unnamed namespace.
HRESULT LoadMesh(LPSTR filename, DWORD options, LPDIRECT3DDEVICE8 device, LPD3DXBUFFER* materials,
                 DWORD* numMaterials, LPD3DXMESH* mesh);
void ResetLoadError();
}  // namespace
}  // namespace vok::d3dx

// Loads the mesh first and derives the adjacency from it afterwards. The caller gets either all
// the objects it asked for or none of them.
extern "C" HRESULT WINAPI D3DXLoadMeshFromX(LPSTR filename, DWORD options, LPDIRECT3DDEVICE8 device,
                                            LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                            LPD3DXMESH* mesh) {
  using namespace vok::d3dx;
  // Cleared before the arguments are checked, so the caller sees null pointers even after
  // D3DERR_INVALIDCALL. Adjacency and materials are optional; the mesh is not.
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (mesh) *mesh = nullptr;
  if (!filename || !device || !mesh) return D3DERR_INVALIDCALL;
  // The strings and vectors used while loading can throw, and no exception may cross this C
  // interface. Whatever is caught is reported as E_OUTOFMEMORY.
  try {
    KeepFreedHeap();
    // Without this, a load that fails before parsing, say on a missing file, would leave the
    // details of an earlier one in LastLoadError.
    ResetLoadError();
    HRESULT hr = LoadMesh(filename, options, device, materials, numMaterials, mesh);
    if (SUCCEEDED(hr) && adjacency) {
      // Three entries per face: the faces across its edges.
      const DWORD faces = (*mesh)->GetNumFaces();
      // Three DWORDs per face: 100 faces take 1200 bytes.
      hr = D3DXCreateBuffer(3 * 4 * faces, adjacency);
      if (SUCCEEDED(hr))
        hr = (*mesh)->GenerateAdjacency(0.0f, static_cast<DWORD*>((*adjacency)->GetBufferPointer()));
      // The mesh and materials are complete by now, but the call as a whole fails, so they are
      // released and their pointers cleared again.
      if (FAILED(hr)) {
        if (*adjacency) (*adjacency)->Release();
        *adjacency = nullptr;
        if (materials && *materials) (*materials)->Release();
        if (materials) *materials = nullptr;
        (*mesh)->Release();
        *mesh = nullptr;
      }
    }
    if (FAILED(hr))
      VokLog("d3dx", "mesh \"%s\": failed: %s (0x%08x)", filename, DescribeStatus(hr), static_cast<unsigned>(hr));
    return hr;
  } catch (...) {
    VokLog("d3dx", "mesh \"%s\": failed: out of memory", filename);
    return E_OUTOFMEMORY;
  }
}

namespace vok::d3dx {
namespace {

// One record per thread, so meshes loading at the same time on different threads don't overwrite
// each other's details.
thread_local XLoadError lastError;

void ResetLoadError() { lastError = XLoadError(); }

// Runs the steps in order: read the file, parse it, build the mesh. A failure ends it with that
// step's status, and the parser fills in `lastError` for this thread.
HRESULT LoadMesh(LPSTR filename, DWORD options, LPDIRECT3DDEVICE8 device, LPD3DXBUFFER* materials,
                 DWORD* numMaterials, LPD3DXMESH* mesh) {
  FileBytes file;
  HRESULT hr = ReadWindowsFile(filename, DXFILEERR_FILENOTFOUND, &file);
  if (FAILED(hr)) VokLog("d3dx", "mesh \"%s\": the file cannot be read (the file channel says why)", filename);
  if (FAILED(hr)) return hr;
  XMeshData data;
  hr = ParseXFile(file.data(), file.size(), &data, nullptr, ThreadedInflateFrom(), &lastError);
  // Released before the mesh is built, so the file's bytes and the mesh's buffers are not held in
  // memory together.
  file.Reset();  // the bytes are no longer needed
  // The description is a string made just for the log, so it is skipped when the channel is off.
  if (FAILED(hr) && VokLog_Enabled("d3dx")) {
    const std::string where = DescribeLoadError(lastError);
    VokLog("d3dx", "mesh \"%s\": the file does not parse: %s%s%s (0x%08x)", filename, where.c_str(),
           where.empty() ? "" : ": ", DescribeStatus(hr), static_cast<unsigned>(hr));
  }
  if (FAILED(hr)) return hr;
  hr = CreateMeshFromData(data, options, device, mesh, materials, numMaterials);
  if (SUCCEEDED(hr))
    VokLog("d3dx", "mesh \"%s\": loaded: %zu vertices, %zu faces, FVF 0x%03lx, %zu materials%s", filename,
           data.vertexCount, data.indices.size() / 3, static_cast<unsigned long>(data.fvf), data.materials.size(),
           data.materials[0].isDefault ? " (none in the file: the default, alpha 0)" : "");
  return hr;
}

}  // namespace

// Must be called on the thread that did the load. The reference stays bound to that thread's
// record, which its next load resets, so copy it to keep it longer.
const XLoadError& LastLoadError() { return lastError; }

}  // namespace vok::d3dx

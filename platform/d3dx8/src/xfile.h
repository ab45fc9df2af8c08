// The .x file reader's own interface: from the bytes of a file to the merged
// mesh data D3DXLoadMeshFromX puts on a device. Not part of the platform's API.
#ifndef VOK_D3DX8_XFILE_H
#define VOK_D3DX8_XFILE_H

#include <d3dx8mesh.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "raw_vector.h"

namespace vok::d3dx {

enum class XEncoding { Text, Binary, CompressedText, CompressedBinary };

struct XHeader {
  XEncoding encoding = XEncoding::Text;
  bool doubles = false;  // float size 0064
};

// Reads the 16-byte header; the platform's file errors on a bad one.
HRESULT ReadXHeader(const uint8_t* data, size_t size, XHeader* header);
const char* EncodingName(XEncoding e);

struct XMaterial {
  D3DMATERIAL8 material{};
  bool hasTexture = false;
  std::string texture;
  bool isDefault = false;  // stands in for a mesh that has no material list
};

// All meshes of a file merged: separate streams of equal vertex count (the
// absent ones empty), three indices and one attribute per triangle.
struct XMeshData {
  DWORD fvf = D3DFVF_XYZ;
  size_t vertexCount = 0;
  RawVector<float> positions;  // 3 per vertex
  RawVector<float> normals;    // 3 per vertex when fvf has NORMAL
  RawVector<uint32_t> colors;  // 1 per vertex when fvf has DIFFUSE
  RawVector<float> uvs;        // 2 per vertex when fvf has TEX1
  RawVector<uint32_t> indices;
  RawVector<uint32_t> attributes;
  std::vector<XMaterial> materials;
};

// Why and where a file did not load, for tools and logs.
struct XLoadError {
  std::string reason;  // a sentence; empty when the status says it all
  bool placed = false;  // the place below is known
  bool text = false;    // the place is a line and column of the text
  uint32_t line = 0, column = 0;  // 1-based, the header's line counting
  size_t offset = 0;    // else: byte of the body after the header (inflated when compressed)
};

// "LINE:COLUMN: reason" for text, "byte N: reason" for binary, or the
// reason alone; empty when nothing is known.
std::string DescribeLoadError(const XLoadError& error);

// What the last D3DXLoadMeshFromX on this thread found wrong with its file
// (cleared by every call).
const XLoadError& LastLoadError();

// Compressed payloads that inflate to at least this many bytes are inflated
// block-parallel by workers and the reader's thread while the reader
// follows, when the thread may use more than one core (ThreadedInflateFrom);
// smaller ones (but for compressed text, see below), and all of them on one
// core, are inflated by the reader's thread as it reads (for a few
// megabytes, starting threads costs more than they save).
constexpr size_t kThreadedInflateFrom = size_t(8) << 20;
size_t ThreadedInflateFrom();
// Below that, where threads may be used, compressed text of at least this
// many bytes is inflated in order by the process's inflating thread (started
// once) while the reader parses what is already there.
constexpr size_t kInflateAheadFrom = size_t(128) << 10;
// The threads that inflate a large payload at most, the reader's included;
// the workers besides the reader's thread (the usable cores less one, at
// least one).
constexpr unsigned kMaxInflateThreads = 8;
unsigned InflateWorkers();

// Parses a whole file (header included). On success `out` holds at least one
// triangle and one material, triangles sorted by attribute; on failure
// `error` (when given) says why and where.
HRESULT ParseXFile(const uint8_t* data, size_t size, XMeshData* out, XHeader* header = nullptr,
                   size_t threadedInflateFrom = ThreadedInflateFrom(), XLoadError* error = nullptr);

// Inflates the MSZIP payload that follows the 16-byte header of a tzip/bzip file.
HRESULT InflateMszip(const uint8_t* payload, size_t size, std::vector<uint8_t>* out);

// Puts merged mesh data on a device as an ID3DXMesh and its material buffer.
HRESULT CreateMeshFromData(const XMeshData& data, DWORD options, IDirect3DDevice8* device, ID3DXMesh** mesh,
                           ID3DXBuffer** materials, DWORD* numMaterials);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_XFILE_H

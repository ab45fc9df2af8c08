// XFileWriter.h - writes a part mesh as a DirectX .x file in the three
// encodings the mesh loader reads: text, binary tokens, and text compressed
// with MSZIP.
#ifndef ASSETGEN_X_FILE_WRITER_H
#define ASSETGEN_X_FILE_WRITER_H

#include <string>

#include "PartMesh.h"

namespace assetgen {

struct XOptions {
  bool normals = true;  // write a MeshNormals child
  std::string meshName;
};

// The whole file, header included.
std::string TextXFile(const Mesh& mesh, const XOptions& options);
std::string BinaryXFile(const Mesh& mesh, const XOptions& options);
std::string CompressedTextXFile(const Mesh& mesh, const XOptions& options);

}  // namespace assetgen

#endif  // ASSETGEN_X_FILE_WRITER_H

// Writing the document as .gltf (JSON with the buffer embedded as a data
// URI) or .glb (binary container), through a temporary file in the output's
// folder that replaces the output only once it is complete.
#ifndef VOK2GLTF_GLTF_FILE_H
#define VOK2GLTF_GLTF_FILE_H

#include <string>

#include "gltf_document.h"

namespace vok2gltf {

class OutputFile {
 public:
  // Creates the temporary file next to `path`; false with the reason when
  // the output cannot be written there.
  bool Open(const std::string& path, std::string* error);
  // Writes the document and renames it over the output.
  bool Commit(Document* doc, bool binary, std::string* error);
  // Removes the temporary file unless it was committed.
  ~OutputFile();

 private:
  std::string path_, temporary_;
  int fd_ = -1;
};

// The file's bytes: a .glb container or the JSON text of a .gltf.
std::string GlbBytes(const Document& doc);
std::string GltfText(const Document& doc);

}  // namespace vok2gltf

#endif  // VOK2GLTF_GLTF_FILE_H

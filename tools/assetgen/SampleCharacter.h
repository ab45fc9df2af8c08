// SampleCharacter.h - every file of the sample character folder: the
// character file VokSmpl.vok, its part meshes and their textures.
#ifndef ASSETGEN_SAMPLE_CHARACTER_H
#define ASSETGEN_SAMPLE_CHARACTER_H

#include <string>
#include <vector>

#include "Motions.h"
#include "PartMesh.h"
#include "Skeleton.h"

namespace assetgen {

struct OutputFile {
  std::string path;  // relative to the folder, with '/' between folders
  std::string bytes;
};

// The geometry of one part, around its pivot.
Mesh PartGeometry(PartId part);

// The character file's text for these motions.
std::string CharacterFileText(const std::vector<Motion>& motions);

// All files, in a fixed order.
std::vector<OutputFile> SampleFiles();

}  // namespace assetgen

#endif  // ASSETGEN_SAMPLE_CHARACTER_H

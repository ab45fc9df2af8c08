// vok2gltf: writes a character with its motions as glTF 2.0.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "character_scene.h"
#include "gltf_document.h"
#include "gltf_file.h"
#include "vok_version.h"

namespace {

// Runs the command line tool from arguments to exit code. main only wraps Run, which parses the
// options, reserves the output through OutputFile, loads the character, turns motion names into
// indices with FindMotion, builds the document and commits it. The output is opened before the
// load so that a bad path fails early, and a later error return or exception drops the temporary
// file through OutputFile's destructor. The summary goes to stdout, errors and warnings to stderr.
const char kHelp[] =
    "usage: vok2gltf [options] CHARACTER.vok OUT.gltf|OUT.glb\n"
    "Writes a character, as the viewer shows it, to glTF 2.0: one mesh per part,\n"
    "its materials and textures (embedded as PNG), and every motion as an\n"
    "animation stepped every 30 ms. The output's extension picks the file kind.\n"
    "\n"
    "  --motion NAME        export only this motion (a name, or its number)\n"
    "  --pose NAME:FRAME    write frame FRAME (from 0) of motion NAME as the still\n"
    "                       pose, without animations\n"
    "  --no-color-keys      leave colour keys out of the animations (readers that\n"
    "                       refuse KHR_animation_pointer channels, such as f3d 1.3,\n"
    "                       then play the motions); materials keep the colours\n"
    "                       of the still pose (the walk's first frame)\n"
    "  --json               print a summary of what was written as JSON\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n"
    "\n"
    "OUT's folder is made when missing.\n"
    "\n"
    "Exit: 0 written, 1 the character or a part does not load (nothing is left\n"
    "behind), 2 usage or an output that cannot be written (before any work).\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vok2gltf: %s\nTry 'vok2gltf --help' for more information.\n", message.c_str());
  return 2;
}

// Only s is lowered, so tail must be given in lower case: "OUT.GLB" matches ".glb".
bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// A motion by its name, or by its number when no motion has that name.
int FindMotion(const vok2gltf::Character& character, const std::string& name) {
  // Names are tried first and the first match wins, so a motion named "2" hides the number 2.
  for (size_t m = 0; m < character.motions.size(); ++m)
    if (character.motions[m].name == name) return static_cast<int>(m);
  // At most five digits reach stoi, so it cannot overflow; "007" means index 7, and a number past
  // the last motion falls through to -1.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 6) {
    const int index = std::stoi(name);
    if (index < static_cast<int>(character.motions.size())) return index;
  }
  return -1;
}

vok2gltf::Json Summary(const vok2gltf::Character& character, const vok2gltf::Document& doc, const std::string& output) {
  using vok2gltf::Json;
  Json parts = Json::array();
  for (const auto& part : character.parts) {
    Json entry = {{"file", part.file}, {"triangles", part.TriangleCount()}, {"vertices", part.vertexCount}};
    parts.push_back(entry);
  }
  Json animations = Json::array();
  // doc is const, so indexing cannot add a missing key and its presence is tested first.
  if (doc.json.contains("animations")) {
    for (const auto& a : doc.json["animations"]) {
      // The first sampler's input accessor holds the key times, so its count stands for the
      // frames.
      const int input = a["samplers"][0]["input"];
      animations.push_back({{"name", a["name"]}, {"frames", doc.json["accessors"][input]["count"]}});
    }
  }
  return {{"output", output},
          {"parts", parts},
          {"textures", character.textures.size()},
          {"materials", doc.json.contains("materials") ? doc.json["materials"].size() : 0},
          {"animations", animations}};
}

// Returns 2 for bad arguments or an output that cannot be opened, and 1 for a failure after that.
// Options and files may be mixed in any order, and a repeated --motion or --pose overrides the
// earlier one.
int Run(int argc, char** argv) {
  std::string motionName, poseName, input, output;
  // -1 means that no --pose was given; a parsed frame consists of digits only and so is never
  // negative.
  int poseFrame = -1;
  bool json = false, hasMotion = false, colorKeys = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("vok2gltf %s\n", VOK_VERSION);
      return 0;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--no-color-keys") {
      colorKeys = false;
    } else if (arg == "--motion" || arg == "--pose") {
      if (i + 1 >= argc) return UsageError(arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--motion") {
        motionName = value;
        hasMotion = true;
      } else {
        // The last colon splits the value, so a motion name may contain colons: "a:b:12" is frame
        // 12 of "a:b". Five digits at most keep stoi in range.
        const size_t colon = value.rfind(':');
        const std::string frame = colon == std::string::npos ? "" : value.substr(colon + 1);
        if (colon == std::string::npos || frame.empty() || frame.size() > 5 ||
            frame.find_first_not_of("0123456789") != std::string::npos)
          return UsageError("--pose takes NAME:FRAME, not '" + value + "'");
        poseName = value.substr(0, colon);
        poseFrame = std::stoi(frame);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not come here; it counts as a file name.
      return UsageError("unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2)
    return UsageError(files.size() < 2 ? "a character file and an output file are needed" : "too many files");
  if (hasMotion && poseFrame >= 0) return UsageError("--motion and --pose do not go together");
  input = files[0];
  output = files[1];
  const bool binary = EndsWith(output, ".glb");
  if (!binary && !EndsWith(output, ".gltf")) return UsageError("the output must end in .gltf or .glb: " + output);

  // The output is checked before any work; it replaces OUT only when whole.
  // Its folder is made as the launcher makes those of its outputs.
  std::error_code made;
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  // A failure is not reported from here: Open then cannot create its temporary file and gives the
  // reason. A bare file name has an empty parent and needs no folder.
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  vok2gltf::OutputFile file;
  std::string error;
  if (!file.Open(output, &error)) {
    std::fprintf(stderr, "vok2gltf: %s\n", error.c_str());
    return 2;
  }
  vok2gltf::Character character;
  if (!vok2gltf::LoadCharacter(input, &character, &error)) {
    std::fprintf(stderr, "vok2gltf: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& warning : character.warnings)
    std::fprintf(stderr, "vok2gltf: warning: %s\n", warning.c_str());
  vok2gltf::ExportOptions options;
  options.generator = std::string("vok2gltf ") + VOK_VERSION;
  options.colorKeys = colorKeys;
  if (hasMotion) {
    options.motion = FindMotion(character, motionName);
    // A miss has to stop here, since MakePlan reads a negative motion as a request for all of
    // them.
    if (options.motion < 0) {
      std::fprintf(stderr, "vok2gltf: %s: no motion named '%s'\n", input.c_str(), motionName.c_str());
      return 1;
    }
  }
  if (poseFrame >= 0) {
    options.still = true;
    options.stillMotion = FindMotion(character, poseName);
    // The frame is not checked against the motion here; BuildDocument compares it with the
    // motion's length.
    options.stillFrame = poseFrame;
    if (options.stillMotion < 0) {
      std::fprintf(stderr, "vok2gltf: %s: no motion named '%s'\n", input.c_str(), poseName.c_str());
      return 1;
    }
  }
  vok2gltf::Document doc;
  if (!vok2gltf::BuildDocument(character, options, &doc, &error)) {
    std::fprintf(stderr, "vok2gltf: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  if (!file.Commit(&doc, binary, &error)) {
    std::fprintf(stderr, "vok2gltf: %s\n", error.c_str());
    return 1;
  }
  // Printed after the commit, so a summary means that the output is in place.
  if (json) std::printf("%s\n", Summary(character, doc, output).dump(2).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a handler the stack need not be unwound, and OutputFile's destructor might not run to
  // remove the temporary file.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Out of memory, or a text that is not UTF-8; the output is not left behind.
    std::fprintf(stderr, "vok2gltf: %s\n", e.what());
    return 1;
  }
}

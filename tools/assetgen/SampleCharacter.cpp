// The sample character: which part is written in which .x encoding with
// which texture format, so that together they exercise the mesh and texture
// loaders, and the character file that names them.
#include "SampleCharacter.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "ImageFiles.h"
#include "Textures.h"
#include "XFileWriter.h"

namespace assetgen {

namespace {

// Builds the whole sample folder in memory as path and byte pairs; nothing here touches the disk.
// SampleFiles first turns the motions into the character text, then walks kRecipes, where each row
// picks a part's geometry through PartGeometry and, through its kind, one of the .x encoders, and
// finally appends the images the materials refer to. The recipe table ties it together: it sets
// the part numbers in the character file, the texture of each mesh and the order of the mesh
// files. The two text kinds use the same encoder and differ only in the normals option.
enum class XKind { kText, kTextWithoutNormals, kBinary, kCompressed };

struct PartRecipe {
  PartId part;
  XKind kind;
  const char* texture;
  const char* note;  // for the character file's comment
};

// Rows must stay in PartId order. PartGeometry looks a row up by part number, and the character
// file numbers its parts by position, so a swapped pair would give a part the wrong texture and
// the keys the wrong mesh. A row without a remark needs an empty string for its note, since the
// first character is read.
const PartRecipe kRecipes[kPartCount] = {
    {kPelvis, XKind::kTextWithoutNormals, "trousers.bmp", "text .x without normals; BMP texture"},
    {kTorso, XKind::kBinary, "shirt.jpg", "binary .x; JPEG texture"},
    {kHead, XKind::kCompressed, "face.png", "compressed .x; two materials, the hair untextured"},
    {kUpperArmL, XKind::kText, "sleeve.png", "PNG texture with alpha"},
    {kLowerArmL, XKind::kText, "skin.png", ""},
    {kUpperArmR, XKind::kText, "sleeve.png", ""},
    {kLowerArmR, XKind::kText, "skin.png", ""},
    {kThighL, XKind::kText, "trousers.bmp", ""},
    {kShinL, XKind::kText, "trousers.bmp", ""},
    {kFootL, XKind::kText, "shoes.dds", "DDS texture"},
    {kThighR, XKind::kText, "trousers.bmp", ""},
    {kShinR, XKind::kText, "trousers.bmp", ""},
    {kFootR, XKind::kText, "shoes.dds", ""},
};

Lathe Profile(std::initializer_list<ProfilePoint> points, Vec3 scale = {1, 1, 1}) {
  Lathe lathe;
  lathe.profile = points;
  lathe.scale = scale;
  return lathe;
}

Material Textured(const char* texture) {
  Material material;
  material.texture = texture;
  return material;
}

// Shortest text that reads back as the same double, after rounding to 1e-4.
std::string Decimal(double value) {
  // For example 12.34567 becomes 123456.7, rounds to 123457 and ends as 12.3457.
  double rounded = std::round(value * 10000) / 10000;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[32];
  // to_chars ignores the locale, so the decimal mark is always a dot, and it writes no terminating
  // zero, which is why the string is built from the end pointer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
  return std::string(buffer, result.ptr);
}

std::string Triple(Vec3 v) { return Decimal(v.x) + " " + Decimal(v.y) + " " + Decimal(v.z); }

}  // namespace

Mesh PartGeometry(PartId part) {
  Mesh mesh;
  // Material 0 is the textured one for each part; the head adds its hair behind it as material 1.
  mesh.materials.push_back(Textured(kRecipes[part].texture));
  switch (part) {
    case kPelvis:
      AddLathe(mesh, Profile({{0, -8}, {8, -7.5}, {11.5, -5}, {12.5, 0}, {12, 5}, {10.5, 9}, {0, 10}}, {1, 1, 0.72}));
      break;
    case kTorso:
      AddLathe(mesh, Profile({{0, -1}, {10.5, 0}, {11.5, 6}, {12.5, 16}, {14, 28}, {15, 36}, {14, 42}, {9, 46},
                              {4.5, 47.5}, {0, 48}},
                             {1, 1, 0.62}));
      break;
    case kHead: {
      Material hair;
      hair.diffuse[0] = 0.20, hair.diffuse[1] = 0.13, hair.diffuse[2] = 0.08;
      hair.power = 8;
      hair.specular[0] = hair.specular[1] = hair.specular[2] = 0.1;
      mesh.materials.push_back(hair);
      // The neck has to go in before the skull: the loop below overwrites every uv the mesh holds
      // at that moment, and would wipe out the face mapping if the ellipsoid were already there.
      Lathe neck = Profile({{0, -1}, {4.2, -0.5}, {4.2, 7}, {0, 8}});
      neck.slices = 12;
      AddLathe(mesh, neck);
      // The neck takes a plain patch of skin from the face texture.
      for (auto& uv : mesh.uvs) uv = {0.02, 0.95};
      // Marks where the skull's faces start, so that the hair test skips the neck.
      const size_t firstHeadFace = mesh.faces.size();
      AddLathe(mesh, Ellipsoid({9.5, 12.5, 10.5}, {0, 16.5, -0.5}, 12, 20, 0));
      for (size_t f = firstHeadFace; f < mesh.faces.size(); ++f) {
        Vec3 c{};
        // Sums a third of each corner, which gives the centre of the triangle.
        for (uint32_t v : mesh.faces[f]) c = c + mesh.positions[v] * (1.0 / 3);
        // A whole triangle becomes hair or stays skin by its centre. The face looks toward -Z, so
        // the three tests take the crown, the back of the head and a band above the forehead. A
        // centre at y 22, z -2 passes the third test and is hair; at y 22, z -5 it fails all three
        // and keeps the face texture.
        if (c.y > 23.5 || (c.z > 1.5 && c.y > 8) || (c.z > -3 && c.y > 21)) mesh.faceMaterials[f] = 1;
      }
      break;
    }
    case kUpperArmL:
    case kUpperArmR:
      // Heights are relative to the shoulder pivot. The arm reaches down to -29 while the elbow
      // joint sits at -27 and the forearm starts 1.5 above it, so the two overlap by 3.5 units and
      // a bent elbow shows no gap.
      AddLathe(mesh, Profile({{0, 4}, {3.5, 3.5}, {4.8, 1}, {4.9, -3}, {4.4, -14}, {3.9, -24}, {3.4, -27}, {2, -28.5},
                              {0, -29}}));
      break;
    case kLowerArmL:
    case kLowerArmR:
      AddLathe(mesh, Profile({{0, 1.5}, {3.3, 1}, {3.5, -3}, {3.0, -14}, {2.5, -21}, {2.8, -23}, {3.1, -26},
                              {2.6, -30}, {1.2, -32}, {0, -32.5}},
                             {1, 1, 0.85}));
      break;
    case kThighL:
    case kThighR:
      // The same overlap as at the elbow: the thigh ends at -41, the knee is at -39 and the shin
      // starts 2 above it.
      AddLathe(mesh, Profile({{0, 4}, {5, 3}, {6.8, -1}, {6.6, -10}, {5.5, -30}, {4.8, -38}, {3, -40.5}, {0, -41}}));
      break;
    case kShinL:
    case kShinR:
      AddLathe(mesh, Profile({{0, 2}, {4.6, 1.5}, {5, -4}, {4.4, -16}, {3.4, -34}, {3.3, -38}, {0, -39.5}}));
      break;
    case kFootL:
    case kFootR:
      AddLathe(mesh, Ellipsoid({4.2, 3.0, 9.5}, {0, -2.3, -4}, 8, 16, 0));
      break;
    case kPartCount:
      throw std::logic_error("no such part");
  }
  return mesh;
}

// Writes the fixed settings, then one part line per recipe, then one block per motion closed by
// "end". A key always has its move; turn, scale and colours are left out when they equal their
// neutral values, which keeps the file short.
std::string CharacterFileText(const std::vector<Motion>& motions) {
  std::string out =
      "# VokSmpl.vok - the viewer's sample character. Made by tools/assetgen; edit\n"
      "# the generator, not this file. The format is described in\n"
      "# docs/character-format.md.\n"
      "vok 1\n"
      "encoding utf-8\n"
      "\n"
      "# Front faces are wound clockwise, so counter-clockwise ones are culled.\n"
      "cull-mode ccw\n"
      "right-handed no\n"
      "extra-flag keep\n"
      "\n"
      "# One .x file per part; the keys below name parts by these numbers.\n";
  for (const PartRecipe& recipe : kRecipes) {
    std::string line = "part \"parts\\" + std::string(Joints()[recipe.part].name) + ".x\"";
    // Lines up the comments, but resize also cuts. The fixed text takes 15 characters, so a joint
    // name may have at most 15 before the closing quote is lost; upperarm_l gives 25 characters
    // and five spaces.
    line.resize(30, ' ');
    out += line + "# " + std::to_string(recipe.part) + (recipe.note[0] ? std::string(": ") + recipe.note : "") + "\n";
  }
  for (size_t m = 0; m < motions.size(); ++m) {
    const Motion& motion = motions[m];
    out += "\n# Motion " + std::to_string(m) + ": " + motion.comment + ".\n";
    out += "motion \"" + motion.name + "\"\n";
    for (size_t f = 0; f < motion.frames.size(); ++f) {
      out += "  frame  # " + std::to_string(f) + "\n";
      for (const PartKey& key : motion.frames[f]) {
        out += "    key " + std::to_string(key.part) + " move " + Triple(key.move);
        if (key.turn.x != 0 || key.turn.y != 0 || key.turn.z != 0) {
          // The casts drop any fraction, which costs nothing as long as the turns are whole
          // degrees, as Solve stores them.
          out += " turn " + std::to_string(static_cast<int>(key.turn.x)) + " " +
                 std::to_string(static_cast<int>(key.turn.y)) + " " + std::to_string(static_cast<int>(key.turn.z));
        }
        if (key.scale.x != 1 || key.scale.y != 1 || key.scale.z != 1) out += " scale " + Triple(key.scale);
        // Writes a colour only if at least one of its four offsets is not zero.
        const auto colour = [&](const char* name, const std::array<double, 4>& c) {
          if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) return;
          out += std::string(" ") + name + " " + Decimal(c[0]) + " " + Decimal(c[1]) + " " + Decimal(c[2]) + " " +
                 Decimal(c[3]);
        };
        colour("ambient", key.ambient);
        colour("diffuse", key.diffuse);
        out += "\n";
      }
    }
    out += "end\n";
  }
  return out;
}

std::vector<OutputFile> SampleFiles() {
  std::vector<OutputFile> files;
  files.push_back({"VokSmpl.vok", CharacterFileText(SampleMotions())});
  for (const PartRecipe& recipe : kRecipes) {
    const Mesh mesh = PartGeometry(recipe.part);
    XOptions options;
    // The joint name serves as mesh name and as file name, and CharacterFileText builds its part
    // lines from the same name, so the paths agree.
    options.meshName = Joints()[recipe.part].name;
    options.normals = recipe.kind != XKind::kTextWithoutNormals;
    std::string bytes;
    switch (recipe.kind) {
      case XKind::kText:
      case XKind::kTextWithoutNormals:
        bytes = TextXFile(mesh, options);
        break;
      case XKind::kBinary:
        bytes = BinaryXFile(mesh, options);
        break;
      case XKind::kCompressed:
        bytes = CompressedTextXFile(mesh, options);
        break;
    }
    files.push_back({"parts/" + options.meshName + ".x", std::move(bytes)});
  }
  // Each name after "parts/" must match a texture string in kRecipes, because that string is what
  // the mesh file carries. Nothing checks this, so a renamed image has to be changed in both
  // places.
  files.push_back({"parts/face.png", PngFile(FaceTexture(), false)});
  files.push_back({"parts/skin.png", PngFile(SkinTexture(), false)});
  files.push_back({"parts/sleeve.png", PngFile(SleeveTexture(), true)});
  files.push_back({"parts/shirt.jpg", JpegFile(ShirtTexture(), 90)});
  files.push_back({"parts/trousers.bmp", BmpFile(TrousersTexture())});
  files.push_back({"parts/shoes.dds", DdsFile(ShoeTexture())});
  return files;
}

}  // namespace assetgen

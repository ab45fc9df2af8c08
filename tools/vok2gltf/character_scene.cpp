// Reading the character: the record through the character library, then
// each part mesh through D3DX on an in-memory device, converted as the
// viewer converts it, and its textures as the viewer creates them.
#include "character_scene.h"

#include <d3dx8.h>
#include <dazive.h>
#include <fcntl.h>
#include <iconv.h>
#include <memory_device.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "texture_image.h"

namespace vok2gltf {
namespace {

// Position, normal and one texture coordinate pair make 3 + 3 + 2 = 8 floats. ReadGeometry copies
// raw vertex bytes, so this format, the float count and the layout of PartGeometry::vertices must
// change together.
constexpr DWORD kPartFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr size_t kFloatsPerVertex = 8;
// The loader's status for a file that is not there (facility 0x876, code 857).
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x88760000u | 857u);

// Converts the whole text in one call. An invalid or cut-off character makes it fail, and *out is
// then left as it was.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;  // NOLINT(performance-no-int-to-ptr): iconv's failure value
  // The output may be longer than the input: a one-byte half-width katakana takes three bytes in
  // UTF-8. Four times the input plus 4 leaves room for that.
  std::string result(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
  // Cuts off the unused tail: two ASCII bytes get a 12-byte buffer, leave dstLeft at 10 and give a
  // length of 2.
  result.resize(result.size() - dstLeft);
  *out = std::move(result);
  return true;
}

// A code-page-932 text as UTF-8 for messages and names; bytes that do not
// convert are shown as '?'.
std::string ShownText(const std::string& cp932) {
  std::string out;
  if (Convert("UTF-8", "CP932", cp932, &out)) return out;
  // The replacement works on bytes, so one two-byte character can show as two question marks.
  out = cp932;
  for (char& c : out)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return out;
}

// Releases a COM object at the end of a scope.
template <typename T>
struct Held {
  // Public so that &p can be passed as an output argument. A Held must not be copied, as both
  // copies would release the same reference.
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

std::string HexStatus(HRESULT hr) {
  char text[16];
  // The cast prints a failing, negative status as its eight hex digits: kFileNotFound gives
  // 0x88760359.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The folder of a part path: up to and including its last backslash.
std::string DirectoryPrefix(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Expects a mesh already in kPartFvf and copies its vertices, indices and face attributes into
// plain vectors. Each buffer is unlocked before the next is locked, so an early return leaves none
// locked. On failure the part may be partly filled.
bool ReadGeometry(ID3DXMesh* mesh, DWORD materialCount, PartGeometry* part, std::string* error) {
  const DWORD vertexCount = mesh->GetNumVertices();
  const DWORD faceCount = mesh->GetNumFaces();
  const bool index32 = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  part->vertexCount = vertexCount;
  part->vertices.assign(size_t(vertexCount) * kFloatsPerVertex, 0.0f);
  BYTE* vertices = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices)) || !vertices) {
    *error = "its vertices cannot be read";
    return false;
  }
  // The copy relies on a stride of exactly 32 bytes: 100 vertices are 3200 bytes.
  std::memcpy(part->vertices.data(), vertices, part->vertices.size() * sizeof(float));
  mesh->UnlockVertexBuffer();

  std::vector<uint32_t> corners(size_t(faceCount) * 3);
  BYTE* indices = nullptr;
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices)) || !indices) {
    *error = "its indices cannot be read";
    return false;
  }
  // Both index widths end up as 32-bit corners, so that later code handles a single type. The
  // width must follow the mesh's option, since it sets the step through the buffer.
  for (size_t i = 0; i < corners.size(); ++i) {
    if (index32) {
      uint32_t v;
      std::memcpy(&v, indices + i * 4, 4);
      corners[i] = v;
    } else {
      uint16_t v;
      std::memcpy(&v, indices + i * 2, 2);
      corners[i] = v;
    }
  }
  mesh->UnlockIndexBuffer();

  DWORD* attributes = nullptr;
  if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)) || !attributes) {
    *error = "its face materials cannot be read";
    return false;
  }
  // DrawSubset(i) draws the faces whose attribute is i; faces with an
  // attribute at or past the material count are never drawn.
  part->subsets.assign(materialCount, {});
  // Face f owns corners 3f to 3f + 2: face 4 with attribute 1 appends corners 12, 13 and 14 to
  // subsets[1]. Faces keep their order within a subset.
  for (DWORD f = 0; f < faceCount; ++f) {
    const DWORD a = attributes[f];
    if (a >= materialCount) continue;
    auto& subset = part->subsets[a];
    const auto first = corners.begin() + static_cast<std::ptrdiff_t>(f) * 3;
    subset.insert(subset.end(), first, first + 3);
  }
  mesh->UnlockAttributeBuffer();
  return true;
}

// Loads one texture as the viewer does and keeps its texels; -1 when the
// viewer would draw the material untextured.
int LoadTexture(IDirect3DDevice8* device, const std::string& path, const std::string& shownName,
                std::map<std::string, int>* known, Character* character) {
  std::vector<TextureImage>* textures = &character->textures;
  // The raw path is the key, and failures are remembered as -1 too, so a texture named by several
  // materials is loaded, or warned about, only once.
  auto found = known->find(path);
  if (found != known->end()) return found->second;
  int index = -1;
  Held<IDirect3DTexture8> texture;
  const HRESULT hr = D3DXCreateTextureFromFileA(device, path.c_str(), &texture.p);
  const std::string shownPath = ShownText(path);
  if (SUCCEEDED(hr) && texture.p) {
    TextureImage image;
    if (ReadTextureImage(texture.p, &image)) {
      image.file = shownName;
      // The size before the push is the index the new image will have.
      index = static_cast<int>(textures->size());
      textures->push_back(std::move(image));
    } else {
      // A warning must begin with the path followed by a colon and a space, because LoadCharacter
      // rewrites the text before that mark.
      character->warnings.push_back(shownPath + ": its texture format cannot be read back; drawn untextured");
    }
  } else {
    character->warnings.push_back(shownPath + ": the texture does not load (D3DX status " + HexStatus(hr) +
                                  "); drawn untextured, as the viewer draws it");
  }
  (*known)[path] = index;
  return index;
}

// Loads the mesh, then its materials and textures, and last its geometry in the common vertex
// format. A texture that fails only adds a warning and leaves the material untextured, while a
// mesh that fails ends the load. The error holds just the reason; LoadCharacter puts the path in
// front.
bool LoadPart(IDirect3DDevice8* device, const std::string& path, PartGeometry* part, std::map<std::string, int>* known,
              Character* character, std::string* error) {
  // D3DX takes the file name as a non-const pointer, so it gets a writable, terminated copy.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  Held<ID3DXBuffer> materialBuffer;
  DWORD count = 0;
  Held<ID3DXMesh> mesh;
  const HRESULT hr =
      D3DXLoadMeshFromX(name.data(), D3DXMESH_MANAGED, device, nullptr, &materialBuffer.p, &count, &mesh.p);
  if (FAILED(hr) || !mesh.p) {
    *error = hr == kFileNotFound ? "the mesh file is missing"
                                 : "the mesh file does not load (D3DX status " + HexStatus(hr) + ")";
    return false;
  }
  const std::string prefix = DirectoryPrefix(path);
  const auto* loaded =
      materialBuffer.p ? static_cast<const D3DXMATERIAL*>(materialBuffer.p->GetBufferPointer()) : nullptr;
  // Sized by the count even if there is no material buffer, so that materials and subsets have the
  // same length and share their indices.
  part->materials.assign(count, {});
  for (DWORD i = 0; i < count && loaded; ++i) {
    const D3DCOLORVALUE& d = loaded[i].MatD3D.Diffuse;
    part->materials[i].diffuse = {d.r, d.g, d.b, d.a};
    part->materials[i].ambient = part->materials[i].diffuse;
    if (loaded[i].pTextureFilename) {
      const std::string shown = ShownText(loaded[i].pTextureFilename);
      // Texture names are relative to the mesh's folder: parts\body.x with skin.bmp gives
      // parts\skin.bmp.
      part->materials[i].texture = LoadTexture(device, prefix + loaded[i].pTextureFilename, shown, known, character);
    }
  }

  // A mesh already in the format keeps its own normals. Any other mesh is cloned and its normals
  // are computed anew, even if it had normals and lacked only texture coordinates.
  if (mesh.p->GetFVF() != kPartFvf) {
    Held<ID3DXMesh> clone;
    mesh.p->CloneMeshFVF(mesh.p->GetOptions(), kPartFvf, device, &clone.p);
    if (!clone.p) {
      *error = "its vertices cannot be converted to position, normal and texture coordinates";
      return false;
    }
    D3DXComputeNormals(clone.p, nullptr);
    // After the swap the clone is read below, and the original is released at the end of this
    // block.
    std::swap(mesh.p, clone.p);
  }
  return ReadGeometry(mesh.p, count, part, error);
}

// Changes the working folder for a scope: part paths are relative to the
// character file's folder, as the viewer runs in that folder.
class WorkingFolder {
 public:
  // Keeps the old folder open as a descriptor, which leads back to it even if it is renamed
  // meanwhile. If that open fails the folder is not changed, as there would be no way back. The
  // working folder belongs to the whole process, so other threads see the change too.
  explicit WorkingFolder(const std::string& folder) {
    saved_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    entered_ = saved_ >= 0 && chdir(folder.c_str()) == 0;
  }
  ~WorkingFolder() {
    if (saved_ >= 0) {
      if (entered_ && fchdir(saved_) != 0) std::perror("vok2gltf: restoring the working folder");
      close(saved_);
    }
  }
  bool entered() const { return entered_; }

 private:
  int saved_ = -1;
  bool entered_ = false;
};

}  // namespace

// Counts the faces kept in subsets, not those of the mesh, so faces that are never drawn are left
// out. Subsets of 12 and 6 corners give 6 triangles.
uint32_t PartGeometry::TriangleCount() const {
  size_t corners = 0;
  for (const auto& s : subsets) corners += s.size();
  return static_cast<uint32_t>(corners / 3);
}

bool Cp932ToUtf8(const std::string& in, std::string* out) { return Convert("UTF-8", "CP932", in, out); }
bool Utf8ToCp932(const std::string& in, std::string* out) { return Convert("CP932", "UTF-8", in, out); }

// The first match wins. The result is 0 even when there are no motions, so callers must check for
// that before using it as an index.
int DefaultMotion(const Character& character) {
  for (size_t i = 0; i < character.motions.size(); ++i)
    if (character.motions[i].name == "\xE6\xAD\xA9\xE3\x81\x8F") return static_cast<int>(i);  // 歩く
  return 0;
}

// Enters the character's folder, reads the record, copies its motions and then loads the parts.
// Motions, textures and warnings are appended, so *out should start out empty. It may be partly
// filled when the result is false.
bool LoadCharacter(const std::string& path, Character* out, std::string* error) {
  const size_t slash = path.rfind('/');
  // For models/hero.vok the folder is models/ and the base is hero.vok. The folder keeps its
  // slash, so a file directly under the root gives "/".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  out->file = path;

  // Must live until the function returns, because the record, meshes and textures are all opened
  // by relative paths.
  WorkingFolder inside(folder);
  if (!inside.entered()) {
    *error = path + ": cannot enter its folder: " + std::strerror(errno);
    return false;
  }
  VokObject record;
  std::memset(&record, 0, sizeof record);
  Vok_Func_ObjectInit(&record);
  if (Vok_Func_Load(&record, base.c_str(), "") != 0) {
    // The library's text is copied into *error before the record is deleted.
    const char* why = Vok_Func_GetLastError();
    *error = why && *why ? std::string(why) : path + ": the character file does not load";
    // The library only knew the base name, so the folder is put back in front: a message starting
    // with hero.vok then starts with models/hero.vok.
    if (why && *why && std::strncmp(why, base.c_str(), base.size()) == 0 && folder != "./")
      *error = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + *error;
    Vok_Func_Delete(&record);
    return false;
  }
  out->cullMode = record.cullMode;
  out->rightHanded = record.rightHanded != 0;

  bool ok = true;
  for (int m = 0; m < record.motionCount; ++m) {
    const VokMotion& src = record.motions[m];
    Motion motion;
    // strnlen stops at the field's size, so a name that fills it without a terminator is not read
    // past its end.
    motion.nameCp932.assign(src.name, strnlen(src.name, VOK_MOTION_NAME_SIZE));
    if (!Cp932ToUtf8(motion.nameCp932, &motion.name)) motion.name = "motion " + std::to_string(m);
    for (int f = 0; f < src.frameCount; ++f) {
      const VokFrame& frame = src.frames[f];
      std::vector<Key> keys;
      // Every key is kept, in order, because its position is the slot that KeyFor looks up. A
      // frame without keys is stored too, as the frame index gives the time.
      for (int k = 0; k < frame.keyCount; ++k) {
        const VokKey& in = frame.keys[k];
        Key key;
        key.part = in.part;
        key.ambientOffset = {float(in.ambientOffset.r), float(in.ambientOffset.g), float(in.ambientOffset.b),
                             float(in.ambientOffset.a)};
        key.diffuseOffset = {float(in.diffuseOffset.r), float(in.diffuseOffset.g), float(in.diffuseOffset.b),
                             float(in.diffuseOffset.a)};
        key.scale[0] = in.keyScale.x, key.scale[1] = in.keyScale.y, key.scale[2] = in.keyScale.z;
        key.translation[0] = in.keyTranslation.x, key.translation[1] = in.keyTranslation.y;
        key.translation[2] = in.keyTranslation.z;
        key.rotation[0] = in.keyRotation.x, key.rotation[1] = in.keyRotation.y, key.rotation[2] = in.keyRotation.z;
        keys.push_back(key);
      }
      motion.frames.push_back(std::move(keys));
    }
    out->motions.push_back(std::move(motion));
  }

  vok::d3dx::MemoryDevice* device = vok::d3dx::CreateMemoryDevice();
  // Shared by all parts, so that a texture used by several of them is stored once.
  std::map<std::string, int> known;
  // Sized once before loading: a part's position is the index that keys refer to, and `part` below
  // stays valid.
  out->parts.resize(record.partCount);
  for (int i = 0; i < record.partCount && ok; ++i) {
    const std::string partPath(record.partFiles[i].path, strnlen(record.partFiles[i].path, VOK_PART_PATH_SIZE));
    PartGeometry& part = out->parts[i];
    part.file = ShownText(partPath);
    std::string why;
    if (!LoadPart(device, partPath, &part, &known, out, &why)) {
      // Gives a message such as models/parts/body.x: part 2 of models/hero.vok: the mesh file is
      // missing.
      std::string shownFolder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
      std::string shownPart = part.file;
      for (char& c : shownPart)
        if (c == '\\') c = '/';
      *error = shownFolder + shownPart + ": part " + std::to_string(i) + " of " + path + ": " + why;
      // Ends the loop without returning, so that the device and the record are still released
      // below.
      ok = false;
    }
  }
  // LoadPart has released its meshes and textures by now, and the parts hold plain copies, so
  // nothing in *out needs the device.
  device->Release();
  Vok_Func_Delete(&record);
  // Texture paths are relative to the character's folder, with Windows
  // separators; they are shown as file system paths.
  for (std::string& warning : out->warnings) {
    // Only the path before the first colon and space is changed, not the reason: parts\skin.bmp
    // becomes models/parts/skin.bmp.
    const size_t end = warning.find(": ");
    for (size_t i = 0; i < end && i < warning.size(); ++i)
      if (warning[i] == '\\') warning[i] = '/';
    if (slash != std::string::npos) warning = path.substr(0, slash + 1) + warning;
  }
  return ok;
}

}  // namespace vok2gltf

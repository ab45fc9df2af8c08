// xinfo [--json] FILE.x: prints what the mesh loader made of a file: its
// encoding, vertex format, vertex, face and material counts, each material's
// colours and texture name, and the bounding box. Exits nonzero with the
// reason when the file does not load.
#include <d3dx8.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include <vok_version.h>

#include "file_name.h"
#include "memory_device.h"
#include "x_errors.h"
#include "xfile.h"

namespace {

const char kHelp[] =
    "Usage: xinfo [--json] FILE.x\n"
    "Prints what the mesh loader makes of a DirectX .x file: its encoding, vertex format, vertex,\n"
    "face and material counts, each material's colours and texture, and the bounding box.\n"
    "FILE.x is a Windows path as a program would give it (code page 932, backslashes, any case).\n"
    "  --json      one JSON object instead of text\n"
    "  --help, -h  this text\n"
    "  --version   the version\n"
    "Exit status: 0 when the file loads, 1 when it does not (with the reason), 2 for a usage error.\n";

// Quotes a zero-terminated string for JSON; it must not be null, so the caller tests a texture
// name first. Bytes from 0x80 up go out unchanged, so a name in code page 932 stays in it.
std::string JsonString(const char* s) {
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", *p);
      out += buf;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

// The JSON form writes just the key and its array, leaving commas and braces to the caller. The
// text form is a whole line, with the name padded to 9 characters so that the values line up.
void PrintColor(bool json, const char* name, const D3DCOLORVALUE& c) {
  if (json)
    std::printf("\"%s\": [%g, %g, %g, %g]", name, c.r, c.g, c.b, c.a);
  else
    std::printf("    %-9s %g %g %g %g\n", name, c.r, c.g, c.b, c.a);
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  std::string error;
  bool options = true;
  // Stops at the first error, which is the one reported. Help and version return from inside the
  // loop, so they win over any mistake that comes after them.
  for (int i = 1; i < argc && error.empty(); ++i) {
    const char* arg = argv[i];
    // From here on each argument is a path, even one that starts with a dash or a second "--".
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (options && std::strcmp(arg, "--version") == 0) {
      std::printf("xinfo %s\n", VOK_VERSION);
      return 0;
    } else if (options && std::strcmp(arg, "--json") == 0) {
      json = true;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      error = std::string("unknown option ") + arg;
    } else if (path) {
      error = std::string("one file at a time: ") + path + " and " + arg;
    } else {
      path = arg;
    }
  }
  // Set only if there is no error yet, so that an unknown option is not hidden by the absent file
  // it may have caused.
  if (error.empty() && !path) error = "no file given";
  if (!error.empty()) {
    std::fprintf(stderr, "xinfo: %s\nusage: xinfo [--json] FILE.x (xinfo --help tells more)\n", error.c_str());
    return 2;
  }

  // The encoding, from the header.
  vok::d3dx::FileBytes bytes;
  // This read serves only the header and the file size; the loader below is given the path, not
  // these bytes. From here hr carries the first failure past the remaining steps to the single
  // test after the load.
  HRESULT hr = vok::d3dx::ReadWindowsFile(path, DXFILEERR_FILENOTFOUND, &bytes);
  vok::d3dx::XHeader header;
  if (SUCCEEDED(hr)) hr = vok::d3dx::ReadXHeader(bytes.data(), bytes.size(), &header);
  // Has to be taken before Reset, since it is printed at the end.
  const size_t fileSize = bytes.size();
  bytes.Reset();

  // Created even if the read has failed, because the failure branch releases it without a test.
  vok::d3dx::MemoryDevice* device = vok::d3dx::CreateMemoryDevice();
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  if (SUCCEEDED(hr))
    hr = D3DXLoadMeshFromX(const_cast<LPSTR>(path), D3DXMESH_MANAGED, device, nullptr, &materials, &materialCount,
                           &mesh);
  if (FAILED(hr)) {
    // file:line:column: reason for text, file: byte N: reason for binary.
    const std::string where = vok::d3dx::DescribeLoadError(vok::d3dx::LastLoadError());
    // With no detail to give, the status text stands alone. Otherwise the detail is joined to the
    // path: a text file gives the form a.x:12:5: reason, a binary one a.x: byte 40: reason.
    if (where.empty())
      std::fprintf(stderr, "xinfo: %s does not load: %s (0x%08x)\n", path, vok::d3dx::DescribeStatus(hr),
                   static_cast<unsigned>(hr));
    else
      std::fprintf(stderr, "xinfo: %s%s%s (%s, 0x%08x)\n", path, vok::d3dx::LastLoadError().text ? ":" : ": ",
                   where.c_str(), vok::d3dx::DescribeStatus(hr), static_cast<unsigned>(hr));
    device->Release();
    return 1;
  }

  const DWORD fvf = mesh->GetFVF();
  // The distance between vertices follows from the file's own format, so the loop below is not
  // tied to one layout.
  const UINT stride = D3DXGetFVFVertexSize(fvf);
  // The starting values are reversed so that the first vertex replaces both. The lower limit is
  // -FLT_MAX because FLT_MIN is the smallest positive normal value, not the most negative one.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  BYTE* vertices = nullptr;
  if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
      float p[3];
      // The position is the first three floats, 12 bytes, of a vertex: with a stride of 32, vertex
      // 3 is read from byte 96. Copying avoids reading floats through a byte pointer.
      std::memcpy(p, vertices + static_cast<size_t>(v) * stride, 12);
      for (int k = 0; k < 3; ++k) {
        // Two separate tests rather than an else, since the first vertex must set both limits. A
        // NaN fails both and leaves the box as it was.
        if (p[k] < lo[k]) lo[k] = p[k];
        if (p[k] > hi[k]) hi[k] = p[k];
      }
    }
    mesh->UnlockVertexBuffer();
  }
  // Points into the materials buffer, as do the texture names in it, so the buffer must not be
  // released until everything is printed.
  const auto* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  const char* encoding = vok::d3dx::EncodingName(header.encoding);
  const int floatBits = header.doubles ? 64 : 32;

  if (json) {
    // Leaves the materials array open for the loop; the bounds line after it closes the array and
    // the object.
    std::printf("{\"file\": %s, \"size\": %zu, \"encoding\": \"%s\", \"floatBits\": %d, \"fvf\": \"0x%03x\", "
                "\"vertices\": %u, \"faces\": %u, \"indexBits\": %d, \"materialCount\": %u, \"materials\": [",
                JsonString(path).c_str(), fileSize, encoding, floatBits, static_cast<unsigned>(fvf),
                static_cast<unsigned>(mesh->GetNumVertices()), static_cast<unsigned>(mesh->GetNumFaces()),
                (mesh->GetOptions() & D3DXMESH_32BIT) ? 32 : 16, static_cast<unsigned>(materialCount));
    for (DWORD i = 0; i < materialCount; ++i) {
      const D3DMATERIAL8& m = list[i].MatD3D;
      std::printf("%s{", i ? ", " : "");
      PrintColor(true, "diffuse", m.Diffuse);
      std::printf(", ");
      PrintColor(true, "ambient", m.Ambient);
      std::printf(", ");
      PrintColor(true, "specular", m.Specular);
      std::printf(", ");
      PrintColor(true, "emissive", m.Emissive);
      // A missing texture becomes a bare null, not a quoted string. The string JsonString returns
      // lives until the printf call ends, which keeps its pointer valid.
      std::printf(", \"power\": %g, \"texture\": %s}", m.Power,
                  list[i].pTextureFilename ? JsonString(list[i].pTextureFilename).c_str() : "null");
    }
    std::printf("], \"bounds\": {\"min\": [%g, %g, %g], \"max\": [%g, %g, %g]}}\n", lo[0], lo[1], lo[2], hi[0], hi[1],
                hi[2]);
  } else {
    std::printf("%s\n", path);
    std::printf("  encoding  %s, %d-bit floats, %zu bytes\n", encoding, floatBits, fileSize);
    std::printf("  fvf       0x%03x\n", static_cast<unsigned>(fvf));
    std::printf("  vertices  %u\n  faces     %u (%d-bit indices)\n  materials %u\n",
                static_cast<unsigned>(mesh->GetNumVertices()), static_cast<unsigned>(mesh->GetNumFaces()),
                (mesh->GetOptions() & D3DXMESH_32BIT) ? 32 : 16, static_cast<unsigned>(materialCount));
    for (DWORD i = 0; i < materialCount; ++i) {
      const D3DMATERIAL8& m = list[i].MatD3D;
      std::printf("  material %u\n", static_cast<unsigned>(i));
      PrintColor(false, "diffuse", m.Diffuse);
      PrintColor(false, "ambient", m.Ambient);
      PrintColor(false, "specular", m.Specular);
      PrintColor(false, "emissive", m.Emissive);
      std::printf("    power     %g\n    texture   %s\n", m.Power,
                  list[i].pTextureFilename ? list[i].pTextureFilename : "(none)");
    }
    std::printf("  bounds    (%g, %g, %g) - (%g, %g, %g)\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  }
  // Released only now because both output forms read from the buffer and the mesh; the device they
  // were loaded with goes last.
  materials->Release();
  mesh->Release();
  device->Release();
  return 0;
}

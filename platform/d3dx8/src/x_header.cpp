// The 16-byte header of a .x file: magic, version, encoding, float size.
#include <cstring>

#include "x_errors.h"
#include "xfile.h"

namespace vok::d3dx {

// Checks the first 16 bytes of a file in four-byte fields and turns the encoding found there into
// a value that can also be shown as text. The fields are tested in file order, so the first bad
// one decides the status; "xof 0303bin 0064" gives Binary with doubles set.
HRESULT ReadXHeader(const uint8_t* data, size_t size, XHeader* header) {
  if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return DXFILEERR_BADFILETYPE;
  if (std::memcmp(data + 4, "03", 2) != 0 || (std::memcmp(data + 6, "02", 2) != 0 && std::memcmp(data + 6, "03", 2) != 0))
    return DXFILEERR_BADFILEVERSION;
  XHeader h;
  const char* format = reinterpret_cast<const char*>(data + 8);
  if (std::memcmp(format, "txt ", 4) == 0) h.encoding = XEncoding::Text;
  else if (std::memcmp(format, "bin ", 4) == 0) h.encoding = XEncoding::Binary;
  else if (std::memcmp(format, "tzip", 4) == 0) h.encoding = XEncoding::CompressedText;
  else if (std::memcmp(format, "bzip", 4) == 0) h.encoding = XEncoding::CompressedBinary;
  else return DXFILEERR_BADFILETYPE;
  if (std::memcmp(data + 12, "0032", 4) == 0) h.doubles = false;
  else if (std::memcmp(data + 12, "0064", 4) == 0) h.doubles = true;
  else return DXFILEERR_BADFILEFLOATSIZE;
  // Written only after all fields pass, so a failed call leaves the caller's header untouched;
  // null asks for the check alone.
  if (header) *header = h;
  return S_OK;
}

const char* EncodingName(XEncoding e) {
  switch (e) {
    case XEncoding::Text: return "text";
    case XEncoding::Binary: return "binary";
    case XEncoding::CompressedText: return "compressed text";
    case XEncoding::CompressedBinary: return "compressed binary";
  }
  return "?";
}

}  // namespace vok::d3dx

// Conversion through glibc's iconv, which knows code page 932 as "CP932".
#include "cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace vok::win32 {

std::string Cp932ToUtf8(const char* text) {
  if (text == nullptr) return {};
  size_t length = std::strlen(text);
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark the rest.
    for (size_t i = 0; i < length; ++i)
      out += (static_cast<unsigned char>(text[i]) < 0x80) ? std::string(1, text[i]) : std::string("\xEF\xBF\xBD");
    return out;
  }
  char* in = const_cast<char*>(text);
  size_t inLeft = length;
  char buffer[256];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof(buffer);
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or cut-off sequence: one replacement for its first byte.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace vok::win32

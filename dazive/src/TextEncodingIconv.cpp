// The UTF-8 to code-page-932 conversion through the C library's iconv.
#include <iconv.h>

#include "TextEncoding.h"

namespace dazive {

Cp932Converter::Cp932Converter() {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  handle_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

Cp932Converter::~Cp932Converter() {
  if (handle_) iconv_close(static_cast<iconv_t>(handle_));
}

bool Cp932Converter::Available() const { return handle_ != nullptr; }

bool Cp932Converter::Convert(std::string_view utf8, std::string& out, size_t& badOffset) {
  out.clear();
  if (!handle_) {
    badOffset = 0;
    return false;
  }
  auto cd = static_cast<iconv_t>(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  // A code-page-932 character is never longer than its UTF-8 form.
  out.resize(utf8.size());
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
      badOffset = static_cast<size_t>(in - utf8.data());
      out.clear();
      return false;
    }
  }
  out.resize(out.size() - outLeft);
  return true;
}

}  // namespace dazive

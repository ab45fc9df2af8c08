// UTF-8 and code-page-932 checks, and the conversion between them through
// the C library's iconv.
#include "TextEncoding.h"

#include <iconv.h>

#include <cerrno>

namespace dazive {

namespace {

bool IsTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = at(i);
  const size_t left = text.size() - i;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && IsTrail(at(i + 1)) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !IsTrail(at(i + 1)) || !IsTrail(at(i + 2))) return 0;
    if (c == 0xE0 && at(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && at(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !IsTrail(at(i + 1)) || !IsTrail(at(i + 2)) || !IsTrail(at(i + 3))) return 0;
    if (c == 0xF0 && at(i + 1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && at(i + 1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsCp932Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace

size_t FindInvalidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    if (n == 0) return i;
    i += n;
  }
  return kValid;
}

size_t FindInvalidCp932(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      ++i;
    } else if (IsCp932Lead(c) && i + 1 < text.size() && IsCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
      i += 2;
    } else {
      return i;
    }
  }
  return kValid;
}

char32_t DecodeUtf8At(std::string_view text, size_t offset, size_t* length) {
  const size_t n = Utf8SequenceLength(text, offset);
  *length = n == 0 ? 1 : n;
  const auto c = static_cast<unsigned char>(text[offset]);
  if (n <= 1) return c;
  char32_t value = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) value = (value << 6) | (static_cast<unsigned char>(text[offset + k]) & 0x3F);
  return value;
}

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

// UTF-8 and code-page-932 checks. The conversion between them is the
// system's: TextEncodingIconv.cpp or TextEncodingWin32.cpp.
#include "TextEncoding.h"

namespace dazive {

namespace {

bool IsTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  // The cast matters where plain char is signed: bytes from 0x80 up would be negative and fail the
  // range tests below.
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = at(i);
  const size_t left = text.size() - i;
  if (c < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only spell values below 0x80, so the range starts at 0xC2 and they
  // fall through to 0. The size test comes first in each branch, so a sequence cut off at the end
  // is never read past.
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
// A trail byte can look like ASCII, for example 0x5C, so text must be walked from its start in
// whole characters.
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
    // Half-width katakana take one byte, 0xA1 to 0xDF, just as ASCII does.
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
  // offset must be below text.size(). An ill-formed byte comes back as itself with length 1, so a
  // calling loop still advances.
  const size_t n = Utf8SequenceLength(text, offset);
  *length = n == 0 ? 1 : n;
  const auto c = static_cast<unsigned char>(text[offset]);
  if (n <= 1) return c;
  // The shift leaves the lead byte's payload bits. For E3 81 82, n is 3 and the mask 0x0F: 0x3,
  // then 0xC1, then 0x3042.
  char32_t value = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) value = (value << 6) | (static_cast<unsigned char>(text[offset + k]) & 0x3F);
  return value;
}

}  // namespace dazive

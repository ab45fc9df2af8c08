// TextEncoding.h - the two encodings a character file may be written in:
// code page 932 (Shift-JIS as Windows writes it), whose bytes the record
// takes unchanged, and UTF-8, whose texts are converted to code page 932.
#ifndef DAZIVE_TEXT_ENCODING_H
#define DAZIVE_TEXT_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dazive {

enum class Encoding { kCp932, kUtf8 };

constexpr size_t kValid = static_cast<size_t>(-1);

// Offset of the first byte that does not start a well-formed UTF-8 sequence
// (overlong forms, surrogates and values above U+10FFFF included), or kValid.
size_t FindInvalidUtf8(std::string_view text);

// Offset of the first byte that is not a code-page-932 character: a lead byte
// without a valid trail byte, or one of the bytes 0x80, 0xA0, 0xFD-0xFF.
size_t FindInvalidCp932(std::string_view text);

// The code point of the well-formed UTF-8 sequence at text[offset], and its
// length in bytes.
char32_t DecodeUtf8At(std::string_view text, size_t offset, size_t* length);

// Converts well-formed UTF-8 to code page 932. One converter serves one load.
class Cp932Converter {
 public:
  Cp932Converter();
  ~Cp932Converter();
  Cp932Converter(const Cp932Converter&) = delete;
  Cp932Converter& operator=(const Cp932Converter&) = delete;

  // False when the system has no code-page-932 conversion.
  bool Available() const;

  // True and out set on success. False with badOffset at the first character
  // that has no code-page-932 form.
  bool Convert(std::string_view utf8, std::string& out, size_t& badOffset);

 private:
  void* handle_;  // an iconv_t
};

}  // namespace dazive

#endif  // DAZIVE_TEXT_ENCODING_H

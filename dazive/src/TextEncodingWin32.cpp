// The UTF-8 to code-page-932 conversion through the Windows API: the whole
// text at once, and only when some character has no code-page-932 form,
// character by character to find it.
#include <windows.h>

#include "TextEncoding.h"

namespace dazive {

namespace {

constexpr UINT kCodePage932 = 932;

// Appends the code-page-932 form of UTF-16 text; false when a character has
// none (the system would put its default character there).
bool AppendCp932(const wchar_t* wide, int length, std::string& out) {
  BOOL usedDefault = FALSE;
  const int bytes =
      ::WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
  if (bytes <= 0 || usedDefault) return false;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(bytes));
  return ::WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide, length, out.data() + at, bytes, nullptr,
                               &usedDefault) == bytes &&
         !usedDefault;
}

// UTF-16 units of one code point.
int ToUtf16(char32_t c, wchar_t units[2]) {
  if (c < 0x10000) {
    units[0] = static_cast<wchar_t>(c);
    return 1;
  }
  c -= 0x10000;
  units[0] = static_cast<wchar_t>(0xD800 + (c >> 10));
  units[1] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  return 2;
}

}  // namespace

// The system converts with no state of its own: handle_ only says whether
// code page 932 is there.
Cp932Converter::Cp932Converter() : handle_(::IsValidCodePage(kCodePage932) ? this : nullptr) {}

Cp932Converter::~Cp932Converter() = default;

bool Cp932Converter::Available() const { return handle_ != nullptr; }

bool Cp932Converter::Convert(std::string_view utf8, std::string& out, size_t& badOffset) {
  out.clear();
  badOffset = 0;
  if (!handle_) return false;
  if (utf8.empty()) return true;
  std::wstring wide;
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 0;
    wchar_t units[2];
    const int n = ToUtf16(DecodeUtf8At(utf8, i, &length), units);
    wide.append(units, static_cast<size_t>(n));
    i += length;
  }
  if (AppendCp932(wide.data(), static_cast<int>(wide.size()), out)) return true;
  // Find the first character that has no form.
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 0;
    wchar_t units[2];
    const int n = ToUtf16(DecodeUtf8At(utf8, i, &length), units);
    if (!AppendCp932(units, n, out)) {
      badOffset = i;
      out.clear();
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace dazive

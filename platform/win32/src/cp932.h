// Code page 932 (Shift-JIS as the platform defines it) to UTF-8.
#ifndef VOK_WIN32_CP932_H
#define VOK_WIN32_CP932_H

#include <string>

namespace vok::win32 {

// Converts a NUL-terminated code page 932 string; a byte sequence that is
// not valid code page 932 becomes U+FFFD. Null gives "".
std::string Cp932ToUtf8(const char* text);

}  // namespace vok::win32

#endif  // VOK_WIN32_CP932_H

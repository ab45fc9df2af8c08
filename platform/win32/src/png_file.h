// Writing X8R8G8B8 pixels as an RGB PNG file (libpng).
#ifndef VOK_WIN32_PNG_FILE_H
#define VOK_WIN32_PNG_FILE_H

#include <cstdint>
#include <string>

namespace vok::win32 {

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);

}  // namespace vok::win32

#endif  // VOK_WIN32_PNG_FILE_H

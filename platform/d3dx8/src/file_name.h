// Opening the Windows paths the viewer hands over (code page 932, backslash
// separators, case-insensitive names) on a UTF-8 file system.
#ifndef VOK_D3DX8_FILE_NAME_H
#define VOK_D3DX8_FILE_NAME_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vok::d3dx {

// Converts a code page 932 string to UTF-8; false when it is not valid CP932.
bool Cp932ToUtf8(const char* text, std::string* out);

// The file system path of an existing file named by a Windows path: each
// backslash separates folders, and a component that does not exist as
// written is matched case-insensitively in its folder. False when no file
// matches.
bool ResolveWindowsPath(const char* cp932Path, std::string* out);

struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

// Reads a whole file named by a Windows path. S_OK, or `missing` when the
// file is not there, E_OUTOFMEMORY / E_FAIL otherwise.
HRESULT ReadWindowsFile(const char* cp932Path, HRESULT missing, FileBytes* out);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_FILE_NAME_H

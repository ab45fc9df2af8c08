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

// The bytes of a whole file, mapped read-only (or held on the heap when the
// file cannot be mapped).
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { Reset(); }

  const uint8_t* data() const { return mapped_ ? mapped_ : heap_.get(); }
  size_t size() const { return size_; }
  void Reset();

 private:
  friend HRESULT ReadWindowsFile(const char*, HRESULT, FileBytes*);
  std::unique_ptr<uint8_t[]> heap_;
  uint8_t* mapped_ = nullptr;
  size_t size_ = 0;
};

// Reads a whole file named by a Windows path. S_OK, or `missing` when the
// file is not there, E_OUTOFMEMORY / E_FAIL otherwise.
HRESULT ReadWindowsFile(const char* cp932Path, HRESULT missing, FileBytes* out);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_FILE_NAME_H

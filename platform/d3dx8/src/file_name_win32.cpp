// Windows paths in code page 932 on Windows itself: converted to UTF-16 and
// opened with the wide API, so the names mean the same whatever the system's
// own code page is. The file system already folds case and takes
// backslashes.
#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "file_name.h"

namespace vok::d3dx {
namespace {

constexpr UINT kCodePage932 = 932;

// UTF-16 of a code page 932 string; false when it is not valid CP932.
bool Cp932ToWide(const char* text, std::wstring* out) {
  out->clear();
  const int length = static_cast<int>(std::strlen(text));
  if (length == 0) return true;
  const int wide = ::MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
  if (wide <= 0) return false;
  out->resize(static_cast<size_t>(wide));
  return ::MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, text, length, out->data(), wide) == wide;
}

bool WideToUtf8(const std::wstring& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out->resize(static_cast<size_t>(bytes));
  return ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out->data(), bytes, nullptr, nullptr) == bytes;
}

// The wide path of an existing file (not a folder), or false.
bool ExistingFile(const char* cp932Path, std::wstring* wide) {
  if (!cp932Path || !Cp932ToWide(cp932Path, wide) || wide->empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool Cp932ToUtf8(const char* text, std::string* out) {
  std::wstring wide;
  return Cp932ToWide(text, &wide) && WideToUtf8(wide, out);
}

bool ResolveWindowsPath(const char* cp932Path, std::string* out) {
  std::wstring wide;
  return ExistingFile(cp932Path, &wide) && WideToUtf8(wide, out);
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Reset();
    heap_ = std::move(other.heap_);
    mapped_ = other.mapped_;
    size_ = other.size_;
    other.mapped_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void FileBytes::Reset() {
  if (mapped_) ::UnmapViewOfFile(mapped_);
  mapped_ = nullptr;
  heap_.reset();
  size_ = 0;
}

HRESULT ReadWindowsFile(const char* cp932Path, HRESULT missing, FileBytes* out) {
  out->Reset();
  std::wstring path;
  if (!ExistingFile(cp932Path, &path)) return missing;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return missing;
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(file, &length) || length.QuadPart < 0 ||
      static_cast<unsigned long long>(length.QuadPart) > SIZE_MAX) {
    ::CloseHandle(file);
    return E_FAIL;
  }
  const size_t size = static_cast<size_t>(length.QuadPart);
  // Mapping the file spares copying it.
  if (size > 0) {
    if (HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      ::CloseHandle(mapping);  // the view keeps the mapping alive
      if (view) {
        ::CloseHandle(file);
        out->mapped_ = static_cast<uint8_t*>(view);
        out->size_ = size;
        return S_OK;
      }
    }
  }
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!data) {
    ::CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(size - done > 0x40000000u ? 0x40000000u : size - done);
    DWORD got = 0;
    if (!::ReadFile(file, data.get() + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  ::CloseHandle(file);
  if (done != size) return E_FAIL;
  out->heap_ = std::move(data);
  out->size_ = size;
  return S_OK;
}

}  // namespace vok::d3dx

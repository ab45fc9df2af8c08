// Reads a character file on Windows: the path is code page 932, as the
// record's texts are, and is opened through the wide API. Only ordinary disk
// files are read, in chunks, so that a file that grows while it is read
// cannot push the size past the limit.
#include <windows.h>

#include <dazive.h>

#include <new>
#include <string>

#include "SourceFile.h"

namespace dazive {

namespace {

constexpr UINT kCodePage932 = 932;

// The system's text for an error code, without its line end.
std::string SystemMessage(DWORD code) {
  char text[256] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

bool WidePath(const char* path, std::wstring& wide) {
  const int length = static_cast<int>(std::char_traits<char>::length(path));
  if (length == 0) return false;
  const int units = ::MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, path, length, nullptr, 0);
  if (units <= 0) return false;
  wide.resize(static_cast<size_t>(units));
  return ::MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, path, length, wide.data(), units) == units;
}

}  // namespace

bool ReadSourceFile(const char* path, std::string& bytes, LoadReport& report) {
  std::wstring wide;
  if (!WidePath(path, wide)) {
    report.AddFileProblem(VOK_ERR_OPEN, "cannot open the file: the name is not code page 932 text");
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    report.AddFileProblem(VOK_ERR_OPEN, "cannot open the file: it is a folder");
    return false;
  }
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    report.AddFileProblem(VOK_ERR_OPEN, "cannot open the file: " + SystemMessage(::GetLastError()));
    return false;
  }
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    report.AddFileProblem(VOK_ERR_OPEN, "cannot open the file: not a regular file");
    return false;
  }
  bytes.clear();
  bool ok = true;
  try {
    char chunk[65536];
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
        report.AddFileProblem(VOK_ERR_OPEN, "cannot read the file: " + SystemMessage(::GetLastError()));
        ok = false;
        break;
      }
      if (got == 0) break;
      if (bytes.size() + got > kMaxFileBytes) {
        report.AddFileProblem(VOK_ERR_LIMIT, "the file is larger than " + std::to_string(kMaxFileBytes) +
                                                 " bytes, the limit for a character file");
        ok = false;
        break;
      }
      bytes.append(chunk, got);
    }
  } catch (const std::bad_alloc&) {
    report.AddFileProblem(VOK_ERR_NO_MEMORY, "out of memory while reading the file");
    ok = false;
  }
  ::CloseHandle(file);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace dazive

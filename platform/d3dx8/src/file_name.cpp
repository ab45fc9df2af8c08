// Windows paths in code page 932 on a UTF-8 file system.
#include "file_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vok_log.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "system.h"

namespace vok::d3dx {
namespace {

// Files below this size are read into the heap rather than mapped.
constexpr size_t kReadBelow = kLargePage;

// Uses lstat, so a symbolic link counts as existing even when its target is gone; such a path
// resolves here and fails later, when ReadWindowsFile opens it.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// ASCII letters fold; other bytes (the UTF-8 of Japanese names) compare as they are.
bool SameNameNoCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both names must end together: "tex" against "texture" leaves the loop at i = 3 with no
  // mismatch and is refused here.
  return a[i] == '\0' && i == b.size();
}

}  // namespace

// Pure ASCII text is copied as it is, without opening a converter. `out` is cleared first and set
// only on success, so a failed conversion leaves it empty; empty text succeeds with an empty
// result.
bool Cp932ToUtf8(const char* text, std::string* out) {
  out->clear();
  const size_t length = std::strlen(text);
  if (length == 0) return true;
  bool ascii = true;
  for (size_t i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) {
    out->assign(text, length);
    return true;
  }
  iconv_t cd = ::iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Three output bytes per input byte cover the worst growth: a half-width katakana is one byte in
  // CP932 and three in UTF-8. The unused tail is cut off below.
  std::string result(length * 3 + 4, '\0');
  char* in = const_cast<char*>(text);
  size_t inLeft = length;
  char* o = result.data();
  size_t outLeft = result.size();
  const size_t rc = ::iconv(cd, &in, &inLeft, &o, &outLeft);
  ::iconv_close(cd);
  // Input left over means the text ended inside a character, which counts as invalid too.
  if (rc == static_cast<size_t>(-1) || inLeft != 0) return false;
  result.resize(result.size() - outLeft);
  *out = std::move(result);
  return true;
}

// Walks the path one component at a time, replacing each with the spelling found on disk, so later
// folders are opened under their real names. With a folder "Data" holding "Tex.bmp",
// "data\TEX.BMP" becomes "Data/Tex.bmp". `out` is written only on success.
bool ResolveWindowsPath(const char* cp932Path, std::string* out) {
  std::string utf8;
  if (!cp932Path || !Cp932ToUtf8(cp932Path, &utf8) || utf8.empty()) {
    VokLog("file", "\"%s\": not found: not a code page 932 name", cp932Path ? cp932Path : "(null)");
    return false;
  }
  // After conversion a backslash byte is always a separator (a CP932 trail
  // byte 0x5C has become part of a multi-byte character).
  std::vector<std::string> parts;
  std::string current;
  for (char c : utf8) {
    if (c == '\\' || c == '/') {
      // Empty components are dropped, so doubled or trailing separators change nothing: "a\\b\"
      // gives "a" and "b".
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  // Reached with separators alone, such as "\", which name no file.
  if (parts.empty()) return false;
  const bool absolute = utf8[0] == '\\' || utf8[0] == '/';
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Within the loop `path` is empty or ends in a slash, so a name can be appended directly; an
    // empty one stands for the current folder.
    const std::string folder = path.empty() ? "." : path;
    std::string candidate = path + part;
    // An exact match wins without a folder scan, which matters where names differing only in case
    // sit side by side. When a scan is needed, the first match readdir returns is taken.
    if (part != "." && part != ".." && !Exists(candidate)) {
      DIR* dir = ::opendir(folder.c_str());
      if (!dir) VokLog("file", "\"%s\": not found: cannot read the folder %s", utf8.c_str(), folder.c_str());
      if (!dir) return false;
      bool found = false;
      while (dirent* e = ::readdir(dir)) {
        if (SameNameNoCase(e->d_name, part)) {
          candidate = path + e->d_name;
          found = true;
          break;
        }
      }
      ::closedir(dir);
      if (!found)
        VokLog("file", "\"%s\": not found: no \"%s\" in %s, in any case", utf8.c_str(), part.c_str(), folder.c_str());
      if (!found) return false;
    }
    path = candidate;
    if (i + 1 < parts.size()) path += '/';
  }
  VokLog("file", "\"%s\" -> %s", utf8.c_str(), path.c_str());
  *out = path;
  return true;
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  // Without this test a self-move would release the very bytes it is meant to keep.
  if (this != &other) {
    Reset();
    heap_ = std::move(other.heap_);
    mapped_ = other.mapped_;
    size_ = other.size_;
    // The source must forget the mapping, or its destructor would unmap pages this object now
    // uses.
    other.mapped_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void FileBytes::Reset() {
  // munmap needs the mapped length, so `size_` is cleared only afterwards.
  if (mapped_) ::munmap(mapped_, size_);
  mapped_ = nullptr;
  heap_.reset();
  size_ = 0;
}

HRESULT ReadWindowsFile(const char* cp932Path, HRESULT missing, FileBytes* out) {
  // Whatever `out` held is released first, so after a failure it is empty rather than holding an
  // earlier file.
  out->Reset();
  std::string path;
  if (!ResolveWindowsPath(cp932Path, &path)) return missing;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) VokLog("file", "%s: cannot open: %s", path.c_str(), std::strerror(errno));
  if (fd < 0) return missing;
  struct stat st;
  // open with O_RDONLY also succeeds on a folder, so the type is checked on the descriptor before
  // its size is used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    VokLog("file", "%s: cannot read: not a regular file", path.c_str());
    ::close(fd);
    return missing;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // Mapping a regular file spares copying it; the pages are the page cache's.
  // A small file is read instead: mapping and unmapping its pages costs about
  // three times as much as copying them into memory the heap already holds
  // (see KeepFreedHeap).
  if (size >= kReadBelow) {
    // The mapping outlives the descriptor, which can be closed at once. If mmap fails, control
    // falls through to the heap read below.
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m != MAP_FAILED) {
      ::close(fd);
      out->mapped_ = static_cast<uint8_t*>(m);
      out->size_ = size;
      return S_OK;
    }
  }
  // An empty file still gets one byte, so data() is non-null while size() is 0.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!data) {
    ::close(fd);
    return E_OUTOFMEMORY;
  }
  size_t done = 0;
  // read may deliver less than asked, so it is repeated from where it stopped. A file that shrank
  // meanwhile ends the loop early and becomes E_FAIL.
  while (done < size) {
    const ssize_t n = ::read(fd, data.get() + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != size) return E_FAIL;
  out->heap_ = std::move(data);
  out->size_ = size;
  return S_OK;
}

}  // namespace vok::d3dx

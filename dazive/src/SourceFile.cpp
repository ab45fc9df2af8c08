// Reads a character file in chunks, so that a file that grows while it is
// read cannot push the size past the limit. Only regular files are read: a
// FIFO would block the load and a device may never end.
#include "SourceFile.h"

#include <dazive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vok_log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace dazive {

bool ReadSourceFile(const char* path, std::string& bytes, LoadReport& report) {
  // Non-blocking, so that opening a FIFO cannot wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  VokLog("file", "\"%s\" (character file, opened as written): %s", path, fd < 0 ? std::strerror(errno) : "opened");
  if (fd < 0) {
    report.AddFileProblem(VOK_ERR_OPEN, std::string("cannot open the file: ") + std::strerror(errno));
    return false;
  }
  struct stat info;
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    ::close(fd);
    report.AddFileProblem(VOK_ERR_OPEN, known && S_ISDIR(info.st_mode) ? "cannot open the file: it is a folder"
                                                                        : "cannot open the file: not a regular file");
    return false;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    report.AddFileProblem(VOK_ERR_OPEN, std::string("cannot open the file: ") + std::strerror(errno));
    return false;
  }
  bytes.clear();
  bool ok = true;
  try {
    char chunk[65536];
    for (;;) {
      const size_t got = std::fread(chunk, 1, sizeof chunk, file);
      if (got > 0) {
        if (bytes.size() + got > kMaxFileBytes) {
          report.AddFileProblem(VOK_ERR_LIMIT, "the file is larger than " + std::to_string(kMaxFileBytes) +
                                                   " bytes, the limit for a character file");
          ok = false;
          break;
        }
        bytes.append(chunk, got);
      }
      if (got < sizeof chunk) {
        if (std::ferror(file)) {
          report.AddFileProblem(VOK_ERR_OPEN, std::string("cannot read the file: ") + std::strerror(errno));
          ok = false;
        }
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    report.AddFileProblem(VOK_ERR_NO_MEMORY, "out of memory while reading the file");
    ok = false;
  }
  std::fclose(file);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace dazive

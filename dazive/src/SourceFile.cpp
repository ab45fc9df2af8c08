// Reads a character file in chunks, so that a pipe or a file that grows
// while it is read cannot push the size past the limit.
#include "SourceFile.h"

#include <dazive.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace dazive {

bool ReadSourceFile(const char* path, std::string& bytes, LoadReport& report) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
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

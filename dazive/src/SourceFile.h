// SourceFile.h - reads a whole character file into memory, refusing files
// far larger than any character.
#ifndef DAZIVE_SOURCE_FILE_H
#define DAZIVE_SOURCE_FILE_H

#include <cstddef>
#include <string>

#include "LoadReport.h"

namespace dazive {

// The largest character file a load reads: 16 MiB. The sample is a few
// hundred kilobytes; a file this size already holds millions of keys.
constexpr size_t kMaxFileBytes = size_t{16} << 20;

// Reads path into bytes. On failure reports VOK_ERR_OPEN (cannot open or
// read), VOK_ERR_LIMIT (larger than kMaxFileBytes) or VOK_ERR_NO_MEMORY, and
// returns false.
bool ReadSourceFile(const char* path, std::string& bytes, LoadReport& report);

}  // namespace dazive

#endif  // DAZIVE_SOURCE_FILE_H

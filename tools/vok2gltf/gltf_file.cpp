// .gltf and .glb files.
#include "gltf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vok2gltf {
namespace {

// Turns a finished Document into .glb or .gltf bytes and puts them on disk through a temporary
// file. Open must succeed before Commit, which builds the whole file in memory, writes it and
// renames it over the target. fd_ and temporary_ record what is still pending, and the destructor
// closes and unlinks whatever they name, so an abandoned run leaves an earlier output as it was.
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Base64(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    // A short last group is filled with zero bits and its unused digits become '='. The single
    // byte 0x4D gives b = 0x4D0000, digits 19 and 16, so "TQ==".
    const uint32_t b = uint32_t(data[i]) << 16 | (i + 1 < data.size() ? uint32_t(data[i + 1]) << 8 : 0) |
                       (i + 2 < data.size() ? data[i + 2] : 0);
    out.push_back(kDigits[(b >> 18) & 63]);
    out.push_back(kDigits[(b >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? kDigits[(b >> 6) & 63] : '=');
    out.push_back(i + 2 < data.size() ? kDigits[b & 63] : '=');
  }
  return out;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The mode an ordinary new file gets.
mode_t CurrentUmask() {
  // umask() reports the mask only by replacing it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::string GlbBytes(const Document& doc) {
  Json json = doc.json;
  // byteLength is the unpadded size, while the BIN chunk is padded to a multiple of 4: 5 bytes
  // give byteLength 5 and a chunk of 8.
  if (!doc.bin.empty()) json["buffers"] = Json::array({{{"byteLength", doc.bin.size()}}});
  std::string text = json.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<uint8_t> bin = doc.bin;
  while (bin.size() % 4) bin.push_back(0);
  std::string out;
  // Each chunk has 8 bytes of length and type before it. JSON of 20 bytes with 5 bytes of data
  // gives 12 + 8 + 20 + 8 + 8 = 56.
  const size_t total = 12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size());
  out.append("glTF");
  PutU32(&out, 2);
  PutU32(&out, static_cast<uint32_t>(total));
  PutU32(&out, static_cast<uint32_t>(text.size()));
  out.append("JSON");
  out.append(text);
  if (!bin.empty()) {
    PutU32(&out, static_cast<uint32_t>(bin.size()));
    out.append("BIN", 4);  // with its NUL
    out.append(reinterpret_cast<const char*>(bin.data()), bin.size());
  }
  return out;
}

std::string GltfText(const Document& doc) {
  Json json = doc.json;
  if (!doc.bin.empty()) {
    json["buffers"] = Json::array(
        {{{"byteLength", doc.bin.size()}, {"uri", "data:application/octet-stream;base64," + Base64(doc.bin)}}});
  }
  return json.dump(1) + "\n";
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = path + ": cannot write the output: it is a folder";
    return false;
  }
  temporary_ = path + ".partial-XXXXXX";
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) {
    *error = path + ": cannot write the output: " + std::strerror(errno);
    temporary_.clear();
    return false;
  }
  return true;
}

bool OutputFile::Commit(Document* doc, bool binary, std::string* error) {
  const std::string bytes = binary ? GlbBytes(*doc) : GltfText(*doc);
  // mkstemp makes the file private to its owner, so the usual mode is set before the rename: a
  // umask of 022 gives 0644.
  if (!WriteAll(fd_, bytes) || fchmod(fd_, 0666 & ~CurrentUmask()) != 0 || close(fd_) != 0) {
    fd_ = -1;
    *error = path_ + ": cannot write the output: " + std::strerror(errno);
    return false;
  }
  fd_ = -1;
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    *error = path_ + ": cannot write the output: " + std::strerror(errno);
    return false;
  }
  // Nothing is left to unlink; after a failed rename the name stays set and the destructor removes
  // the file.
  temporary_.clear();
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

}  // namespace vok2gltf

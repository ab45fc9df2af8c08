// A PNG writer with no library underneath: 8-bit RGB, one filter byte (none)
// per row, the image data in stored (uncompressed) deflate blocks. The scenes
// must build for the platform too, where no PNG library is at hand.
#include "scene.h"

#include <stdio.h>

namespace conformance {
namespace {

// The complement on entry and exit lets calls be chained: passing an earlier result as `crc`
// continues over the next bytes. With size 0 the value comes back unchanged.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // One step per bit, lowest bit first. For n = 128 seven shifts bring c down to 1, and the
      // eighth gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    // Reducing after every byte keeps both sums below 65521, so they fit their 16-bit halves. A
    // single byte 5 gives a = 6, b = 6 and the result 0x00060006.
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// The length counts the data alone, while the CRC covers type and data. An empty chunk such as
// IEND therefore has length 0 but still a CRC over its four type bytes.
void PutChunk(std::vector<uint8_t>& file, const char type[4], const std::vector<uint8_t>& data) {
  PutBE32(file, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  file.insert(file.end(), body.begin(), body.end());
  PutBE32(file, Crc32(body.data(), body.size()));
}

}  // namespace

bool WritePng(const Image& image, const char* path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height))
    return false;

  std::vector<uint8_t> raw;
  // Three bytes per pixel plus the filter byte of each row: 256 x 256 gives 256 * 769 = 196864
  // bytes.
  raw.reserve(size_t(image.height) * (size_t(image.width) * 3 + 1));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
      raw.push_back(uint8_t(p >> 16));
      raw.push_back(uint8_t(p >> 8));
      raw.push_back(uint8_t(p));
    }
  }

  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t pos = 0;
  do {
    size_t n = raw.size() - pos;
    // A stored block holds its length in 16 bits. 196864 bytes become three blocks of 65535 and a
    // last one of 259.
    if (n > 65535) n = 65535;
    bool last = pos + n == raw.size();
    // Bit 0 marks the final block and the zero type bits mean stored. The length follows low byte
    // first, then its complement: 259 is written 03 01 FC FE.
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(uint8_t(n));
    zlib.push_back(uint8_t(n >> 8));
    zlib.push_back(uint8_t(~n));
    zlib.push_back(uint8_t(~n >> 8));
    zlib.insert(zlib.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
    pos += n;
  } while (pos < raw.size());
  // The checksum is taken over the unpacked rows, not the blocks, and is stored high byte first,
  // unlike the block lengths.
  PutBE32(zlib, Adler32(raw));

  std::vector<uint8_t> header;
  PutBE32(header, uint32_t(image.width));
  PutBE32(header, uint32_t(image.height));
  header.push_back(8);  // bit depth
  header.push_back(2);  // colour type: RGB
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", {});

  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
  // Buffered data may only reach the disk on closing, so a failed fclose counts as a failed write.
  // It comes first in the condition so that the file is closed even after a short write.
  return fclose(f) == 0 && ok;
}

}  // namespace conformance

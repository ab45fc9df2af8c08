// MSZIP payload of compressed .x files: a DWORD with the size of the whole
// uncompressed file (header included), then blocks of WORD uncompressed size,
// WORD compressed size (counting the "CK" signature), "CK" and raw deflate
// data. Each block continues the previous one's history, so it is inflated
// with the previous block's output as its dictionary.
#include <zlib.h>

#include <cstring>
#include <new>

#include "x_errors.h"
#include "xfile.h"

namespace vok::d3dx {
namespace {

constexpr size_t kBlockMax = 32768;
// Deflate cannot expand more than about 1032:1; a block claiming more is corrupt.
constexpr size_t kMaxRatio = 1032;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

HRESULT InflateMszip(const uint8_t* payload, size_t size, std::vector<uint8_t>* out) {
  if (size < 4) return DXFILEERR_BADFILE;
  uint32_t total;
  std::memcpy(&total, payload, 4);
  if (total < 16) return DXFILEERR_BADFILECOMPRESSIONTYPE;
  const size_t expected = total - 16;

  // Walk the block headers first, so that sizes are checked before anything
  // is allocated.
  size_t declared = 0;
  for (size_t pos = 4; pos < size;) {
    if (size - pos < 6) return DXFILEERR_BADFILE;
    const size_t usize = Word(payload + pos);
    const size_t csize = Word(payload + pos + 2);
    if (csize < 2 || csize > size - pos - 4 || payload[pos + 4] != 'C' || payload[pos + 5] != 'K')
      return DXFILEERR_BADFILECOMPRESSIONTYPE;
    if (usize == 0 || usize > kBlockMax || usize > (csize - 2) * kMaxRatio + 64)
      return DXFILEERR_BADFILECOMPRESSIONTYPE;
    declared += usize;
    pos += 4 + csize;
  }
  if (declared != expected) return DXFILEERR_BADFILECOMPRESSIONTYPE;

  try {
    out->assign(expected, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  size_t written = 0;
  for (size_t pos = 4; pos < size && hr == S_OK;) {
    const size_t usize = Word(payload + pos);
    const size_t csize = Word(payload + pos + 2);
    if (written) {
      const size_t dict = written < kBlockMax ? written : kBlockMax;
      if (inflateSetDictionary(&zs, out->data() + written - dict, static_cast<uInt>(dict)) != Z_OK) {
        hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
        break;
      }
    }
    zs.next_in = const_cast<Bytef*>(payload + pos + 6);
    zs.avail_in = static_cast<uInt>(csize - 2);
    zs.next_out = out->data() + written;
    zs.avail_out = static_cast<uInt>(usize);
    const int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END || zs.avail_out != 0) hr = DXFILEERR_BADFILECOMPRESSIONTYPE;
    written += usize;
    pos += 4 + csize;
    inflateReset(&zs);
  }
  inflateEnd(&zs);
  if (FAILED(hr)) out->clear();
  return hr;
}

}  // namespace vok::d3dx

// libFuzzer target for the block decoder that works without the history:
// the input's first two bytes give the block's output size, the next two
// how much of the input after them is the history; the rest is the deflate
// stream. Decoded and finished from the history, it must give what zlib's
// inflate gives with the history as its dictionary, or fail where zlib does.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "block_inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t outSize = (data[0] | (data[1] << 8)) % 32769;
  const size_t historySize = std::min<size_t>(data[2] | (data[3] << 8), size - 4) % 32769;
  const std::vector<uint8_t> history(data + 4, data + 4 + historySize);
  // The stream in an allocation of its own size, so that reading past it is seen.
  const std::vector<uint8_t> stream(data + 4 + historySize, data + size);

  std::vector<uint8_t> expected(outSize + 1);
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  if (historySize) inflateSetDictionary(&zs, history.data(), static_cast<uInt>(historySize));
  zs.next_in = const_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  zs.next_out = expected.data();
  zs.avail_out = static_cast<uInt>(outSize);
  const bool zlibOk = outSize && inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.avail_out == 0;
  inflateEnd(&zs);

  static vok::d3dx::BlockDecoder decoder;
  std::vector<uint16_t> symbols(outSize + vok::d3dx::BlockDecoder::kSlack);
  std::vector<uint8_t> got(outSize + 1);
  bool ok = outSize && decoder.Decode(stream.data(), stream.size(), symbols.data(), outSize) &&
            decoder.Reach() <= historySize;
  if (ok) vok::d3dx::BlockDecoder::Finish(symbols.data(), outSize, history.data() + historySize, historySize, got.data());
  if (ok != zlibOk) std::abort();
  if (ok && std::memcmp(got.data(), expected.data(), outSize) != 0) std::abort();
  return 0;
}

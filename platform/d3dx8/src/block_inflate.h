// A raw deflate decoder for one MSZIP block that does not need the history
// before the block: bytes copied from before the block's start come out as
// markers that name how far back the byte is, and are filled in later, once
// the bytes before the block are known. Blocks can so be decoded side by
// side, each on its own core, with a short serial pass to finish them.
#ifndef VOK_D3DX8_BLOCK_INFLATE_H
#define VOK_D3DX8_BLOCK_INFLATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vok::d3dx {

// A byte copied from before the block: its place in the block's output and
// how far before the block's start its source lies (1 to 32768), packed as
// place << 16 | (back - 1).
using HistoryRef = uint32_t;

class BlockDecoder {
 public:
  BlockDecoder();

  // Decodes the deflate stream [in, in + inSize), which must end (a final
  // block) having made exactly outSize bytes. Bytes made within it go to
  // out; those that come from before its start are left as 0 in out and
  // listed in refs, in increasing place. False on a damaged or short
  // stream, one that reads past its input, or one that makes more or fewer
  // bytes; out may then hold anything.
  bool Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, std::vector<HistoryRef>* refs);

  // Fills in the listed bytes of a block decoded at out from the `history`
  // bytes right before it (out[-history] .. out[-1] may be read); false when
  // one reaches further back than that.
  static bool Resolve(uint8_t* out, size_t history, const std::vector<HistoryRef>& refs);

 private:
  // Decoding tables: a primary table indexed by the next bits of the input,
  // with subtables for the longer codes.
  static constexpr unsigned kLitBits = 10, kDistBits = 8;
  static constexpr size_t kLitSize = (size_t(1) << kLitBits) + 288 * 32;
  static constexpr size_t kDistSize = (size_t(1) << kDistBits) + 32 * 128;

  bool Blocks(const uint8_t* in, size_t inSize, size_t outSize);
  bool DynamicTables();
  bool Codes(const uint32_t* lit, const uint32_t* dist, size_t outSize);
  bool Stored(size_t outSize);

  // The input as bits, least significant first; past the end it reads
  // zeros and counts them, so that a stream that uses them is refused.
  void Refill();
  uint64_t bits_ = 0;
  unsigned count_ = 0;
  unsigned overrun_ = 0;
  const uint8_t* in_ = nullptr;
  const uint8_t* inEnd_ = nullptr;

  // The output as 16-bit symbols: bytes below 256, markers of bytes from
  // before the block from 256 up (256 + back - 1).
  std::vector<uint16_t> symbols_;
  size_t pos_ = 0;

  uint32_t fixedLit_[kLitSize];
  uint32_t fixedDist_[kDistSize];
  uint32_t lit_[kLitSize];
  uint32_t dist_[kDistSize];
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_BLOCK_INFLATE_H

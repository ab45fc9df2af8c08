// A raw deflate decoder for one MSZIP block that does not need the history
// before the block: bytes copied from before the block's start come out as
// markers that name how far back the byte is, and are filled in later, once
// the bytes before the block are known. Blocks can so be decoded ahead, on
// other cores, with a short pass in order to finish them.
#ifndef VOK_D3DX8_BLOCK_INFLATE_H
#define VOK_D3DX8_BLOCK_INFLATE_H

#include <cstddef>
#include <cstdint>

namespace vok::d3dx {

class BlockDecoder {
 public:
  // Symbols: a symbol below 256 is a byte the block made; one from 256 up
  // is the byte `256 + 32768 - symbol` places before the block's start.
  static constexpr size_t kWindow = 32768;
  // The symbol array needs this many entries past the output's end.
  static constexpr size_t kSlack = 16;

  BlockDecoder();

  // Decodes the deflate stream [in, in + inSize), which must end (a final
  // block) having made exactly outSize symbols, into symbols[0, outSize).
  // False on a damaged or short stream, one that reads past its input, or
  // one that makes more or fewer bytes; the symbols may then hold anything.
  bool Decode(const uint8_t* in, size_t inSize, uint16_t* symbols, size_t outSize);
  // How far before the block's start the last stream decoded reached (0:
  // not at all).
  size_t Reach() const { return reach_; }

  // The block's bytes from its symbols: `before` points right after the
  // history, of which `history` bytes are there (at least the block's
  // reach, checked by the caller).
  static void Finish(const uint16_t* symbols, size_t n, const uint8_t* before, size_t history, uint8_t* out);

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

  uint16_t* symbols_ = nullptr;
  size_t pos_ = 0;
  size_t reach_ = 0;

  uint32_t fixedLit_[kLitSize];
  uint32_t fixedDist_[kDistSize];
  uint32_t lit_[kLitSize];
  uint32_t dist_[kDistSize];
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_BLOCK_INFLATE_H

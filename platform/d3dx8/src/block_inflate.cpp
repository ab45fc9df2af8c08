// Table-driven raw deflate decoding into 16-bit symbols: a symbol below 256
// is a byte the block made, one from 256 up a byte from before the block
// (256 + 32768 - how far back). Copies move symbols, so a copy of a copy of
// the history stays a marker until the history is known.
//
// The rules on what is damaged follow zlib's inflate: code lengths that
// over-subscribe, incomplete codes (except a single code of one bit), more
// than 286 length or 30 distance codes, a length code list without an end
// of block, a repeat with nothing before it, lengths past the list, the
// length codes 286-287 and distance codes 30-31 of the fixed code, a stored
// block whose length check fails, and reading past the input.
#include "block_inflate.h"

#include <cstring>

namespace vok::d3dx {
namespace {

// A table entry: bits to take [0,5), kind [5,8), extra bits or, for a link,
// the subtable's index bits [8,13), value [16,32) (a byte, a base, or the
// subtable's start).
enum Kind : uint32_t { kLiteral = 0, kCopy = 1, kEnd = 2, kLink = 3, kBad = 4 };

constexpr uint32_t Entry(uint32_t take, Kind kind, uint32_t extra, uint32_t value) {
  return take | (kind << 5) | (extra << 8) | (value << 16);
}
inline uint32_t Take(uint32_t e) { return e & 31; }
inline uint32_t KindOf(uint32_t e) { return (e >> 5) & 7; }
inline uint32_t Extra(uint32_t e) { return (e >> 8) & 31; }
inline uint32_t Value(uint32_t e) { return e >> 16; }

constexpr uint32_t kInvalid = Entry(1, kBad, 0, 0);

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// What a symbol of each alphabet decodes to, taking `take` bits.
uint32_t LiteralEntry(unsigned symbol, uint32_t take) {
  if (symbol < 256) return Entry(take, kLiteral, 0, symbol);
  if (symbol == 256) return Entry(take, kEnd, 0, 0);
  if (symbol < 286) return Entry(take, kCopy, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
  return Entry(take, kBad, 0, 0);
}
uint32_t DistanceEntry(unsigned symbol, uint32_t take) {
  if (symbol < 30) return Entry(take, kCopy, kDistExtra[symbol], kDistBase[symbol]);
  return Entry(take, kBad, 0, 0);
}
uint32_t CodeLengthEntry(unsigned symbol, uint32_t take) { return Entry(take, kLiteral, 0, symbol); }

uint32_t Reverse(uint32_t code, unsigned length) {
  uint32_t r = 0;
  for (unsigned i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

// Builds a decoding table from code lengths. `kind` 0: literals/lengths,
// 1: distances, 2: code lengths (which may not be incomplete, nor empty).
// An empty code of the others gives a table of invalid entries.
bool BuildTable(const uint8_t* lengths, unsigned count, uint32_t* table, unsigned primary, int kind) {
  unsigned n[16] = {};
  for (unsigned s = 0; s < count; ++s) ++n[lengths[s]];
  n[0] = 0;
  int left = 1;
  unsigned longest = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    left = 2 * left - static_cast<int>(n[len]);
    if (left < 0) return false;  // over-subscribed
    if (n[len]) longest = len;
  }
  const size_t primarySize = size_t(1) << primary;
  for (size_t i = 0; i < primarySize; ++i) table[i] = kInvalid;
  if (longest == 0) return kind != 2;
  if (left > 0 && (kind == 2 || longest != 1)) return false;  // incomplete

  // Canonical codes, reversed to the order the bits arrive in.
  uint32_t next[16];
  uint32_t code = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    code = (code + n[len - 1]) << 1;
    next[len] = code;
  }
  uint32_t codes[288];
  uint8_t longestOf[1 << 10] = {};  // per primary index: the longest code under it
  for (unsigned s = 0; s < count; ++s) {
    const unsigned len = lengths[s];
    if (!len) continue;
    codes[s] = Reverse(next[len]++, len);
    if (len > primary) {
      uint8_t& l = longestOf[codes[s] & (primarySize - 1)];
      if (len > l) l = static_cast<uint8_t>(len);
    }
  }
  // Subtables after the primary table, in order of their index.
  size_t used = primarySize;
  for (size_t i = 0; i < primarySize; ++i) {
    if (!longestOf[i]) continue;
    const unsigned bits = longestOf[i] - primary;
    table[i] = Entry(primary, kLink, bits, static_cast<uint32_t>(used));
    for (size_t k = 0; k < (size_t(1) << bits); ++k) table[used + k] = kInvalid;
    used += size_t(1) << bits;
  }
  for (unsigned s = 0; s < count; ++s) {
    const unsigned len = lengths[s];
    if (!len) continue;
    auto entry = [&](uint32_t take) {
      return kind == 0 ? LiteralEntry(s, take) : kind == 1 ? DistanceEntry(s, take) : CodeLengthEntry(s, take);
    };
    if (len <= primary) {
      const uint32_t e = entry(len);
      for (size_t i = codes[s]; i < primarySize; i += size_t(1) << len) table[i] = e;
    } else {
      const uint32_t link = table[codes[s] & (primarySize - 1)];
      const size_t start = Value(link);
      const unsigned bits = Extra(link);
      const unsigned rest = len - primary;
      const uint32_t e = entry(rest);
      for (size_t i = codes[s] >> primary; i < (size_t(1) << bits); i += size_t(1) << rest) table[start + i] = e;
    }
  }
  return true;
}

}  // namespace

BlockDecoder::BlockDecoder() {
  uint8_t lengths[288];
  for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  BuildTable(lengths, 288, fixedLit_, kLitBits, 0);
  for (unsigned s = 0; s < 32; ++s) lengths[s] = 5;
  BuildTable(lengths, 32, fixedDist_, kDistBits, 1);
}

inline void BlockDecoder::Refill() {
  if (inEnd_ - in_ >= 8) {
    uint64_t v;
    std::memcpy(&v, in_, 8);
    bits_ |= v << count_;
    in_ += (63 - count_) >> 3;
    count_ |= 56;
    return;
  }
  while (count_ <= 56) {
    uint64_t byte = 0;
    if (in_ < inEnd_) byte = *in_++;
    else ++overrun_;
    bits_ |= byte << count_;
    count_ += 8;
  }
}

bool BlockDecoder::Decode(const uint8_t* in, size_t inSize, uint16_t* symbols, size_t outSize) {
  symbols_ = symbols;
  return Blocks(in, inSize, outSize);
}

void BlockDecoder::Finish(const uint16_t* s, size_t n, const uint8_t* before, size_t history, uint8_t* out) {
  if (history == 0) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(s[i]);
    return;
  }
  // One table from symbol to byte: the bytes themselves, then the history.
  uint8_t table[256 + kWindow];
  for (unsigned i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  const size_t h = history < kWindow ? history : kWindow;
  std::memcpy(table + 256 + kWindow - h, before - h, h);
  for (size_t i = 0; i < n; ++i) out[i] = table[s[i]];
}

bool BlockDecoder::Blocks(const uint8_t* in, size_t inSize, size_t outSize) {
  in_ = in;
  inEnd_ = in + inSize;
  bits_ = 0;
  count_ = 0;
  overrun_ = 0;
  pos_ = 0;
  reach_ = 0;
  for (;;) {
    Refill();
    const unsigned header = static_cast<unsigned>(bits_ & 7);
    bits_ >>= 3;
    count_ -= 3;
    bool ok;
    switch (header >> 1) {
      case 0: ok = Stored(outSize); break;
      case 1: ok = Codes(fixedLit_, fixedDist_, outSize); break;
      case 2: ok = DynamicTables() && Codes(lit_, dist_, outSize); break;
      default: ok = false; break;
    }
    if (!ok || overrun_ > 8) return false;
    if (header & 1) break;
  }
  // The last block must end within the input and fill the output exactly.
  return count_ >= 8 * overrun_ && pos_ == outSize;
}

bool BlockDecoder::Stored(size_t outSize) {
  // To the next byte, then back to the first byte not yet taken.
  count_ &= ~7u;
  const unsigned buffered = count_ >> 3;
  if (buffered < overrun_) return false;
  in_ -= buffered - overrun_;
  bits_ = 0;
  count_ = 0;
  overrun_ = 0;
  if (inEnd_ - in_ < 4) return false;
  const unsigned len = in_[0] | (in_[1] << 8);
  const unsigned nlen = in_[2] | (in_[3] << 8);
  in_ += 4;
  if (len != (~nlen & 0xFFFFu)) return false;
  if (static_cast<size_t>(inEnd_ - in_) < len || outSize - pos_ < len) return false;
  uint16_t* s = symbols_ + pos_;
  for (unsigned i = 0; i < len; ++i) s[i] = in_[i];
  in_ += len;
  pos_ += len;
  return true;
}

bool BlockDecoder::DynamicTables() {
  Refill();
  const unsigned nlit = static_cast<unsigned>(bits_ & 31) + 257;
  const unsigned ndist = static_cast<unsigned>((bits_ >> 5) & 31) + 1;
  const unsigned ncode = static_cast<unsigned>((bits_ >> 10) & 15) + 4;
  bits_ >>= 14;
  count_ -= 14;
  if (nlit > 286 || ndist > 30) return false;
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < ncode; ++i) {
    if (count_ < 3) Refill();
    codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(bits_ & 7);
    bits_ >>= 3;
    count_ -= 3;
  }
  uint32_t codeTable[1 << 7];
  if (!BuildTable(codeLengths, 19, codeTable, 7, 2)) return false;
  uint8_t lengths[286 + 30];
  const unsigned total = nlit + ndist;
  for (unsigned i = 0; i < total;) {
    if (count_ < 16) Refill();
    if (overrun_ > 8) return false;
    const uint32_t e = codeTable[bits_ & 127];
    bits_ >>= Take(e);
    count_ -= Take(e);
    const unsigned symbol = Value(e);
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    unsigned repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + static_cast<unsigned>(bits_ & 3);
      bits_ >>= 2;
      count_ -= 2;
    } else if (symbol == 17) {
      repeat = 3 + static_cast<unsigned>(bits_ & 7);
      bits_ >>= 3;
      count_ -= 3;
    } else {
      repeat = 11 + static_cast<unsigned>(bits_ & 127);
      bits_ >>= 7;
      count_ -= 7;
    }
    if (repeat > total - i) return false;
    std::memset(lengths + i, value, repeat);
    i += repeat;
  }
  if (lengths[256] == 0) return false;  // no end of block
  return BuildTable(lengths, nlit, lit_, kLitBits, 0) && BuildTable(lengths + nlit, ndist, dist_, kDistBits, 1);
}

bool BlockDecoder::Codes(const uint32_t* lit, const uint32_t* dist, size_t outSize) {
  constexpr uint64_t kLitMask = (uint64_t(1) << kLitBits) - 1;
  constexpr uint64_t kDistMask = (uint64_t(1) << kDistBits) - 1;
  uint16_t* const s = symbols_;
  size_t pos = pos_;
  uint64_t bits = bits_;
  unsigned count = count_;
  bool ok = false;
  for (;;) {
    if (count < 48) {
      bits_ = bits;
      count_ = count;
      Refill();
      if (overrun_ > 8) break;
      bits = bits_;
      count = count_;
    }
    uint32_t e = lit[bits & kLitMask];
    if (KindOf(e) == kLink) {
      bits >>= Take(e);
      count -= Take(e);
      e = lit[Value(e) + (bits & ((uint64_t(1) << Extra(e)) - 1))];
    }
    bits >>= Take(e);
    count -= Take(e);
    const uint32_t kind = KindOf(e);
    if (kind == kLiteral) {
      if (pos >= outSize) break;
      s[pos++] = static_cast<uint16_t>(Value(e));
      continue;
    }
    if (kind != kCopy) {
      ok = kind == kEnd;
      break;
    }
    const size_t length = Value(e) + (bits & ((uint64_t(1) << Extra(e)) - 1));
    bits >>= Extra(e);
    count -= Extra(e);
    uint32_t d = dist[bits & kDistMask];
    if (KindOf(d) == kLink) {
      bits >>= Take(d);
      count -= Take(d);
      d = dist[Value(d) + (bits & ((uint64_t(1) << Extra(d)) - 1))];
    }
    bits >>= Take(d);
    count -= Take(d);
    if (KindOf(d) != kCopy) break;
    const size_t distance = Value(d) + (bits & ((uint64_t(1) << Extra(d)) - 1));
    bits >>= Extra(d);
    count -= Extra(d);
    if (length > outSize - pos) break;
    uint16_t* to = s + pos;
    size_t n = length;
    if (distance > pos) {
      // From before the block: markers of how far back each byte is.
      const size_t back = distance - pos;
      const size_t before = back < n ? back : n;
      if (back > reach_) reach_ = back;
      for (size_t i = 0; i < before; ++i) to[i] = static_cast<uint16_t>(256 + kWindow - back + i);
      to += before;
      n -= before;
    }
    const uint16_t* from = to - distance;
    if (distance >= 8) {
      // Eight symbols at a time; may write up to seven past the copy, into
      // the slack or what comes next.
      for (size_t i = 0; i < n; i += 8) std::memcpy(to + i, from + i, 16);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    pos += length;
  }
  pos_ = pos;
  bits_ = bits;
  count_ = count;
  return ok;
}

}  // namespace vok::d3dx

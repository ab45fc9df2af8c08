// Token reader for the binary encoding of .x files: 16-bit token ids, some
// followed by a record (names, strings, integer and float lists).
#ifndef VOK_D3DX8_X_BINARY_READER_H
#define VOK_D3DX8_X_BINARY_READER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mszip.h"
#include "x_tokens.h"

namespace vok::d3dx {

class BinaryReader {
 public:
  enum : uint16_t {
    kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
    kOpenBrace = 10, kCloseBrace = 11, kComma = 19, kSemicolon = 20, kTemplate = 31,
  };

  // The stream is [begin, end); with a source, only what the source reports
  // as there may be read, and the reader waits for the rest as it goes.
  BinaryReader(const uint8_t* begin, const uint8_t* end, bool doubles, ByteSource* source = nullptr)
      : begin_(begin), p_(begin), end_(source ? begin : end), limit_(end), source_(source),
        floatSize_(doubles ? 8 : 4) {}

  size_t Tell() const { return static_cast<size_t>(p_ - begin_); }
  // With a source, the bytes there are asked for again: those behind the
  // reader may have been let go.
  void Seek(size_t offset) {
    p_ = begin_ + offset;
    if (source_) end_ = p_;
    listLeft_ = 0;
  }
  uint64_t MaxValues() const { return listLeft_ + static_cast<uint64_t>(limit_ - p_) / 4; }

  Tok Peek() {
    if (listLeft_) return Tok::Value;
    SkipSeparators();
    uint16_t t;
    if (!PeekId(&t)) return Tok::End;
    switch (t) {
      case kName: return Tok::Name;
      case kOpenBrace: return Tok::LBrace;
      case kCloseBrace: return Tok::RBrace;
      case kGuid: return Tok::Guid;
      case kTemplate: return Tok::Template;
      default: return Tok::Value;
    }
  }

  bool Consume(Tok t) {
    if (Peek() != t) return false;
    p_ += 2;
    if (t == Tok::Guid) return Advance(16);
    return true;
  }

  bool ReadName(std::string_view* name) {
    if (Peek() != Tok::Name) return false;
    p_ += 2;
    uint32_t n;
    if (!ReadU32(&n) || !Need(n)) return false;
    *name = std::string_view(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

  bool ReadOptionalName(std::string_view* name) {
    *name = {};
    if (Peek() != Tok::Name) return true;
    return ReadName(name);
  }

  bool ReadDword(uint32_t* out) { return ReadDwords(out, 1); }

  bool ReadDwords(uint32_t* out, size_t n) {
    while (n) {
      if (!listLeft_ && !StartList(kIntegerList)) return false;
      if (listKind_ != kIntegerList) return false;
      const size_t k = n < listLeft_ ? n : listLeft_;
      if (!Need(4 * k)) return false;
      std::memcpy(out, p_, 4 * k);
      p_ += 4 * k;
      out += k;
      n -= k;
      listLeft_ -= static_cast<uint32_t>(k);
    }
    return true;
  }

  // The integers left in the current list, for reading in place; null when
  // the next value is not in an integer list.
  const uint8_t* IntegerRun(uint32_t* count) {
    *count = listKind_ == kIntegerList ? listLeft_ : 0;
    if (!*count) return nullptr;
    if (source_) {
      // Only what has arrived, waiting for a good part of the list first.
      const size_t wanted = std::min<size_t>(*count, 1 << 16);
      Need(4 * wanted);
      *count = static_cast<uint32_t>(std::min<size_t>(*count, static_cast<size_t>(end_ - p_) / 4));
    }
    return *count ? p_ : nullptr;
  }
  void SkipIntegers(uint32_t n) {
    p_ += 4 * static_cast<size_t>(n);
    listLeft_ -= n;
  }

  bool ReadFloat(float* out) { return ReadFloats(out, 1); }

  bool ReadFloats(float* out, size_t n) {
    while (n) {
      if (!listLeft_ && !StartList(kFloatList)) return false;
      if (listKind_ != kFloatList) return false;
      const size_t k = n < listLeft_ ? n : listLeft_;
      if (!Need(floatSize_ * k)) return false;
      if (floatSize_ == 4) {
        std::memcpy(out, p_, 4 * k);
      } else {
        for (size_t i = 0; i < k; ++i) {
          double d;
          std::memcpy(&d, p_ + 8 * i, 8);
          out[i] = static_cast<float>(d);
        }
      }
      p_ += floatSize_ * k;
      out += k;
      n -= k;
      listLeft_ -= static_cast<uint32_t>(k);
    }
    return true;
  }

  bool ReadString(std::string* out) {
    if (listLeft_) return false;
    SkipSeparators();
    uint16_t t;
    if (!PeekId(&t) || t != kString) return false;
    p_ += 2;
    uint32_t n;
    if (!ReadU32(&n) || !Need(n)) return false;
    const char* s = reinterpret_cast<const char*>(p_);
    // Writers include the terminating NUL in the count now and then.
    size_t len = n;
    while (len && s[len - 1] == '\0') --len;
    out->assign(s, len);
    p_ += n;
    return true;
  }

  // Passes over the rest of an object whose `{` has been consumed.
  bool SkipBody() {
    listLeft_ = 0;
    int depth = 1;
    for (;;) {
      uint16_t t;
      if (!PeekId(&t)) return false;
      p_ += 2;
      uint32_t n = 0;
      switch (t) {
        case kName:
        case kString:
          if (!ReadU32(&n) || !Advance(n)) return false;
          break;
        case kInteger:
          if (!Advance(4)) return false;
          break;
        case kGuid:
          if (!Advance(16)) return false;
          break;
        case kIntegerList:
        case kFloatList: {
          if (!ReadU32(&n)) return false;
          const uint64_t bytes = static_cast<uint64_t>(n) * (t == kIntegerList ? 4 : floatSize_);
          if (!Advance(bytes)) return false;
          break;
        }
        case kOpenBrace:
          ++depth;
          break;
        case kCloseBrace:
          if (--depth == 0) return true;
          break;
        default:
          if (t > 53 || t == 4 || (t > 20 && t < 31) || (t > 31 && t < 40)) return false;
          break;
      }
    }
  }

 private:
  // True when n more bytes are in the stream, waiting for them to arrive.
  bool Need(uint64_t n) {
    if (n <= static_cast<uint64_t>(end_ - p_)) return true;
    if (!source_ || n > static_cast<uint64_t>(limit_ - p_)) return false;
    const size_t total = static_cast<size_t>(limit_ - begin_);
    const size_t want = std::min(total, static_cast<size_t>(p_ - begin_) + static_cast<size_t>(n) + (1 << 20));
    end_ = begin_ + std::min(total, source_->WaitFor(static_cast<size_t>(p_ - begin_), want));
    return n <= static_cast<uint64_t>(end_ - p_);
  }
  bool PeekId(uint16_t* t) {
    if (!Need(2)) return false;
    std::memcpy(t, p_, 2);
    return true;
  }
  bool ReadU32(uint32_t* v) {
    if (!Need(4)) return false;
    std::memcpy(v, p_, 4);
    p_ += 4;
    return true;
  }
  bool Advance(uint64_t n) {
    if (!Need(n)) return false;
    p_ += n;
    return true;
  }
  void SkipSeparators() {
    uint16_t t;
    while (PeekId(&t) && (t == kComma || t == kSemicolon)) p_ += 2;
  }

  // Starts the next value record: a list of `kind`, or a single integer.
  bool StartList(uint16_t kind) {
    for (;;) {
      SkipSeparators();
      uint16_t t;
      if (!PeekId(&t)) return false;
      if (t == kInteger && kind == kIntegerList) {
        if (!Need(6)) return false;
        p_ += 2;
        listKind_ = kIntegerList;
        listLeft_ = 1;
        return true;
      }
      if (t != kIntegerList && t != kFloatList) return false;
      p_ += 2;
      uint32_t n;
      if (!ReadU32(&n)) return false;
      const uint64_t bytes = static_cast<uint64_t>(n) * (t == kIntegerList ? 4 : floatSize_);
      if (bytes > static_cast<uint64_t>(limit_ - p_)) return false;
      listKind_ = t;
      listLeft_ = n;
      if (n) return true;
      // An empty list holds nothing to read; go on to the next record.
    }
  }

  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;    // what may be read now
  const uint8_t* limit_;  // the end of the whole stream
  ByteSource* source_;
  size_t floatSize_;
  uint32_t listLeft_ = 0;
  uint16_t listKind_ = 0;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_BINARY_READER_H

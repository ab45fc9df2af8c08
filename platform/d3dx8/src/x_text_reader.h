// Token reader for the text encoding of .x files.
#ifndef VOK_D3DX8_X_TEXT_READER_H
#define VOK_D3DX8_X_TEXT_READER_H

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mszip.h"
#include "x_tokens.h"

namespace vok::d3dx {

class TextReader {
 public:
  // The text is [begin, end); with a source, only what the source reports
  // as there may be read, and the reader waits for the rest as it goes.
  TextReader(const char* begin, const char* end, ByteSource* source = nullptr)
      : begin_(begin), p_(begin), end_(source ? begin : end), limit_(end), source_(source) {}

  size_t Tell() const { return static_cast<size_t>(p_ - begin_); }
  // With a source, the text there is asked for again: what is behind the
  // reader may have been let go.
  void Seek(size_t offset) {
    p_ = begin_ + offset;
    if (source_) end_ = p_;
  }
  // An upper bound on how many values the rest of the text can hold.
  uint64_t MaxValues() const { return static_cast<uint64_t>(limit_ - p_) / 2 + 1; }

  // Line and column (1-based) of a position already read, counted as in the
  // whole file: the 16-byte header opens line 1. With a source, the text is
  // asked for again piece by piece from the start.
  void Place(size_t offset, uint32_t* line, uint32_t* column) {
    const size_t at = std::min(offset, static_cast<size_t>(source_ ? limit_ - begin_ : end_ - begin_));
    const size_t resume = Tell();
    uint32_t lines = 1;
    size_t lineStart = SIZE_MAX;
    for (size_t q = 0; q < at;) {
      const size_t there = source_ ? std::min(at, source_->WaitFor(q, at)) : at;
      if (there <= q) break;
      for (const char* c = begin_ + q; c < begin_ + there;) {
        const void* nl = std::memchr(c, '\n', static_cast<size_t>(begin_ + there - c));
        if (!nl) break;
        c = static_cast<const char*>(nl) + 1;
        ++lines;
        lineStart = static_cast<size_t>(c - begin_);
      }
      q = there;
    }
    Seek(resume);
    *line = lines;
    *column = static_cast<uint32_t>(lineStart != SIZE_MAX ? at - lineStart + 1 : at + 17);
  }

  Tok Peek() {
    SkipFill();
    if (p_ >= end_) return Tok::End;
    const unsigned char c = static_cast<unsigned char>(*p_);
    switch (c) {
      case '{': return Tok::LBrace;
      case '}': return Tok::RBrace;
      case '<': return Tok::Guid;
      default: break;
    }
    if (IsNameStart(c)) {
      const char* q = p_;
      while (q < end_ && IsNameChar(static_cast<unsigned char>(*q))) ++q;
      if (q - p_ == 8 && EqualsNoCase(std::string_view(p_, 8), "template")) return Tok::Template;
      return Tok::Name;
    }
    return Tok::Value;
  }

  // Consumes the token Peek reported (braces, the template keyword, a GUID).
  bool Consume(Tok t) {
    if (Peek() != t) return false;
    if (t == Tok::Template) {
      p_ += 8;
    } else if (t == Tok::Guid) {
      if (!SkipPast('>')) return false;
    } else {
      ++p_;
    }
    return true;
  }

  bool ReadName(std::string_view* name) {
    SkipFill();
    const char* q = p_;
    while (q < end_ && IsNameChar(static_cast<unsigned char>(*q))) ++q;
    if (q == p_) return false;
    *name = std::string_view(p_, static_cast<size_t>(q - p_));
    p_ = q;
    return true;
  }

  // An object's optional name between its type and its `{`.
  bool ReadOptionalName(std::string_view* name) {
    SkipFill();
    *name = {};
    if (p_ < end_ && *p_ == '{') return true;
    return ReadName(name);
  }

  bool ReadDword(uint32_t* out) {
    SkipFill();
    const char* q = p_;
    uint64_t v = 0;
    while (q < end_ && static_cast<unsigned>(*q - '0') < 10) {
      v = v * 10 + static_cast<unsigned>(*q - '0');
      if (v > 0xFFFFFFFFull) return false;
      ++q;
    }
    if (q == p_) return false;
    p_ = q;
    *out = static_cast<uint32_t>(v);
    return true;
  }

  bool ReadDwords(uint32_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (!ReadDword(out + i)) return false;
    return true;
  }

  // Text has no runs of integers to read in place.
  const uint8_t* IntegerRun(uint32_t* count) const {
    *count = 0;
    return nullptr;
  }
  void SkipIntegers(uint32_t) {}

  bool ReadFloat(float* out) {
    SkipFill();
    if (p_ < end_ && *p_ == '+') ++p_;
    if (FastFloat(out)) return true;
    const std::from_chars_result r = std::from_chars(p_, end_, *out);
    if (r.ec != std::errc()) {
      // Out of range still consumed a number; anything else is not one.
      if (r.ec != std::errc::result_out_of_range || r.ptr == p_) return false;
      *out = 0.0f;
    }
    p_ = r.ptr;
    // Some exporters write undefined values as 1.#IND00 or 1.#QNAN0: zero.
    if (p_ < end_ && *p_ == '#') {
      while (p_ < end_ && (*p_ == '#' || IsNameChar(static_cast<unsigned char>(*p_)))) ++p_;
      *out = 0.0f;
    }
    return true;
  }

  bool ReadFloats(float* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (!ReadFloat(out + i)) return false;
    return true;
  }

  bool ReadString(std::string* out) {
    SkipFill();
    if (p_ >= end_ || *p_ != '"') return false;
    const size_t start = static_cast<size_t>(p_ + 1 - begin_);
    ++p_;
    hold_ = start;  // held while the string is read
    const bool closed = SkipPast('"');
    hold_ = SIZE_MAX;
    if (!closed) return false;
    out->assign(begin_ + start, p_ - 1);
    return true;
  }

  // Passes over the rest of an object whose `{` has been consumed, nested
  // objects included.
  bool SkipBody() {
    int depth = 1;
    for (;;) {
      if (end_ - p_ <= 1 && !More() && p_ >= end_) return false;
      const char c = *p_++;
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) return true;
      } else if (c == '"') {
        if (!SkipPast('"')) return false;
      } else if (c == '#' || (c == '/' && p_ < end_ && *p_ == '/')) {
        SkipLine();
      }
    }
  }

  // The common plain form, [-]digits[.digits] with at most 15 significant
  // digits and nothing special after it: the decimal is exact as a double
  // mantissa and power of ten, so one division rounds it. Anything else
  // goes to from_chars.
  bool FastFloat(float* out) {
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* q = p_;
    const bool negative = q < end_ && *q == '-';
    if (negative) ++q;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    const char* start = q;
    while (q < end_ && static_cast<unsigned>(*q - '0') < 10) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
      ++q;
      ++digits;
    }
    if (q == start) return false;
    if (q < end_ && *q == '.') {
      ++q;
      while (q < end_ && static_cast<unsigned>(*q - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        ++q;
        ++digits;
        ++fraction;
      }
    }
    if (digits > 15) return false;
    if (q < end_ && (*q == 'e' || *q == 'E' || *q == '#' || *q == 'x' || *q == 'X')) return false;
    double v = static_cast<double>(mantissa) / kPow10[fraction];
    *out = static_cast<float>(negative ? -v : v);
    p_ = q;
    return true;
  }

  static bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  }

 private:
  static bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  }
  static bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-'; }

  void SkipLine() {
    for (;;) {
      const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
      if (nl) {
        p_ = static_cast<const char*>(nl) + 1;
        return;
      }
      p_ = end_;
      if (!More()) return;
    }
  }

  // Moves to just past the next `c`; false when the text ends first.
  bool SkipPast(char c) {
    for (;;) {
      const void* hit = std::memchr(p_, c, static_cast<size_t>(end_ - p_));
      if (hit) {
        p_ = static_cast<const char*>(hit) + 1;
        return true;
      }
      p_ = end_;
      if (!More()) return false;
    }
  }

  // Whitespace, separators and comments; then at least kAhead bytes (or
  // the rest of the text) are there for the token that follows.
  void SkipFill() {
    for (;;) {
      if (end_ - p_ < kAhead && source_) More();
      while (p_ < end_) {
        const char c = *p_;
        if (c == ' ' || c == ';' || c == ',' || c == '\n' || c == '\r' || c == '\t' || c == '\0') {
          ++p_;
        } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
          SkipLine();
        } else {
          if (end_ - p_ < kAhead && source_) More();
          return;
        }
      }
      if (!More()) return;
    }
  }

  // Waits for more of the text; false when all of it is there already.
  bool More() {
    if (!source_ || end_ == limit_) return false;
    const size_t have = static_cast<size_t>(end_ - begin_);
    const size_t total = static_cast<size_t>(limit_ - begin_);
    const size_t want = std::min(total, static_cast<size_t>(p_ - begin_) + 16 * kAhead);
    const size_t got = source_->WaitFor(std::min(hold_, static_cast<size_t>(p_ - begin_)), std::max(want, have + 1));
    end_ = begin_ + std::min(got, total);
    return static_cast<size_t>(end_ - begin_) > have;
  }

  // A token longer than this may be cut where the text has not yet arrived.
  static constexpr ptrdiff_t kAhead = 1 << 16;

  const char* begin_;
  const char* p_;
  const char* end_;    // what may be read now
  const char* limit_;  // the end of the whole text
  ByteSource* source_;
  size_t hold_ = SIZE_MAX;  // the reader still needs the text from here
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_TEXT_READER_H

// Token reader for the text encoding of .x files.
#ifndef VOK_D3DX8_X_TEXT_READER_H
#define VOK_D3DX8_X_TEXT_READER_H

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mszip.h"
#include "x_tokens.h"

namespace vok::d3dx {

class TextReader {
 public:
  // The text is [begin, end); with a source, only what the source reports
  // as there may be read, and the reader waits for the rest as it goes.
  TextReader(const char* begin, const char* end, ByteSource* source = nullptr)
      : begin_(begin), p_(begin), end_(source ? begin : end), limit_(end), source_(source) {
    Guard(begin_);
  }

  size_t Tell() const { return static_cast<size_t>(p_ - begin_); }
  // With a source, the text there is asked for again: what is behind the
  // reader may have been let go.
  void Seek(size_t offset) {
    p_ = begin_ + offset;
    if (source_) {
      end_ = p_;
      guard_ = begin_;
    }
#if defined(__SSE2__)
    at_ = nullptr;  // the map of token starts may be of let-go text
#endif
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

  [[gnu::always_inline]] bool ReadDword(uint32_t* out) {
#if defined(__SSE2__)
    if (const char* t = NextStart()) {
      // Up to 8 digits that end where the token does, the usual case.
      const unsigned e = static_cast<unsigned>(std::countr_zero(~DigitBits(t)));
      if (e - 1 < 8 && IsSeparator(t[e])) {
        *out = static_cast<uint32_t>(DigitValue(t, e));
        Advance(t + e);
        return true;
      }
      Miss(t);
    }
#endif
    SkipFill();
    const char* q = p_;
    uint64_t v = 0;
    while (q < end_ && IsDigit(*q)) {
      v = v * 10 + static_cast<unsigned>(*q - '0');
      if (v > 0xFFFFFFFFull) return false;
      ++q;
    }
    if (q == p_) return false;
    p_ = q;
    *out = static_cast<uint32_t>(v);
    return true;
  }

  // Long lists go many at a time as far as that reads them (it stops where
  // the text that is there ends, too), then 16 one at a time, and so on.
  bool ReadDwords(uint32_t* out, size_t n) {
    size_t i = 0;
    while (n - i >= 16) {
      const size_t k = ReadPlainDwords(out + i, n - i);
      i += k;
      if (k == 0)
        for (const size_t stop = i + 16; i < stop; ++i)
          if (!ReadDword(out + i)) return false;
    }
    for (; i < n; ++i)
      if (!ReadDword(out + i)) return false;
    return true;
  }

  // Up to `max` integers in a row, each of at most 8 digits and followed by
  // a separator, read 64 bytes of text at a time: the windows' separator
  // and digit maps give every token's start and end, so the tokens need no
  // check of their own. Stops early (before a comment, a longer number,
  // anything else, or near the end of what is there), with the reader just
  // after the last integer read; returns how many were read.
  size_t ReadPlainDwords(uint32_t* out, size_t max) {
    size_t k = 0;
#if defined(__SSE2__)
    SkipFill();
    const char* p = p_;
    while (k < max && end_ - p >= 64 + kWindow) {
      uint64_t digits = 0, sep = 0;
      for (int i = 0; i < 4; ++i) {
        // The usual separators of integer lists first; the others only when
        // something else is there.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const __m128i usual = _mm_or_si128(_mm_or_si128(is(';'), is(',')), _mm_or_si128(is('\n'), is(' ')));
        sep |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(usual))) << (16 * i);
        digits |= static_cast<uint64_t>(DigitBits(p + 16 * i)) << (16 * i);
      }
      if (~(sep | digits)) sep = SeparatorBits(p);
      const uint64_t token = ~sep;
      uint64_t starts = token & ((sep << 1) | 1);
      // A token ends where a separator follows; one running into byte 63
      // is left to the next window.
      uint64_t ends = token & (sep >> 1);
      const uint64_t other = token & ~digits;
      if (other) ends &= (uint64_t{1} << std::countr_zero(other)) - 1;
      if (ends == 0) {
        // Nothing ends here: separators only, or a token that goes on.
        if (other || (starts & 1)) break;
        p += starts ? std::countr_zero(starts) : 64;
        continue;
      }
      const char* last = nullptr;
      do {
        const int b = std::countr_zero(starts), e = std::countr_zero(ends);
        const unsigned n = static_cast<unsigned>(e - b + 1);
        if (n > 8) break;
        out[k++] = static_cast<uint32_t>(DigitValue(p + b, n));
        last = p + e + 1;
        starts &= starts - 1;
        ends &= ends - 1;
      } while (ends && k < max);
      if (!last) break;
      p_ = last;
      if (ends || other) break;  // stopped before a token this cannot read
      p = last;
    }
    at_ = nullptr;  // the map of token starts is not the reader's any more
#else
    (void)out;
    (void)max;
#endif
    return k;
  }

  // Text has no runs of integers to read in place.
  const uint8_t* IntegerRun(uint32_t* count) const {
    *count = 0;
    return nullptr;
  }
  void SkipIntegers(uint32_t) {}

  [[gnu::always_inline]] bool ReadFloat(float* out) {
    SkipFill();
    if (p_ < guard_) {
      if (*p_ == '+') ++p_;
      if (FastFloat<false>(out)) return true;
    } else {
      if (p_ < end_ && *p_ == '+') ++p_;
      if (FastFloat<true>(out)) return true;
    }
    return SlowFloat(out);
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

  // The common plain form, [-]digits[.digits] with at most 19 digits whose
  // value is at most 2^53, at most 22 after the point, and nothing special
  // after it (see Nearest). Anything else goes to from_chars. Unchecked,
  // the number starts before `guard_`, so that it ends before the text does.
  template <bool kChecked>
  [[gnu::always_inline]] bool FastFloat(float* out) {
    const char* q = p_;
    const bool negative = (!kChecked || q < end_) && *q == '-';
    if (negative) ++q;
    uint64_t mantissa = 0;
    const char* start = q;
    q = Digits<kChecked>(q, &mantissa);
    if (q == start) return false;
    size_t digits = static_cast<size_t>(q - start);
    unsigned fraction = 0;
    if ((!kChecked || q < end_) && *q == '.') {
      const char* f = ++q;
      q = Digits<kChecked>(q, &mantissa);
      fraction = static_cast<unsigned>(q - f);
      digits += fraction;
    }
    if (digits > kMaxDigits || mantissa > (uint64_t{1} << 53) || fraction > kMaxFraction) return false;
    if ((!kChecked || q < end_) && (ClassOf(static_cast<unsigned char>(*q)) & kNumberStop)) return false;
    if (!Nearest(mantissa, fraction, negative, out)) return false;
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
  // Character classes, one table lookup per byte.
  enum : uint8_t { kSeparator = 1, kCommentStart = 2, kNameStart = 4, kNameOnly = 8, kDigitClass = 16, kNumberStop = 32 };
  static constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      uint8_t k = 0;
      if (c == ' ' || c == ';' || c == ',' || c == '\n' || c == '\r' || c == '\t' || c == '\0') k |= kSeparator;
      if (c == '#' || c == '/') k |= kCommentStart;
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80) k |= kNameStart;
      if (c == '-') k |= kNameOnly;
      if (c >= '0' && c <= '9') k |= kDigitClass;
      // After a plain number: an exponent, an undefined value, hex.
      if (c == 'e' || c == 'E' || c == '#' || c == 'x' || c == 'X') k |= kNumberStop;
      t[static_cast<size_t>(c)] = k;
    }
    return t;
  }();
  static uint8_t ClassOf(unsigned char c) { return kClasses[c]; }
  static bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10; }
  static bool IsNameStart(unsigned char c) { return ClassOf(c) & kNameStart; }
  static bool IsNameChar(unsigned char c) { return ClassOf(c) & (kNameStart | kNameOnly | kDigitClass); }

  // Digits a number may have for FastFloat; counting goes on past it.
  static constexpr unsigned kMaxDigits = 19;

  // The value of the n (1 to 8) digits at `q`, eight bytes read at once:
  // the digits are shifted to the top, so that what precedes them reads as
  // leading zeros, then combined pairwise (2, 4, then 8 digits per lane).
  static uint64_t DigitValue(const char* q, unsigned n) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    uint64_t w;
    std::memcpy(&w, q, 8);
    uint64_t d = (w & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - n));
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
    return d;
  }

  // Passes a run of digits, appending them to `mantissa`. Past kMaxDigits
  // digits it wraps, but then FastFloat gives the number up anyway. The
  // unchecked loop relies on a separator ahead (see `guard_`).
  template <bool kChecked>
  const char* Digits(const char* q, uint64_t* mantissa) const {
    uint64_t m = *mantissa;
    for (; !kChecked || q < end_; ++q) {
      const unsigned d = static_cast<unsigned char>(*q) - unsigned{'0'};
      if (d > 9) break;
      m = m * 10 + d;
    }
    *mantissa = m;
    return q;
  }

  // The float nearest mantissa / 10^fraction (mantissa at most 2^53,
  // fraction at most 22, both exact as doubles), as strtof rounds it; false
  // when from_chars must decide.
  static bool Nearest(uint64_t mantissa, unsigned fraction, bool negative, float* out) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr double kInverse[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                          1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
    // A float keeps 24 of the double's 53 bits; the 29 it drops tell how
    // far the double is from halfway between two floats.
    constexpr uint64_t kDropped = 0x1FFFFFFF, kHalf = 0x10000000, kBand = 8;
    // The product with the rounded 1/10^f is within 3 units of the double's
    // last place of the decimal (also where arithmetic runs in wider x87
    // registers and is rounded twice), so it rounds to the same float as the
    // decimal unless it lies within a few units of halfway.
    double v = static_cast<double>(mantissa) * kInverse[fraction];
    if ((std::bit_cast<uint64_t>(v) & kDropped) - (kHalf - kBand) <= 2 * kBand) {
#if FLT_EVAL_METHOD == 0
      // The exact quotient, rounded once; exactly halfway: from_chars.
      v = static_cast<double>(mantissa) / kPow10[fraction];
      if ((std::bit_cast<uint64_t>(v) & kDropped) == kHalf) return false;
#else
      (void)kPow10;
      return false;
#endif
    }
    *out = static_cast<float>(negative ? -v : v);
    return true;
  }
  static constexpr unsigned kMaxFraction = 22;

#if defined(__SSE2__)
  // Bytes a window needs readable from where it starts: 16 scanned, and
  // 8-byte loads from anywhere inside them.
  static constexpr ptrdiff_t kWindow = 32;

  // Which of 16 bytes are digits (bit i: byte i).
  static uint32_t DigitBits(const char* q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // c - '0' below 10 as unsigned is a signed compare after adding 0x50.
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x50)), _mm_set1_epi8(-118));
    return static_cast<uint32_t>(_mm_movemask_epi8(digit));
  }
  static bool IsSeparator(char c) { return ClassOf(static_cast<unsigned char>(c)) & kSeparator; }

  // Where the tokens start, 64 bytes at a time: bit i of `starts_` is set
  // when byte i after `base_` begins a run that is not separators. Valid
  // while the reader is where the last token read from it ended (`at_`);
  // any other move of the reader sets it up again.
  static uint64_t SeparatorBits(const char* q) {
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
      auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      // Space, ';' and ',' are themselves; tab, newline, return and NUL are
      // the control bytes among them.
      const __m128i control = _mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is('\r'), is('\0')));
      const __m128i sep = _mm_or_si128(_mm_or_si128(is(' '), is(';')), _mm_or_si128(is(','), control));
      bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(sep))) << (16 * i);
    }
    return bits;
  }
  [[gnu::always_inline]] const char* NextStart() {
    if (p_ != at_ || starts_ == 0) {
      SkipFill();
      if (end_ - p_ < 64 + kWindow) return nullptr;
      base_ = at_ = p_;
      const uint64_t sep = SeparatorBits(p_);
      starts_ = ~sep & ((sep << 1) | 1);
    }
    const char* t = base_ + std::countr_zero(starts_);
    starts_ &= starts_ - 1;
    return t;
  }
  void Advance(const char* q) { p_ = at_ = q; }
  // The token at `t` is not one the window reads: the scalar readers take
  // it from there.
  void Miss(const char* t) {
    p_ = t;
    at_ = nullptr;
  }
#endif

  // Every other number: exponents, long mantissas, `.5`, undefined values.
  [[gnu::noinline]] bool SlowFloat(float* out) {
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
  // the rest of the text) are there for the token that follows. Inline for
  // the usual few separators between two values.
  [[gnu::always_inline]] void SkipFill() {
    const char* q = p_;
    while (q < end_ && (ClassOf(static_cast<unsigned char>(*q)) & kSeparator)) ++q;
    p_ = q;
    if (q < end_ && !(ClassOf(static_cast<unsigned char>(*q)) & kCommentStart) && (!source_ || end_ - q >= kAhead))
      return;
    SkipFillRest();
  }

  [[gnu::noinline]] void SkipFillRest() {
    for (;;) {
      if (end_ - p_ < kAhead && source_) More();
      while (p_ < end_) {
        const uint8_t k = ClassOf(static_cast<unsigned char>(*p_));
        if (k & kSeparator) {
          ++p_;
        } else if ((k & kCommentStart) && (*p_ == '#' || (p_ + 1 < end_ && p_[1] == '/'))) {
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
  // It asks for twice the token bound past the reader, not more: when it
  // asks for more than is ready, the reader's thread inflates blocks itself
  // while text it could parse is already there.
  bool More() {
    if (!source_ || end_ == limit_) return false;
    const size_t have = static_cast<size_t>(end_ - begin_);
    const size_t total = static_cast<size_t>(limit_ - begin_);
    const size_t want = std::min(total, static_cast<size_t>(p_ - begin_) + 2 * kAhead);
    const size_t got = source_->WaitFor(std::min(hold_, static_cast<size_t>(p_ - begin_)), std::max(want, have + 1));
    const char* const was = end_;
    end_ = begin_ + std::min(got, total);
    Guard(was);
    return static_cast<size_t>(end_ - begin_) > have;
  }

  // Sets `guard_` just past the last separator before `end_`, looking back
  // no further than `from` (`guard_` stays where it was if none is there).
  // A number that starts before the guard ends at or before its separator,
  // so its bytes need no check against the end.
  void Guard(const char* from) {
    if (guard_ > end_) guard_ = begin_;
    for (const char* g = end_; g > from; --g) {
      if (ClassOf(static_cast<unsigned char>(g[-1])) & kSeparator) {
        guard_ = g;
        return;
      }
    }
  }

  // A token longer than this may be cut where the text has not yet arrived.
  static constexpr ptrdiff_t kAhead = 1 << 16;

  const char* begin_;
  const char* p_;
  const char* end_;    // what may be read now
  const char* limit_;  // the end of the whole text
  ByteSource* source_;
  size_t hold_ = SIZE_MAX;  // the reader still needs the text from here
  const char* guard_ = begin_;  // numbers starting before it end in the text
#if defined(__SSE2__)
  const char* base_ = nullptr;  // token starts: see NextStart
  const char* at_ = nullptr;
  uint64_t starts_ = 0;
#endif
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_TEXT_READER_H

// The text token reader's numbers: floats round as strtof does (out of range
// reads as 0), integers as the digits say, whatever the separators, the
// position in the text, or how the text arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "x_text_reader.h"

namespace vok::d3dx::test {
namespace {

// What the loader keeps for a number strtof reads: its float, except that a
// value out of range (to infinity, or below the smallest denormal) is 0.
uint32_t Expected(const std::string& s) {
  const char* from = s.c_str() + (s[0] == '+' ? 1 : 0);
  errno = 0;
  float f = std::strtof(from, nullptr);
  if (std::isinf(f) || (f == 0.0f && errno == ERANGE)) f = 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// The numbers separated as .x files write them, then enough padding that the
// reader's wide paths apply to all of them (or, `padded` false, to none near
// the end).
std::string Join(const std::vector<std::string>& values, bool padded = true) {
  const char* seps[] = {";", ",", ";,\n", ";;\n  ", " ", "\t", "\r\n"};
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += values[i] + seps[i % std::size(seps)];
  if (padded) text += std::string(128, ' ');
  return text;
}

void ExpectFloats(const std::vector<std::string>& values, bool padded) {
  const std::string text = Join(values, padded);
  TextReader r(text.data(), text.data() + text.size());
  for (const std::string& v : values) {
    float f = -1.0f;
    ASSERT_TRUE(r.ReadFloat(&f)) << v;
    EXPECT_EQ(Bits(f), Expected(v)) << v << " read as " << f;
  }
}

TEST(XTextNumbers, HardFloatsRoundAsStrtof) {
  const std::vector<std::string> values = {
      // The usual exporter forms.
      "0.000000", "-0.000000", "1.000000", "-17.250000", "0.698035", "3.5", "5.", ".5", "-.5", "+1.25", "+.5", "42",
      // Denormals, the smallest float and below it, the largest and past it.
      "1e-40", "1.4e-45", "7e-46", "1e-46", "-1e-50", "1.17549435e-38", "3.4028235e38", "3.4028236e38", "1e50", "-1e50",
      // 17 significant digits, long fractions, long integers, zeros.
      "0.30000000000000004", "1.0000000596046448", "0.1000000000000000055511151231257827", "16777217",
      "16777216.5", "9007199254740993", "123456789012345678901234567890", "0.00000000000000000000000123",
      "00000000000000000000001.5",
      // Exactly halfway between two floats (ties to even), and just either side.
      "1.000000059604644775390625", "1.0000000596046447753906249", "1.0000000596046447753906251",
      "16777217.0", "16777219.0",
      // Exponents.
      "1.5e3", "2E-2", "1e+2", "-4.25E+01", "1.0E+00", "2.5e-1",
      // 14 digits whose nearest double lies exactly halfway between two
      // floats, though the decimal does not: one rounding in double, then
      // one to float, goes the wrong way.
      "0.83939328789711", "0.15317452698946", "1.69650536775589", "0.28816057741642", "0.68624547123909",
      "1.01247900724411",
      // Seven, eight and nine digits as exporters write them, either side
      // of 2^24, with signs and leading zeros.
      "9.999999", "-16.777216", "16.777217", "-710.825989", "999.999999", "0.0000001", "-000.500000", "0016.250000",
      "-0.0000000", "1.17549421e-38", "-2.5e-44"};
  ExpectFloats(values, true);
  ExpectFloats(values, false);
}

// The last numbers of a text, after its last separator or with none at
// all, read to the text's end and no further.
TEST(XTextNumbers, FloatsAtTheVeryEndOfTheText) {
  const std::vector<std::vector<std::string>> texts = {
      {"2.25"}, {"1.5", "2.25"}, {"1.5", "-2.25"}, {"1.5", "2."}, {"7", "123456789.125"}, {"0.1", "-0.000001"}};
  for (const auto& values : texts) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ";" : "") + values[i];
    // In a block of its own size, so that reading past it shows.
    const std::vector<char> bytes(text.begin(), text.end());
    TextReader r(bytes.data(), bytes.data() + bytes.size());
    for (const std::string& v : values) {
      float f = -1.0f;
      ASSERT_TRUE(r.ReadFloat(&f)) << text;
      EXPECT_EQ(Bits(f), Expected(v)) << text << ": " << v;
    }
    EXPECT_EQ(r.Tell(), text.size()) << text;
  }
}

TEST(XTextNumbers, RandomFloatsRoundAsStrtof) {
  std::mt19937_64 rng(20261225);
  std::vector<std::string> values;
  char buf[64];
  for (int i = 0; i < 200000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, 4);
    const double d = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60));
    switch (i % 5) {
      case 0:  // what exporters write
        std::snprintf(buf, sizeof buf, "%.6f", (rng() & 1 ? -1 : 1) * d);
        break;
      case 1:  // shortest round trip of any finite float, in either form
        if (!std::isfinite(f)) continue;
        std::snprintf(buf, sizeof buf, "%.9g", f);
        break;
      case 2:  // long decimals near doubles
        std::snprintf(buf, sizeof buf, "%.17g", d);
        break;
      case 3: {  // random digits with the point anywhere, up to 20 of them
        const int n = 1 + static_cast<int>(rng() % 20), point = static_cast<int>(rng() % (n + 1));
        std::string s = rng() & 1 ? "-" : "";
        for (int k = 0; k < n; ++k) {
          if (k == point && k > 0) s += '.';
          s += static_cast<char>('0' + rng() % 10);
        }
        std::snprintf(buf, sizeof buf, "%s", s.c_str());
        break;
      }
      default: {  // near halfway between two floats, 13 to 16 digits
        const double half = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        if (!std::isfinite(half)) continue;
        std::snprintf(buf, sizeof buf, "%.*g", 13 + static_cast<int>(rng() % 4), half);
        break;
      }
    }
    values.emplace_back(buf);
  }
  ExpectFloats(values, true);
}

TEST(XTextNumbers, DwordsAsTheDigitsSay) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"0", true, 0},
      {"7", true, 7},
      {"12345678", true, 12345678},
      {"123456789", true, 123456789},
      {"4294967295", true, 4294967295u},
      {"4294967296", false, 0},
      {"99999999999", false, 0},
      {"000000000000000000000012", true, 12},
      {"-1", false, 0},
      {"x1", false, 0},
  };
  for (const Case& c : cases) {
    for (const bool padded : {true, false}) {
      const std::string text = Join({c.text, "5"}, padded);
      TextReader r(text.data(), text.data() + text.size());
      uint32_t v = 0;
      ASSERT_EQ(r.ReadDword(&v), c.ok) << c.text;
      if (!c.ok) continue;
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(r.Tell(), std::strlen(c.text)) << "the reader stops right after the digits";
      ASSERT_TRUE(r.ReadDword(&v));
      EXPECT_EQ(v, 5u);
    }
  }
}

// Integers followed by what is not a separator, comments between them, a
// seek back: each read takes up where the reader is.
TEST(XTextNumbers, DwordsBesideOtherTokensAndAfterASeek) {
  const std::string text = "3;0,1001,1002;, // 77 comment\n 12}\n # 9\n 4 5" + std::string(200, ' ') + "6";
  TextReader r(text.data(), text.data() + text.size());
  uint32_t v[4];
  ASSERT_TRUE(r.ReadDwords(v, 4));
  EXPECT_EQ(std::vector<uint32_t>(v, v + 4), (std::vector<uint32_t>{3, 0, 1001, 1002}));
  ASSERT_TRUE(r.ReadDword(v));
  EXPECT_EQ(v[0], 12u);
  EXPECT_EQ(r.Peek(), Tok::RBrace);
  ASSERT_TRUE(r.Consume(Tok::RBrace));
  ASSERT_TRUE(r.ReadDwords(v, 3));
  EXPECT_EQ(std::vector<uint32_t>(v, v + 3), (std::vector<uint32_t>{4, 5, 6}));
  r.Seek(4);
  ASSERT_TRUE(r.ReadDwords(v, 2));
  EXPECT_EQ(std::vector<uint32_t>(v, v + 2), (std::vector<uint32_t>{1001, 1002}));
}

// Integers read many at a time stop where a one-at-a-time read would have
// to decide something: before a comment, a number of more than eight digits,
// a token that is not all digits, near the text's end, or at the count asked
// for. Either way the same integers come out, and the reader ends in the
// same place.
TEST(XTextNumbers, DwordsReadManyAtATimeAsOneAtATime) {
  const std::vector<std::string> tokens = {"3", "0", "1001", "1002", "99999999", "00000007", "4", "12345678", "5"};
  const std::vector<std::string> seps = {";", ",", ";,\n", " ", "\t", "\r\n", ";;", std::string(70, ' ')};
  std::mt19937 rng(8);
  std::string plain;
  for (int i = 0; i < 400; ++i) plain += tokens[rng() % tokens.size()] + seps[rng() % 7];
  std::string gaps;
  // Gaps of 56 to 66 separators put tokens across every place near a
  // window's end.
  for (int i = 0; i < 300; ++i) gaps += tokens[i % tokens.size()] + (i % 3 ? ";" : std::string(56 + i % 11, ' '));
  struct Case {
    std::string name, text;
    size_t stop;  // where the first token a many-at-a-time read cannot take begins
  };
  std::vector<Case> cases = {{"separators", plain, plain.size()},
                             {"gaps longer than a window", gaps, gaps.size()},
                             {"ends in digits", plain + "12", plain.size()},
                             {"short", "1;2;3;4;", 0}};
  for (const char* stop : {" # 5 6\n", " // 5\n", ";12x;", ";3.5;", ";-1;", "}", ";123456789;", ";\xC3\xA9;"}) {
    size_t cut = 700;
    while (plain[cut - 1] != ';' && plain[cut - 1] != ',') ++cut;  // after a separator
    cases.push_back({stop, plain.substr(0, cut) + stop + plain.substr(cut), cut});
  }
  for (const Case& c : cases) {
    // Text in a block of its own size, so that reading past it shows.
    const std::vector<char> bytes(c.text.begin(), c.text.end());
    size_t before = 0;  // integers before the stop
    {
      TextReader r(bytes.data(), bytes.data() + bytes.size());
      uint32_t v;
      while (r.ReadDword(&v) && r.Tell() < c.stop) ++before;
    }
    for (const size_t max : {size_t{1}, size_t{7}, size_t{256}, size_t{100000}}) {
      TextReader one(bytes.data(), bytes.data() + bytes.size());
      TextReader many(bytes.data(), bytes.data() + bytes.size());
      std::vector<uint32_t> got(max);
      const size_t n = many.ReadPlainDwords(got.data(), max);
      ASSERT_LE(n, max);
      // All of them up to the stop, but for those within a window of the end.
      if (c.stop > 100) {
        EXPECT_GE(n, std::min(max, before - 20)) << c.name;
      }
      EXPECT_LE(n, before) << c.name;
      for (size_t k = 0; k < n; ++k) {
        uint32_t v = 0;
        ASSERT_TRUE(one.ReadDword(&v)) << c.name << " " << k;
        ASSERT_EQ(got[k], v) << c.name << " value " << k;
      }
      ASSERT_EQ(many.Tell(), one.Tell()) << c.name << " after " << n;
      // What follows reads the same from both.
      for (int k = 0; k < 3; ++k) {
        uint32_t a = 1, b = 2;
        const bool ra = one.ReadDword(&a), rb = many.ReadDword(&b);
        ASSERT_EQ(ra, rb) << c.name;
        if (!ra) break;
        EXPECT_EQ(a, b) << c.name;
        EXPECT_EQ(one.Tell(), many.Tell()) << c.name;
      }
    }
  }
}

// Text that arrives piece by piece, no more than the reader waits for, as
// inflated text does.
class Pieces final : public ByteSource {
 public:
  explicit Pieces(size_t total) : total_(total) {}
  size_t WaitFor(size_t, size_t want) override { return std::min(total_, want); }

 private:
  size_t total_;
};

// A long list through a source: read many at a time up to where the text
// that has arrived ends, and on from there; past a run the windows do not
// read (nine digits), too.
TEST(XTextNumbers, LongDwordListsReadWholeAsTheTextArrives) {
  std::vector<uint32_t> values;
  std::string text;
  for (uint32_t i = 0; i < 300000; ++i) {
    values.push_back(i >= 150000 && i < 150040 ? 100000000 + i : i * 7919 % 100003);
    text += std::to_string(values.back()) + (i % 2 ? ",\n" : ";");
  }
  ASSERT_GT(text.size(), size_t{1} << 20);
  Pieces source(text.size());
  TextReader r(text.data(), text.data() + text.size(), &source);
  std::vector<uint32_t> got(values.size());
  ASSERT_TRUE(r.ReadDwords(got.data(), got.size()));
  EXPECT_EQ(got, values);
  EXPECT_EQ(r.Tell(), text.size() - 2);
}

TEST(XTextNumbers, NumbersReadTheSameWhenTheTextArrivesInPieces) {
  std::vector<std::string> values;
  // Over a megabyte, so that the text comes in more than one piece.
  const int n = 200000;
  for (int i = 0; i < n; ++i) values.push_back(std::to_string(i * 7919 % 100003) + (i % 3 ? ".125" : ""));
  const std::string text = Join(values, false);
  TextReader whole(text.data(), text.data() + text.size());
  ASSERT_GT(text.size(), size_t{1} << 20);
  Pieces source(text.size());
  TextReader pieces(text.data(), text.data() + text.size(), &source);
  for (int i = 0; i < n; ++i) {
    if (i % 3 == 0) {
      uint32_t a = 0, b = 1;
      ASSERT_TRUE(whole.ReadDword(&a));
      ASSERT_TRUE(pieces.ReadDword(&b)) << values[i];
      EXPECT_EQ(a, b) << values[i];
    } else {
      float a = 0, b = 1;
      ASSERT_TRUE(whole.ReadFloat(&a));
      ASSERT_TRUE(pieces.ReadFloat(&b)) << values[i];
      EXPECT_EQ(Bits(a), Bits(b)) << values[i];
    }
    EXPECT_EQ(whole.Tell(), pieces.Tell());
  }
}

}  // namespace
}  // namespace vok::d3dx::test

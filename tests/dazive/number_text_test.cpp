// The number forms of the character file, at their edges.
#include <gtest/gtest.h>

#include <cstdint>

#include "NumberText.h"

namespace {

using dazive::NumberResult;

// Checks the number parsers directly, without a character file, by comparing their three-way
// result: a good value, text that isn't a number, and a number that doesn't fit. Reals go through
// a table, whole numbers and bytes through single calls. The parsed value is compared after a
// success and not after a failure.
TEST(NumberText, RealsFollowTheDecimalGrammarOnly) {
  struct Case {
    const char* text;
    NumberResult result;
    // Compared when the result is kOk; the zeros in the failing rows are fillers.
    double value;
  };
  const Case cases[] = {
      {"0", NumberResult::kOk, 0.0},        {"-2.5", NumberResult::kOk, -2.5},
      {"+.5", NumberResult::kOk, 0.5},      {"3.", NumberResult::kOk, 3.0},
      {"1e3", NumberResult::kOk, 1000.0},   {"1E-2", NumberResult::kOk, 0.01},
      {"0e999", NumberResult::kOk, 0.0},    {"", NumberResult::kNotANumber, 0},
      {".", NumberResult::kNotANumber, 0},  {"-", NumberResult::kNotANumber, 0},
      {"1e", NumberResult::kNotANumber, 0}, {"1e+", NumberResult::kNotANumber, 0},
      {"inf", NumberResult::kNotANumber, 0}, {"nan", NumberResult::kNotANumber, 0},
      {"0x10", NumberResult::kNotANumber, 0}, {"1,5", NumberResult::kNotANumber, 0},
      {"1.2.3", NumberResult::kNotANumber, 0}, {"--1", NumberResult::kNotANumber, 0},
      {"1e400", NumberResult::kOutOfRange, 0}, {"-1e400", NumberResult::kOutOfRange, 0},
      {"1e-400", NumberResult::kOutOfRange, 0},
  };
  for (const Case& c : cases) {
    // No row expects -99, so a parser that reports success without storing a value is caught.
    double value = -99.0;
    EXPECT_EQ(dazive::ParseReal(c.text, &value), c.result) << c.text;
    if (c.result == NumberResult::kOk) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Separates wrong form from wrong size. "1.5" counts as out of range because it is a number, just
// not a whole one, while "12a" isn't a number at all.
TEST(NumberText, WholeNumbersAndBytesStayInTheirRange) {
  int64_t whole = 0;
  EXPECT_EQ(dazive::ParseWhole("-32768", INT16_MIN, INT16_MAX, &whole), NumberResult::kOk);
  EXPECT_EQ(whole, -32768);
  EXPECT_EQ(dazive::ParseWhole("32768", INT16_MIN, INT16_MAX, &whole), NumberResult::kOutOfRange);
  // Even with the full 64-bit range allowed, twenty nines must be reported and not wrap around.
  EXPECT_EQ(dazive::ParseWhole("99999999999999999999", INT64_MIN, INT64_MAX, &whole), NumberResult::kOutOfRange);
  EXPECT_EQ(dazive::ParseWhole("1.5", INT16_MIN, INT16_MAX, &whole), NumberResult::kOutOfRange);
  EXPECT_EQ(dazive::ParseWhole("12a", INT16_MIN, INT16_MAX, &whole), NumberResult::kNotANumber);
  EXPECT_EQ(dazive::ParseWhole("+", INT16_MIN, INT16_MAX, &whole), NumberResult::kNotANumber);

  uint8_t byte = 0;
  EXPECT_EQ(dazive::ParseByte("0xFF", &byte), NumberResult::kOk);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(dazive::ParseByte("0x0a", &byte), NumberResult::kOk);
  EXPECT_EQ(byte, 10);
  EXPECT_EQ(dazive::ParseByte("255", &byte), NumberResult::kOk);
  EXPECT_EQ(dazive::ParseByte("256", &byte), NumberResult::kOutOfRange);
  EXPECT_EQ(dazive::ParseByte("0x100", &byte), NumberResult::kOutOfRange);
  EXPECT_EQ(dazive::ParseByte("0x", &byte), NumberResult::kNotANumber);
  // A sign after the hex prefix breaks the form, whereas the plain "-1" on the last line is a
  // proper number below the range of a byte.
  EXPECT_EQ(dazive::ParseByte("0x-1", &byte), NumberResult::kNotANumber);
  EXPECT_EQ(dazive::ParseByte("-1", &byte), NumberResult::kOutOfRange);
}

}  // namespace

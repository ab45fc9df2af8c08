// Strict number parsing: the grammar is checked by hand, the conversion is
// std::from_chars, which is exact and ignores the locale.
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace dazive {

namespace {

// Turns number text into values by checking its characters first and then converting with
// std::from_chars, whose end pointer must reach the end of the text. ParseByte passes decimal text
// on to ParseWhole, which asks IsDecimalReal whether text with a non-digit is still a number. The
// result is written only on the way to kOk, so a failure leaves the caller's variable as it was.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when text is [+-] digits [. digits] [(e|E) [+-] digits] with at least
// one digit in the mantissa.
bool IsDecimalReal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  }
  // Digits on both sides of the point count together, so "2." and ".5" pass while "." and "e5"
  // fail.
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

// Stops at the exponent, whose digits say nothing about zero: "0.0e5" is zero, "0.1e0" is not.
bool MantissaIsZero(std::string_view text) {
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (IsDigit(c) && c != '0') return false;
  }
  return true;
}

}  // namespace

NumberResult ParseReal(std::string_view text, double* value) {
  // from_chars by itself would accept "inf" and "nan", so the grammar check has to come first.
  if (!IsDecimalReal(text)) return NumberResult::kNotANumber;
  // from_chars takes no leading '+'.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (error == std::errc::result_out_of_range) return NumberResult::kOutOfRange;
  if (error != std::errc() || end != digits.data() + digits.size()) return NumberResult::kNotANumber;
  if (!std::isfinite(parsed)) return NumberResult::kOutOfRange;
  // A zero result from a nonzero mantissa means the value was too small for a double.
  if (parsed == 0.0 && !MantissaIsZero(digits)) return NumberResult::kOutOfRange;
  *value = parsed;
  return NumberResult::kOk;
}

NumberResult ParseWhole(std::string_view text, int64_t low, int64_t high, int64_t* value) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || (digits.front() == '-' && digits.size() == 1)) return NumberResult::kNotANumber;
  for (size_t i = digits.front() == '-' ? 1 : 0; i < digits.size(); ++i) {
    if (!IsDigit(digits[i])) {
      // "12.0" or "1e3" is a number, just not a whole one in this notation.
      return IsDecimalReal(text) ? NumberResult::kOutOfRange : NumberResult::kNotANumber;
    }
  }
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Catches values too large for int64_t, which never reach the comparison with low and high.
  if (error == std::errc::result_out_of_range) return NumberResult::kOutOfRange;
  if (error != std::errc() || end != digits.data() + digits.size()) return NumberResult::kNotANumber;
  if (parsed < low || parsed > high) return NumberResult::kOutOfRange;
  *value = parsed;
  return NumberResult::kOk;
}

NumberResult ParseByte(std::string_view text, uint8_t* value) {
  // A bare "0x" is too short for this branch and ends as kNotANumber in ParseWhole.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string_view hex = text.substr(2);
    unsigned parsed = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), parsed, 16);
    if (error == std::errc::result_out_of_range) return NumberResult::kOutOfRange;
    if (error != std::errc() || end != hex.data() + hex.size()) return NumberResult::kNotANumber;
    // Limits the value, not the digit count: "0x00FF" gives 255, "0x100" is out of range.
    if (parsed > 0xFF) return NumberResult::kOutOfRange;
    *value = static_cast<uint8_t>(parsed);
    return NumberResult::kOk;
  }
  int64_t parsed = 0;
  // Parsed in a wide type so that "256" and "-1" are refused before the cast could wrap them.
  const NumberResult result = ParseWhole(text, 0, 255, &parsed);
  if (result == NumberResult::kOk) *value = static_cast<uint8_t>(parsed);
  return result;
}

}  // namespace dazive

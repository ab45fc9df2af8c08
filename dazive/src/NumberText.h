// NumberText.h - the numbers of a character file: decimal reals, whole
// numbers, and byte values that may be written in hexadecimal.
#ifndef DAZIVE_NUMBER_TEXT_H
#define DAZIVE_NUMBER_TEXT_H

#include <cstdint>
#include <string_view>

namespace dazive {

enum class NumberResult {
  kOk,
  kNotANumber,   // the text is not a number of the kind asked for
  kOutOfRange,   // a number, but too large or too small for its field
};

// A decimal real: optional sign, digits with an optional point, optional
// exponent ("-0.25", "1e-3", "+2."). Rounded correctly to the nearest double,
// so a value written with 17 significant digits comes back bit for bit.
// "inf", "nan" and hexadecimal forms are not numbers here; a value whose
// magnitude overflows a double, or is nonzero and rounds to zero, is out of
// range.
NumberResult ParseReal(std::string_view text, double* value);

// A whole decimal number with an optional sign, within [low, high].
NumberResult ParseWhole(std::string_view text, int64_t low, int64_t high, int64_t* value);

// A byte: decimal 0-255 or hexadecimal 0x00-0xFF.
NumberResult ParseByte(std::string_view text, uint8_t* value);

}  // namespace dazive

#endif  // DAZIVE_NUMBER_TEXT_H

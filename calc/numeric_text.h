// Conversions between the texts a user types or reads and extended values.
//
// ParseInputValue(text, separator) reads a decimal number, byte by byte:
//   [spaces] [+|-] digits [sep digits] [(E|e) [+|-] digits] [spaces]
// Only the space (code 32) is skipped; any other byte, including every byte of
// a non-ASCII character, ends the number. With the separator ".":
//   "220" -> 220      " 0.7 " -> 0.7      ".5" -> 0.5      "5." -> 5
//   "." and "-." -> 0 (a lone separator counts as a number)
//   "1e" -> 1 (an exponent without digits counts as 0)
//   "-0" -> negative zero
//   "1e4933" -> rejected (beyond the extended range)
//   "1e9999" -> rejected (the exponent stops after the digit that makes it
//              reach 500, so the last "9" is left over)
//   "", "   ", "abc", "1,000", "1 000", "0x1A", "- 5", "e5" -> rejected
// A rejection raises EConvertError with the message
//   "'<text>' is not a valid floating point value"
// quoting the complete text as given. No arithmetic error is ever raised.
//
// FormatResultValue(value, separator) prints general notation with 15 significant digits:
//   0 and -0 -> "0"        0.5 -> "0.5"          -2 -> "-2"
//   0.0001 -> "0.0001"     0.00005 -> "5E-5"     1e14 -> "100000000000000"
//   1e15 -> "1E15"         1234567890123456 -> "1.23456789012346E15"
//   100000000000000.5 -> "100000000000001" (the 16th digit rounds half up)
// Fixed notation covers rounded magnitudes from 0.0001 up to, but not
// including, 1E15. The digits come from scaling the value to an 18-digit
// integer in extended precision and rounding that by its 16th digit, which is
// not always a correctly rounded 15-digit result. Never fails; the text has at
// most 23 characters.
//
// The decimal separator is a parameter of both: the window passes the one of
// the user's regional settings (ReadLocaleDecimalSeparator), a machine format
// such as JSON passes '.', so a JSON number is printed by
// FormatResultValue(value, '.') and never rewritten afterwards. With ',':
//   ParseInputValue("0,7", ',') -> 0.7     ParseInputValue("0.7", ',') -> rejected
//   FormatResultValue(2.385, ',') -> "2,385"
// Nothing here keeps state between calls.
#pragma once

#include <string>
#include <string_view>

#include "extended.h"

namespace korvan {

// The first character of the decimal symbol of the user's regional settings,
// or '.' when it cannot be read or is not a printable ASCII character. On
// POSIX systems the numeric locale of the environment (LC_ALL, LC_NUMERIC,
// LANG), read without touching the process's global locale; on Windows the
// user's default locale.
char ReadLocaleDecimalSeparator();

Extended ParseInputValue(std::string_view text, char separator);

std::string FormatResultValue(Extended value, char separator);

// value * 10^k by the three-factor method shared by both conversions: factors
// 10^(k mod 32), 10^(32 * ((k div 32) mod 16)) and 10^(512 * (k div 512)),
// each the nearest extended value and each step rounded to extended precision;
// division by the same factors for negative k, and zero when -k >= 5120.
// The result may be infinite; the caller decides what an overflow means.
Extended ScaleByPowerOfTen(Extended value, long long k);

}  // namespace korvan

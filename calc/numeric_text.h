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

#include <optional>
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

// A text of the grammar above taken apart, before any arithmetic: its sign,
// the digits before and after the separator (views into the text) and the
// value of its E part. With the separator ".":
//   " -12.50e3 " -> negative, whole "12", fraction "50", exponent 3
//   ".5" -> whole "", fraction "5"        "5." -> whole "5", fraction ""
//   "1e" -> exponent 0                    "1e-4999" -> exponent -4999
//   "", "abc", "1,5", "e5", "1e9999" -> std::nullopt
// The exponent's magnitude is at most 4999, where its reading stops.
// ParseInputValue reads its texts through this, and accepts exactly those
// whose value then lies in the extended range.
struct NumberTextParts {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
    int exponent = 0;
};
std::optional<NumberTextParts> SplitNumberText(std::string_view text, char separator);

std::string FormatResultValue(Extended value, char separator);

// The layout of FormatResultValue for a decimal already rounded to its
// digits, 0.d1d2...dn x 10^exponent, with digits = "d1d2...dn" (at least one
// digit, the first and the last not zero; FormatResultValue writes at most
// 15). Fixed notation for an exponent
// from -3 to 15, otherwise d1, the separator and d2...dn (when n > 1), then
// E and exponent - 1; "-" in front when negative. With the separator ".":
//   ("5", 0) -> "0.5"       ("1", -3) -> "0.0001"     ("5", -4) -> "5E-5"
//   ("2385", 1) -> "2.385"  ("1", 15) -> "100000000000000"   ("1", 16) -> "1E15"
//   ("123456789012346", 16) -> "1.23456789012346E15"   negative ("2", 1) -> "-2"
std::string LayOutDecimal(bool negative, std::string_view digits, long long exponent,
                          char separator);

// value * 10^k by the three-factor method shared by both conversions: factors
// 10^(k mod 32), 10^(32 * ((k div 32) mod 16)) and 10^(512 * (k div 512)),
// each the nearest extended value and each step rounded to extended precision;
// division by the same factors for negative k, and zero when -k >= 5120.
// The result may be infinite; the caller decides what an overflow means.
Extended ScaleByPowerOfTen(Extended value, long long k);

}  // namespace korvan

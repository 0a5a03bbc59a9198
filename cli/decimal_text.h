// Number texts as exact decimals, for the bounds and points of a sweep range.
//
// ReadDecimal gives the exact value of a text of ParseInputValue's grammar
// (calc/numeric_text.h, read through SplitNumberText) as digits x 10^exponent,
// with no binary rounding on the way. With the separator ".":
//   "1.50"      -> 15 x 10^-1          "-0.0012e3" -> -12 x 10^-1
//   "1e-6"      -> 1 x 10^-6           "2500"      -> 25 x 10^2
//   "0", "." and "-0" -> zero (no digits; "-0" keeps its sign)
//   "abc", "1,5" -> std::nullopt (outside the grammar)
// Neither the digits nor the exponent are limited to the extended range:
// "0.<6000 zeros>1" is 1 x 10^-6001, a value the parser reads as zero.
//
// WriteDecimal writes a decimal with at most 15 significant digits, rounded
// half away from zero by the 16th digit, in the report's layout
// (LayOutDecimal of calc/numeric_text.h). With the separator ".":
//   125 x 10^-2 -> "1.25"        1234567890123456 x 10^-16 -> "0.123456789012346"
//   -2 x 10^-7  -> "-2E-7"       9999999999999995 x 10^-1  -> "1E15"
//   zero and -0 -> "0"           1 x 10^-6001              -> "0"
// A value that rounds below 1E-4999 in magnitude is written "0": the parser
// reads an E part only up to the digit that makes it reach 500, so "1E-5000"
// would not be read back, and the parser gives every such value as zero.
//
// CompareDecimals orders two values exactly: -1, 0 or 1 as a is below, equal
// to or above b. Trailing zeros and the sign of zero do not count:
//   (15 x 10^-1, 150 x 10^-2) -> 0     (-2, 1) -> -1     (-0, 0) -> 0
//   (1 x 10^-6001, 0) -> 1             (12 x 10^0, 119 x 10^-1) -> 1
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvan::rectcalc {

// (negative ? -1 : 1) x digits x 10^exponent. The digits have no leading
// zeros and are empty for zero. ReadDecimal also moves trailing zeros into
// the exponent; WriteDecimal takes them either way.
struct DecimalValue {
    bool negative = false;
    std::string digits;
    long long exponent = 0;

    bool IsZero() const { return digits.empty(); }
};

std::optional<DecimalValue> ReadDecimal(std::string_view text, char separator);

std::string WriteDecimal(DecimalValue value, char separator);

int CompareDecimals(const DecimalValue& a, const DecimalValue& b);

}  // namespace korvan::rectcalc

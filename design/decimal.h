// Decimal text to double, shared by the value parser and the E12 series.
// Internal to the library.
#pragma once

#include <string_view>

namespace korvan::design::detail {

// The value of [-]digits x 10^exponent rounded once to double; NaN when it
// is beyond the double range (overflow or underflow).
double DecimalToDouble(bool negative, std::string_view digits, long long exponent);

}  // namespace korvan::design::detail

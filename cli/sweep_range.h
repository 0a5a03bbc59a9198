// The points of a sweep range, as decimal texts.
//
//   FROM:TO:N       N points from FROM to TO, evenly spaced
//   FROM:TO:N:log   N points from FROM to TO, evenly spaced in the logarithm
//
// FROM and TO are number texts as a user types them (read with the given
// decimal separator); N is a whole number from 1 to 1000000000, and N = 1
// gives FROM alone. Every point is computed from the exact decimal values of
// FROM and TO, not from binary doubles, and written with at most 15
// significant digits (rounded half away from zero) in the notation of the
// report's numbers:
//   1:2:5         -> 1, 1.25, 1.5, 1.75, 2
//   0.1:0.3:3     -> 0.1, 0.2, 0.3
//   1:1000:4:log  -> 1, 10, 100, 1000
//   1:100:3:log   -> 1, 10, 100;  1:10:3:log -> 1, 3.16227766016838, 10
//   1e-6:1e-5:2   -> 1E-6, 1E-5
// Linear points are exact before the final rounding; logarithmic ones carry
// about 30 correct digits before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::rectcalc {

// digits x 10^exponent; digits has no leading zeros and is empty for zero.
struct DecimalValue {
    bool negative = false;
    std::string digits;
    long long exponent = 0;

    bool IsZero() const { return digits.empty(); }
};

struct SweepRange {
    DecimalValue from;
    DecimalValue to;
    std::uint32_t count = 0;
    bool logarithmic = false;
    // For a logarithmic range, log10 of each bound as a whole number plus a
    // double-double fraction, worked out once by ParseSweepRange.
    struct Logarithm {
        long long whole = 0;
        double fraction_hi = 0;
        double fraction_lo = 0;
    };
    Logarithm from_log;
    Logarithm to_log;
};

inline constexpr std::uint32_t kMaxSweepPoints = 1000000000;

// Does the text have the shape of a range (it holds a ":")?
bool IsRangeText(std::string_view text);

// Reads a range; on failure returns false with the reason in problem.
bool ParseSweepRange(std::string_view text, char separator, SweepRange& range,
                     std::string& problem);

// Point i (0 <= i < count) of the range, written with the given separator.
std::string SweepPoint(const SweepRange& range, std::uint32_t index, char separator);

}  // namespace korvan::rectcalc

// The points of a sweep range, as decimal texts. The range is written in the
// syntax of range_syntax.h:
//
//   FROM:TO:N       N points from FROM to TO, evenly spaced
//   FROM:TO:N:log   N points from FROM to TO, evenly spaced in the logarithm
//
// FROM and TO are number texts as a user types them (read with the given
// decimal separator, by the report's parser). Every point is computed from
// the exact decimal values of FROM and TO, not from binary doubles, and
// written with at most 15 significant digits (rounded half away from zero)
// in the notation of the report's numbers:
//   1:2:5         -> 1, 1.25, 1.5, 1.75, 2
//   0.1:0.3:3     -> 0.1, 0.2, 0.3
//   1:1000:4:log  -> 1, 10, 100, 1000
//   1:100:3:log   -> 1, 10, 100;  1:10:3:log -> 1, 3.16227766016838, 10
//   1e-6:1e-5:2   -> 1E-6, 1E-5
// Linear points are exact before the final rounding (big_number.h);
// logarithmic ones carry about 30 correct digits before it (double_double.h)
// and are held between the bounds, for bounds closer together than that:
//   1.000000000000005:1.000000000000005:3:log -> 1.00000000000001 three times
// The texts are written by WriteDecimal (decimal_text.h), which gives "0" for
// a point that rounds below 1E-4999 in magnitude, as the parser reads it.
// Points 0 and N - 1 are FROM and TO themselves, rounded once.
// Rejected, with the reason as the problem: the problems of ReadRange
// (range_syntax.h), FROM's and TO's being the parser's message
//   "a:2:3"        -> "FROM: 'a' is not a valid floating point value"
// and one of the exact linear points:
//   "0.<20000 zeros>1:1:3" -> "FROM and TO lie too far apart in magnitude for
//                     a linear range" (its bounds, written as whole numbers over
//                     one exponent, would need more than 12000 digits)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decimal_text.h"
#include "double_double.h"
#include "range_syntax.h"

namespace korvan::rectcalc {

struct SweepRange {
    DecimalValue from;
    DecimalValue to;
    std::uint32_t count = 0;
    bool logarithmic = false;
    // For a logarithmic range, log10 of each bound as a whole number plus a
    // fraction from 0 to below 30, worked out once by ParseSweepRange.
    struct Logarithm {
        long long whole = 0;
        DoubleDouble fraction;
    };
    Logarithm from_log;
    Logarithm to_log;
};

inline constexpr std::uint32_t kMaxSweepPoints = kMaxRangePoints;

// Reads a range; on failure returns false with the reason in problem.
bool ParseSweepRange(std::string_view text, char separator, SweepRange& range,
                     std::string& problem);

// Point i (0 <= i < count) of the range, written with the given separator.
std::string SweepPoint(const SweepRange& range, std::uint32_t index, char separator);

}  // namespace korvan::rectcalc

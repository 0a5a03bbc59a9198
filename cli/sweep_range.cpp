#include "sweep_range.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "big_number.h"
#include "errors.h"
#include "numeric_text.h"

namespace korvan::rectcalc {
namespace {

// Exact linear points keep their bounds as whole numbers over a common
// exponent; this caps how far apart, in digits, the two bounds may lie.
constexpr long long kMaxAlignedDigits = 12000;

// ---- Linear points -------------------------------------------------------

// The exponent that both bounds are written over as whole numbers; a zero
// bound takes the other's.
long long CommonExponent(const SweepRange& range) {
    if (range.from.IsZero()) {
        return range.to.exponent;
    }
    if (range.to.IsZero()) {
        return range.from.exponent;
    }
    return std::min(range.from.exponent, range.to.exponent);
}

// (from * (count - 1 - i) + to * i) / (count - 1), exactly up to the rounding.
std::string LinearPoint(const SweepRange& range, std::uint32_t index, char separator) {
    const long long exponent = CommonExponent(range);
    const std::uint32_t steps = range.count - 1;
    SignedBigNumber sum{range.from.negative,
                        BigNumber(range.from.digits, range.from.exponent - exponent)};
    sum.magnitude.Multiply(steps - index);
    SignedBigNumber term{range.to.negative,
                         BigNumber(range.to.digits, range.to.exponent - exponent)};
    term.magnitude.Multiply(index);
    AddSigned(sum, term);
    if (sum.magnitude.IsZero()) {
        return "0";
    }
    // Scale up so that the quotient has at least 17 digits; its 16th digit
    // then decides the rounding alone.
    const long long scale =
        std::max<long long>(0, 17 + static_cast<long long>(std::to_string(steps).size()) -
                                   static_cast<long long>(sum.magnitude.DigitCount()));
    sum.magnitude.MultiplyByPowerOfTen(scale);
    sum.magnitude.Divide(steps);
    return WriteDecimal({sum.negative, sum.magnitude.Digits(), exponent - scale}, separator);
}

// ---- Logarithmic points --------------------------------------------------

// log10 of a positive decimal as whole + fraction, with the whole part an
// integer and the fraction the logarithm of its first 30 digits (from 0 to
// below 30).
SweepRange::Logarithm LogOf(const DecimalValue& value) {
    constexpr std::size_t kUsedDigits = 30;
    const std::size_t used = std::min(value.digits.size(), kUsedDigits);
    DoubleDouble m = {0, 0};
    for (std::size_t i = 0; i < used; ++i) {
        m = m * DoubleDouble{10, 0} + DoubleDouble{static_cast<double>(value.digits[i] - '0'), 0};
    }
    return {value.exponent + static_cast<long long>(value.digits.size() - used), Log10(m)};
}

std::string LogarithmicPoint(const SweepRange& range, std::uint32_t index, char separator) {
    const SweepRange::Logarithm& from = range.from_log;
    const SweepRange::Logarithm& to = range.to_log;
    const long long steps = range.count - 1;
    // log10 = from + (to - from) * index / steps, with the whole parts
    // divided exactly so that the fraction stays small and precise.
    const long long whole_step = (to.whole - from.whole) * static_cast<long long>(index);
    const long long quotient = whole_step / steps;
    const long long remainder = whole_step % steps;
    const DoubleDouble steps_dd = {static_cast<double>(steps), 0};
    DoubleDouble fraction =
        from.fraction + DoubleDouble{static_cast<double>(remainder), 0} / steps_dd;
    fraction =
        fraction +
        ((to.fraction - from.fraction) * DoubleDouble{static_cast<double>(index), 0}) / steps_dd;
    const long long shift = FloorToInteger(fraction);
    fraction = fraction - DoubleDouble{static_cast<double>(shift), 0};
    const DoubleDouble mantissa = Exp(fraction * kLn10);  // from 1 to 10
    // 17 digits: mantissa x 10^16 as a whole number, hi (an integer at this
    // size) plus the floor of lo.
    const DoubleDouble scaled = mantissa * DoubleDouble{1e16, 0};
    const long long whole =
        static_cast<long long>(scaled.hi) + static_cast<long long>(std::floor(scaled.lo));
    DecimalValue point{false, std::to_string(std::max(whole, 0LL)),
                       from.whole + quotient + shift - 16};
    // The value may stray past a bound by its last correct digits, where the
    // bounds lie that close together (or are one number); it is held to them,
    // so that every point lies between the bounds.
    const bool rising = CompareDecimals(range.from, range.to) <= 0;
    const DecimalValue& low = rising ? range.from : range.to;
    const DecimalValue& high = rising ? range.to : range.from;
    if (CompareDecimals(point, low) < 0) {
        point = low;
    } else if (CompareDecimals(point, high) > 0) {
        point = high;
    }
    return WriteDecimal(std::move(point), separator);
}

}  // namespace

bool ParseSweepRange(std::string_view text, char separator, SweepRange& range,
                     std::string& problem) {
    // The parser checks each end; its exact decimal value is read after it.
    DecimalValue ends[2];
    const RangeEndReader read_end = [&](RangeEnd end, std::string_view end_text) {
        RangeEndReading reading;
        try {
            ParseInputValue(end_text, separator);
        } catch (const EConvertError& error) {
            reading.problem = error.Message();
            return reading;
        }
        // The parser accepted it, so it is in the grammar.
        DecimalValue& value = ends[end == RangeEnd::kFrom ? 0 : 1];
        value = *ReadDecimal(end_text, separator);
        reading.above_zero = !value.IsZero() && !value.negative;
        return reading;
    };
    RangeParts parts;
    if (!ReadRange(text, read_end, parts, problem)) {
        return false;
    }
    range.from = std::move(ends[0]);
    range.to = std::move(ends[1]);
    range.count = parts.count;
    range.logarithmic = parts.logarithmic;
    if (range.logarithmic) {
        range.from_log = LogOf(range.from);
        range.to_log = LogOf(range.to);
    }
    if (!range.logarithmic) {
        const long long exponent = CommonExponent(range);
        for (const DecimalValue* bound : {&range.from, &range.to}) {
            if (!bound->IsZero() &&
                static_cast<long long>(bound->digits.size()) + bound->exponent - exponent >
                    kMaxAlignedDigits) {
                problem = "FROM and TO lie too far apart in magnitude for a linear range";
                return false;
            }
        }
    }
    return true;
}

std::string SweepPoint(const SweepRange& range, std::uint32_t index, char separator) {
    // The bounds themselves come out of their own digits, whatever the kind.
    if (index == 0 || range.count == 1) {
        return WriteDecimal(range.from, separator);
    }
    if (index == range.count - 1) {
        return WriteDecimal(range.to, separator);
    }
    return range.logarithmic ? LogarithmicPoint(range, index, separator)
                             : LinearPoint(range, index, separator);
}

}  // namespace korvan::rectcalc

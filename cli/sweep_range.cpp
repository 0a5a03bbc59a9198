#include "sweep_range.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "big_number.h"
#include "errors.h"
#include "numeric_text.h"

namespace korvan::rectcalc {
namespace {

// Exact linear points keep their bounds as whole numbers over a common
// exponent; this caps how far apart, in digits, the two bounds may lie.
constexpr long long kMaxAlignedDigits = 12000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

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

bool IsRangeText(std::string_view text) {
    return text.find(':') != std::string_view::npos;
}

bool ParseSweepRange(std::string_view text, char separator, SweepRange& range,
                     std::string& problem) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    if (parts.size() != 3 && !(parts.size() == 4 && parts[3] == "log")) {
        problem = "a range is FROM:TO:N or FROM:TO:N:log";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        try {
            ParseInputValue(parts[i], separator);
        } catch (const EConvertError& error) {
            problem = (i == 0 ? "FROM: " : "TO: ") + error.Message();
            return false;
        }
    }
    // The parser accepted both, so both are in the grammar.
    range.from = *ReadDecimal(parts[0], separator);
    range.to = *ReadDecimal(parts[1], separator);
    const std::string_view count = parts[2];
    if (count.empty() || count.size() > 10 || !std::all_of(count.begin(), count.end(), IsDigit)) {
        problem = "N must be a whole number of points from 1 to " + std::to_string(kMaxSweepPoints);
        return false;
    }
    const unsigned long long points = std::stoull(std::string(count));
    if (points < 1 || points > kMaxSweepPoints) {
        problem = "N must be a whole number of points from 1 to " + std::to_string(kMaxSweepPoints);
        return false;
    }
    range.count = static_cast<std::uint32_t>(points);
    range.logarithmic = parts.size() == 4;
    if (range.logarithmic &&
        (range.from.IsZero() || range.to.IsZero() || range.from.negative || range.to.negative)) {
        problem = "a logarithmic range needs FROM and TO above zero";
        return false;
    }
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

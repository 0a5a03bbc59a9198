// Fuzz target: sweep range texts through ParseSweepRange and SweepPoint, the
// code rectcalc sweep runs (the range syntax it shares with rectcalc design,
// and the exact decimal points).
//
// Input: the first byte is the decimal separator (one that rectcalc would
// refuse stands for '.'), the rest is the range text.
// Checks:
//   - the range is accepted exactly when a separate reading of the grammar
//     accepts it: three ':'-separated fields or four with "log" last, FROM
//     and TO accepted by ParseInputValue, N from 1 to 1000000000 in digits
//     alone (leading zeros allowed), both
//     bounds above zero for "log", and for a linear range both bounds within
//     12000 digits of each other written over one exponent; a rejected range
//     gives the problem of the first rule it breaks, never an empty one;
//   - for an accepted range, on all its points (N <= 64) or on 32 of them
//     (16 spread evenly, each with the point after it):
//       every point text parses with ParseInputValue and the same separator,
//       and has at most 15 significant digits;
//       the points are monotone, non-decreasing when FROM <= TO and
//       non-increasing otherwise, both as exact decimals and, where they are
//       normal extended values, as parsed values;
//       points 0 and N - 1 are exactly FROM and TO as decimals, rounded once
//       to 15 significant digits (half away from zero), and "0" where that
//       falls below 1E-4999;
//       a linear point between bounds of at most nine digits over their
//       common exponent is its exact value rounded once, worked out here by
//       long division;
//       a logarithmic point between bounds from 1E-300 to 1E300 lies within
//       the rounding (and long double's error) of
//       10^(log FROM + (log TO - log FROM) i / (N - 1)).
// The endpoints are compared as decimals, not as parsed values: the parser
// does not always give two spellings of one number the same extended value
// ("619000000000000e2331" and "6.19E2345" differ in the last bit).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"
#include "fuzz_check.h"
#include "names.h"
#include "numeric_text.h"
#include "sweep_range.h"

namespace {

using korvan::Extended;

// An exact decimal: digits x 10^scale, the digits without leading or
// trailing zeros, empty (and not negative) for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long scale = 0;

    bool operator==(const Decimal&) const = default;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A reading of a number text of its own, for the exact value; nullopt
// outside the grammar.
std::optional<Decimal> ScanDecimal(std::string_view text, char separator) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    Decimal value;
    if (text[i] == '+' || text[i] == '-') {
        value.negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    bool number_seen = false;
    long long fraction_count = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        digits += text[i];
        number_seen = true;
    }
    if (i < text.size() && text[i] == separator) {
        number_seen = true;
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            digits += text[i];
            ++fraction_count;
        }
    }
    if (!number_seen) {
        return std::nullopt;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        for (; i < text.size() && IsDigit(text[i]) && exponent < 500; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return Decimal{};
    }
    const std::size_t last = digits.find_last_not_of('0');
    value.digits = digits.substr(first, last + 1 - first);
    value.scale = exponent - fraction_count + static_cast<long long>(digits.size() - 1 - last);
    return value;
}

// The power of ten of the first digit: the value is d.ddd x 10^Power.
long long Power(const Decimal& value) {
    return static_cast<long long>(value.digits.size()) + value.scale - 1;
}

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(const Decimal& a, const Decimal& b) {
    const int sign_a = a.digits.empty() ? 0 : (a.negative ? -1 : 1);
    const int sign_b = b.digits.empty() ? 0 : (b.negative ? -1 : 1);
    if (sign_a != sign_b || sign_a == 0) {
        return sign_a < sign_b ? -1 : (sign_a > sign_b ? 1 : 0);
    }
    int magnitude = 0;
    if (Power(a) != Power(b)) {
        magnitude = Power(a) < Power(b) ? -1 : 1;
    } else if (a.digits != b.digits) {
        magnitude = a.digits < b.digits ? -1 : 1;
    }
    return sign_a * magnitude;
}

// Rounded once to 15 significant digits, half away from zero; zero below
// 1E-4999.
Decimal RoundToPoint(Decimal value) {
    if (value.digits.size() > 15) {
        const bool up = value.digits[15] >= '5';
        value.scale += static_cast<long long>(value.digits.size()) - 15;
        value.digits.resize(15);
        if (up) {
            // Add one unit in the last place, by hand.
            std::size_t i = value.digits.size();
            while (i > 0 && value.digits[i - 1] == '9') {
                --i;
            }
            if (i == 0) {
                value.digits.assign(1, '1');
                value.scale += 15;
            } else {
                value.digits.resize(i);
                ++value.digits.back();
                value.scale += static_cast<long long>(15 - i);
            }
        }
        const std::size_t last = value.digits.find_last_not_of('0');
        value.scale += static_cast<long long>(value.digits.size() - 1 - last);
        value.digits.resize(last + 1);
    }
    if (!value.digits.empty() && Power(value) < -4999) {
        return Decimal{};
    }
    return value;
}

// n / d (n >= 0, d >= 1) as an exact decimal cut after 16 significant
// digits, by long division: enough for rounding by the 16th digit.
Decimal Quotient(std::uint64_t n, std::uint64_t d) {
    std::string digits = std::to_string(n / d);
    std::uint64_t remainder = n % d;
    long long scale = 0;
    if (digits == "0") {
        digits.clear();
    }
    while (digits.size() < 16 && remainder != 0) {
        remainder *= 10;
        const auto digit = static_cast<char>('0' + remainder / d);
        remainder %= d;
        --scale;
        if (!digits.empty() || digit != '0') {
            digits += digit;
        }
    }
    std::string text = digits.empty() ? "0" : digits;
    return ScanDecimal(text + "e" + std::to_string(scale), '.').value();
}

std::string FromToProblemPrefix(int bound) {
    return bound == 0 ? "FROM: " : "TO: ";
}

const std::string kCountProblem = "N must be a whole number of points from 1 to 1000000000";

// The problem the grammar gives the text, or empty when it accepts it;
// bounds receives FROM and TO when they are read.
std::string ExpectedProblem(std::string_view text, char separator, Decimal bounds[2],
                            bool& logarithmic) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':') {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    logarithmic = fields.size() == 4;
    if (!(fields.size() == 3 || (fields.size() == 4 && fields[3] == "log"))) {
        return "a range is FROM:TO:N or FROM:TO:N:log";
    }
    for (int i = 0; i < 2; ++i) {
        try {
            korvan::ParseInputValue(fields[i], separator);
        } catch (const korvan::EConvertError& error) {
            return FromToProblemPrefix(i) + error.Message();
        }
        const std::optional<Decimal> bound = ScanDecimal(fields[i], separator);
        KORVAN_FUZZ_CHECK(bound.has_value(), "the parser accepted a text outside the grammar",
                          fields[i]);
        bounds[i] = *bound;
    }
    // N: digits alone, any number of leading zeros, from 1 to 1000000000.
    std::string_view count = fields[2];
    if (count.empty() || !std::all_of(count.begin(), count.end(), IsDigit)) {
        return kCountProblem;
    }
    while (count.size() > 1 && count[0] == '0') {
        count.remove_prefix(1);
    }
    if (count.size() > 10 || std::atoll(std::string(count).c_str()) < 1 ||
        std::atoll(std::string(count).c_str()) > 1000000000) {
        return kCountProblem;
    }
    if (logarithmic) {
        for (const Decimal& bound : {bounds[0], bounds[1]}) {
            if (bound.digits.empty() || bound.negative) {
                return "a logarithmic range needs FROM and TO above zero";
            }
        }
        return "";
    }
    std::optional<long long> common;
    for (const Decimal& bound : {bounds[0], bounds[1]}) {
        if (!bound.digits.empty()) {
            common = std::min(common.value_or(bound.scale), bound.scale);
        }
    }
    for (const Decimal& bound : {bounds[0], bounds[1]}) {
        if (!bound.digits.empty() &&
            static_cast<long long>(bound.digits.size()) + bound.scale - *common > 12000) {
            return "FROM and TO lie too far apart in magnitude for a linear range";
        }
    }
    return "";
}

// The bound as a whole number over the exponent common, when it has at most
// nine digits there.
std::optional<std::int64_t> SmallWhole(const Decimal& bound, long long common) {
    if (bound.digits.empty()) {
        return 0;
    }
    const long long zeros = bound.scale - common;
    if (static_cast<long long>(bound.digits.size()) + zeros > 9) {
        return std::nullopt;
    }
    std::int64_t whole = std::atoll(bound.digits.c_str());
    for (long long i = 0; i < zeros; ++i) {
        whole *= 10;
    }
    return bound.negative ? -whole : whole;
}

// The exact linear point i, where both bounds are small whole numbers over
// their common exponent.
std::optional<Decimal> ExactLinearPoint(const Decimal bounds[2], std::uint32_t count,
                                        std::uint32_t index) {
    std::optional<long long> common;
    for (int b = 0; b < 2; ++b) {
        if (!bounds[b].digits.empty()) {
            common = std::min(common.value_or(bounds[b].scale), bounds[b].scale);
        }
    }
    if (!common) {
        return Decimal{};
    }
    const std::optional<std::int64_t> from = SmallWhole(bounds[0], *common);
    const std::optional<std::int64_t> to = SmallWhole(bounds[1], *common);
    if (!from || !to) {
        return std::nullopt;
    }
    const std::int64_t steps = count - 1;
    const std::int64_t sum = *from * (steps - index) + *to * static_cast<std::int64_t>(index);
    Decimal exact = Quotient(static_cast<std::uint64_t>(sum < 0 ? -sum : sum),
                             static_cast<std::uint64_t>(steps));
    if (!exact.digits.empty()) {
        exact.negative = sum < 0;
        exact.scale += *common;
    }
    return exact;
}

long double AsLongDouble(const Decimal& value) {
    const std::string text =
        (value.negative ? "-" : "") + value.digits + "e" + std::to_string(value.scale);
    return std::strtold(text.c_str(), nullptr);
}

void CheckLogarithmicPoint(const Decimal bounds[2], std::uint32_t count, std::uint32_t index,
                           const Decimal& point, const std::string& text) {
    for (int b = 0; b < 2; ++b) {
        if (Power(bounds[b]) < -300 || Power(bounds[b]) > 299) {
            return;
        }
    }
    const long double from = std::log10(AsLongDouble(bounds[0]));
    const long double to = std::log10(AsLongDouble(bounds[1]));
    const long double expected =
        std::pow(10.0L, from + (to - from) * index / static_cast<long double>(count - 1));
    const long double got = AsLongDouble(point);
    // Half a unit of the 15th digit, and long double's error in a power of
    // ten up to 10^300.
    const long double tolerance = 6e-15L + 2000 * LDBL_EPSILON;
    KORVAN_FUZZ_CHECK(std::fabs(got - expected) <= tolerance * expected,
                      "a logarithmic point is off its value", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char given = static_cast<char>(data[0]);
    const char separator =
        korvan::batch::SeparatorProblem(std::string_view(&given, 1)).empty() ? given : '.';
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    Decimal bounds[2];
    bool logarithmic = false;
    const std::string expected_problem = ExpectedProblem(text, separator, bounds, logarithmic);
    korvan::rectcalc::SweepRange range;
    std::string problem;
    const bool accepted = korvan::rectcalc::ParseSweepRange(text, separator, range, problem);
    if (!accepted) {
        KORVAN_FUZZ_CHECK(!problem.empty(), "a rejected range has no problem", text);
        KORVAN_FUZZ_CHECK(problem == expected_problem,
                          "a range was rejected with another problem than its own", problem);
        return 0;
    }
    KORVAN_FUZZ_CHECK(expected_problem.empty(), "a range outside the grammar was accepted",
                      expected_problem);
    KORVAN_FUZZ_CHECK(range.logarithmic == logarithmic, "the range has the wrong kind", text);

    const std::uint32_t count = range.count;
    std::vector<std::uint32_t> indices;
    if (count <= 64) {
        for (std::uint32_t i = 0; i < count; ++i) {
            indices.push_back(i);
        }
    } else {
        for (std::uint32_t k = 0; k < 16; ++k) {
            const auto i = static_cast<std::uint32_t>(std::uint64_t{count - 2} * k / 15);
            indices.push_back(i);
            indices.push_back(i + 1);
        }
    }
    const int direction = Compare(bounds[0], bounds[1]) <= 0 ? 1 : -1;
    std::optional<Decimal> previous;
    std::optional<Extended> previous_value;
    for (const std::uint32_t index : indices) {
        const std::string point_text = korvan::rectcalc::SweepPoint(range, index, separator);
        Extended value;
        try {
            value = korvan::ParseInputValue(point_text, separator);
        } catch (const korvan::EConvertError&) {
            korvan::fuzz::Fail("a point text does not parse", point_text);
        }
        const std::optional<Decimal> point = ScanDecimal(point_text, separator);
        KORVAN_FUZZ_CHECK(point.has_value(), "a point text is outside the grammar", point_text);
        KORVAN_FUZZ_CHECK(point->digits.size() <= 15, "a point has more than 15 digits",
                          point_text);
        if (index == 0 || index == count - 1) {
            const Decimal& bound = bounds[index == 0 ? 0 : 1];
            KORVAN_FUZZ_CHECK(*point == RoundToPoint(bound), "an end point is not its bound",
                              point_text);
        } else if (!logarithmic) {
            const std::optional<Decimal> exact = ExactLinearPoint(bounds, count, index);
            KORVAN_FUZZ_CHECK(!exact || *point == RoundToPoint(*exact),
                              "a linear point is not its exact value rounded once", point_text);
        } else {
            CheckLogarithmicPoint(bounds, count, index, *point, point_text);
        }
        if (previous) {
            KORVAN_FUZZ_CHECK(Compare(*previous, *point) * direction <= 0,
                              "the points are not monotone as decimals", point_text);
        }
        const bool normal = value.IsZero() || !value.IsBelowNormalRange();
        if (previous_value && normal) {
            KORVAN_FUZZ_CHECK(direction > 0 ? *previous_value <= value : *previous_value >= value,
                              "the points are not monotone as parsed values", point_text);
        }
        previous = point;
        if (normal) {
            previous_value = value;
        }
    }
    return 0;
}

/*
 * Splits a range text at its colons, checks the parts, and computes points of a range held in
 * doubles. ReadRange leaves the reading of FROM and TO to the caller's callback and gets N through
 * ReadWholeNumber. RangePoint works on a range that has already been read and checks nothing
 * itself.
 */
#include "range_syntax.h"

#include <array>
#include <cmath>

namespace korvan::rectcalc {

bool IsRangeText(std::string_view text) {
    return text.find(':') != std::string_view::npos;
}

// Signs, spaces and empty text give nullopt, while leading zeros pass ("007" is 7). high * 10 + 9
// must fit in 64 bits, because one more digit may be added to a value equal to high: with high
// 100, "1005" goes 1, 10, 100, 1005 and is refused.
std::optional<std::uint64_t> ReadWholeNumber(std::string_view text, std::uint64_t low,
                                             std::uint64_t high) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Past high the value only needs to stay past it: no overflow.
        value = value > high ? value : value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

bool ReadRange(std::string_view text, const RangeEndReader& read_end, RangeParts& parts,
               std::string& problem) {
    // At most five parts are looked at: a fifth already breaks the first rule.
    std::array<std::string_view, 5> pieces;
    std::size_t count = 0;
    // The break skips the loop's own increment, so the last piece is counted by hand: "1:2:5" ends
    // with count 3.
    for (std::string_view rest = text; count < pieces.size(); ++count) {
        const std::size_t colon = rest.find(':');
        pieces[count] = rest.substr(0, colon);
        if (colon == std::string_view::npos) {
            ++count;
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    if (count != 3 && !(count == 4 && pieces[3] == "log")) {
        problem = "a range is FROM:TO:N or FROM:TO:N:log";
        return false;
    }
    bool above_zero[2] = {false, false};
    // FROM is read before TO and both before N, which decides whose problem is reported when
    // several parts are wrong.
    for (const RangeEnd end : {RangeEnd::kFrom, RangeEnd::kTo}) {
        const std::size_t i = end == RangeEnd::kFrom ? 0 : 1;
        RangeEndReading reading = read_end(end, pieces[i]);
        if (!reading.problem.empty()) {
            problem = (i == 0 ? "FROM: " : "TO: ") + reading.problem;
            return false;
        }
        above_zero[i] = reading.above_zero;
    }
    const std::optional<std::uint64_t> points = ReadWholeNumber(pieces[2], 1, kMaxRangePoints);
    if (!points) {
        problem = "N must be a whole number of points from 1 to " + std::to_string(kMaxRangePoints);
        return false;
    }
    parts.from = pieces[0];
    parts.to = pieces[1];
    parts.count = static_cast<std::uint32_t>(*points);
    parts.logarithmic = count == 4;
    // parts is already filled when this check fails, so its content counts just when the result is
    // true.
    if (parts.logarithmic && !(above_zero[0] && above_zero[1])) {
        problem = "a logarithmic range needs FROM and TO above zero";
        return false;
    }
    return true;
}

// Expects index below count. The ends are returned as given, free of rounding, and the test for
// index 0 also keeps a range of one point from dividing by zero steps. From 1 to 2 in 5 points,
// index 1 gives 1 + 1 * 1 / 4 = 1.25; from 1 to 100 in 3 logarithmic points it gives 10^(0 + 2 * 1
// / 2) = 10.
double RangePoint(const DoubleRange& range, std::uint32_t index) {
    if (index == 0) {
        return range.from;
    }
    if (index + 1 == range.count) {
        return range.to;
    }
    const double steps = static_cast<double>(range.count - 1);
    const double i = static_cast<double>(index);
    if (range.logarithmic) {
        const double low = std::log10(range.from);
        const double high = std::log10(range.to);
        return std::pow(10.0, low + (high - low) * i / steps);
    }
    const double span = range.to - range.from;
    if (!std::isfinite(span)) {
        // Ends of opposite signs near the largest double: weigh each end.
        return range.from * (1 - i / steps) + range.to * (i / steps);
    }
    return range.from + span * i / steps;
}

}  // namespace korvan::rectcalc

// The names that the batch protocol (and rectcalc) gives the circuits and the
// report's quantities, and the rule for a decimal separator.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "circuits.h"
#include "rectifier.h"

namespace korvan::batch {

// The design circuit that a report kind is: the same five circuits, which
// the report and the design name alike.
constexpr design::Circuit CircuitOfKind(TRectifierKind kind) {
    switch (kind) {
        case TRectifierKind::rkSinglePhaseHalfWave:
            return design::Circuit::half_wave;
        case TRectifierKind::rkSinglePhaseFullWave:
            return design::Circuit::full_wave;
        case TRectifierKind::rkSinglePhaseBridge:
            return design::Circuit::bridge;
        case TRectifierKind::rkThreePhaseHalfWave:
            return design::Circuit::three_phase_half_wave;
        case TRectifierKind::rkThreePhaseBridge:
            return design::Circuit::three_phase_bridge;
    }
    return design::Circuit::three_phase_bridge;  // not reached: every kind has its case
}

struct KindName {
    std::string_view name;
    TRectifierKind kind;
};

// In page order (the order of the report kinds, which is the design's order
// of the circuits); the order of compare's columns too. The names are the
// design's circuit names.
inline constexpr std::array<KindName, kRectifierKindCount> kKindNames = [] {
    static_assert(kRectifierKindCount == design::kCircuitCount);
    std::array<KindName, kRectifierKindCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto kind = static_cast<TRectifierKind>(i);
        names[i] = {design::CircuitRowOf(CircuitOfKind(kind)).name, kind};
    }
    return names;
}();
static_assert(
    [] {
        for (std::size_t i = 0; i < kRectifierKindCount; ++i) {
            if (CircuitOfKind(static_cast<TRectifierKind>(i)) != design::kCircuits[i]) {
                return false;
            }
        }
        return true;
    }(),
    "the report kinds and the design circuits are in the same order");

std::optional<TRectifierKind> KindFromName(std::string_view name);

// The JSON member names of the figures, indexed by TRectifierQuantity.
inline constexpr std::array<std::string_view, kRectifierQuantityCount> kQuantityKeys = {
    "load_voltage",     "load_current",          "load_power",    "ripple_factor",
    "pulsation_factor", "diode_reverse_voltage", "diode_current", "transformer_rating",
};

// A figure as a machine-readable number, with "." as the decimal point:
// the computed value printed with ".", or the fixed line's number. The
// figure's Text was printed with figure_separator; where that is "." the
// Text is the number already and is copied.
void AppendFigureNumber(std::string& out, const TRectifierFigure& figure, char figure_separator);
std::string FigureNumber(const TRectifierFigure& figure, char figure_separator);

// Why a text cannot be the decimal separator, or empty if it can: one
// printable ASCII character that plays no other part in a number.
std::string SeparatorProblem(std::string_view value);

// The label of a quantity without its closing colon, for table rows.
std::string_view ShortLabel(TRectifierQuantity quantity);

}  // namespace korvan::batch

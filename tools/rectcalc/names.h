// The names that rectcalc gives the circuits and the report's quantities.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rectifier.h"

namespace korvan::rectcalc {

struct KindName {
    std::string_view name;
    TRectifierKind kind;
};

// In page order; the order of compare's columns too.
inline constexpr std::array<KindName, kRectifierKindCount> kKindNames = {{
    {"half-wave", rkSinglePhaseHalfWave},
    {"full-wave", rkSinglePhaseFullWave},
    {"bridge", rkSinglePhaseBridge},
    {"three-phase-half-wave", rkThreePhaseHalfWave},
    {"three-phase-bridge", rkThreePhaseBridge},
}};

std::optional<TRectifierKind> KindFromName(std::string_view name);

// JSON member and CSV column names of the figures, indexed by TRectifierQuantity.
inline constexpr std::array<std::string_view, kRectifierQuantityCount> kQuantityKeys = {
    "load_voltage",     "load_current",          "load_power",    "ripple_factor",
    "pulsation_factor", "diode_reverse_voltage", "diode_current", "transformer_rating",
};

// A figure's text as a machine-readable number: the same digits with "." as
// the decimal point. The separator is never a digit, sign, "E" or "e", so
// this swaps nothing else.
std::string NumberText(std::string_view figure_text);
void AppendNumberText(std::string& out, std::string_view figure_text);

// Why a text cannot be the decimal separator, or empty if it can: one
// printable ASCII character that plays no other part in a number.
std::string SeparatorProblem(std::string_view value);

// The label of a quantity without its closing colon, for table rows.
std::string_view ShortLabel(TRectifierQuantity quantity);

}  // namespace korvan::rectcalc

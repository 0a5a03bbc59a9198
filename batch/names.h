// The names that the batch protocol (and rectcalc) gives the circuits and the
// report's quantities, and the rule for a decimal separator.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rectifier.h"

namespace korvan::batch {

struct KindName {
    std::string_view name;
    TRectifierKind kind;
};

// In page order (the order of the report kinds, which is the design's order
// of the circuits); the order of compare's columns too. The names are the
// design's circuit names (design/circuits.h), read from its table where
// this array is defined, so that the users of the report's names do not
// take in the design's circuit model.
extern const std::array<KindName, kRectifierKindCount> kKindNames;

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

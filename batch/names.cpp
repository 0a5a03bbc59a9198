#include "names.h"

#include <string>

#include "circuits.h"
#include "numeric_text.h"

namespace korvan::batch {

namespace {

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

}  // namespace

constinit const std::array<KindName, kRectifierKindCount> kKindNames = [] {
    static_assert(kRectifierKindCount == design::kCircuitCount);
    std::array<KindName, kRectifierKindCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto kind = static_cast<TRectifierKind>(i);
        names[i] = {design::CircuitRowOf(CircuitOfKind(kind)).name, kind};
    }
    return names;
}();

std::optional<TRectifierKind> KindFromName(std::string_view name) {
    for (const KindName& entry : kKindNames) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

void AppendFigureNumber(std::string& out, const TRectifierFigure& figure, char figure_separator) {
    if (figure.Value && figure_separator != '.') {
        out += FormatResultValue(*figure.Value, '.');
    } else {
        out += figure.Text;
    }
}

std::string FigureNumber(const TRectifierFigure& figure, char figure_separator) {
    std::string text;
    AppendFigureNumber(text, figure, figure_separator);
    return text;
}

std::string_view ShortLabel(TRectifierQuantity quantity) {
    std::string_view label = RectifierQuantityTable[static_cast<std::size_t>(quantity)].Label;
    if (label.ends_with(':')) {
        label.remove_suffix(1);
    }
    return label;
}

std::string SeparatorProblem(std::string_view value) {
    if (value.size() != 1) {
        return "the decimal separator must be exactly one character";
    }
    const char c = value[0];
    if (c < 0x21 || c > 0x7E) {
        return "the decimal separator must be a printable ASCII character other than the space";
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == 'e') {
        return std::string("the decimal separator cannot be '") + c +
               "': digits, '+', '-', 'E' and 'e' belong to numbers, and texts would be "
               "ambiguous";
    }
    return "";
}

}  // namespace korvan::batch

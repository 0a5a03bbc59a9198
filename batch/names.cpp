#include "names.h"

#include <string>

#include "numeric_text.h"

namespace korvan::batch {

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

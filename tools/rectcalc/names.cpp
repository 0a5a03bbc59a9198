#include "names.h"

#include <string>

#include "numeric_text.h"

namespace korvan::rectcalc {

std::optional<TRectifierKind> KindFromName(std::string_view name) {
    for (const KindName& entry : kKindNames) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

std::string NumberText(std::string_view figure_text) {
    std::string text(figure_text);
    const char separator = DecimalSeparator();
    if (separator != '.') {
        for (char& c : text) {
            if (c == separator) {
                c = '.';
            }
        }
    }
    return text;
}

void AppendNumberText(std::string& out, std::string_view figure_text) {
    const std::size_t start = out.size();
    out += figure_text;
    const char separator = DecimalSeparator();
    if (separator != '.') {
        for (std::size_t i = start; i < out.size(); ++i) {
            if (out[i] == separator) {
                out[i] = '.';
            }
        }
    }
}

std::string_view ShortLabel(TRectifierQuantity quantity) {
    std::string_view label = RectifierQuantityTable[static_cast<std::size_t>(quantity)].Label;
    if (label.ends_with(':')) {
        label.remove_suffix(1);
    }
    return label;
}

}  // namespace korvan::rectcalc

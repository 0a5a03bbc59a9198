/*
 * Translates between rectcalc's names, numbers and labels and those of the calculation code, and
 * checks a decimal separator before it is used.
 */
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

// With ',' as separator, "4,77" becomes "4.77"; with '.' the text is returned as it is.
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
    // Only the part appended here is converted, so commas already in out, such as those between
    // columns, stay.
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

std::string SeparatorProblem(std::string_view value) {
    if (value.size() != 1) {
        return "the decimal separator must be exactly one character";
    }
    const char c = value[0];
    // Bytes from 0x80 up fail either way: as negative values where char is signed, or above 0x7E
    // where it is not.
    if (c < 0x21 || c > 0x7E) {
        return "the decimal separator must be a printable ASCII character other than the space";
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == 'e') {
        return std::string("the decimal separator cannot be '") + c +
               "': digits, '+', '-', 'E' and 'e' belong to numbers, and texts would be "
               "ambiguous";
    }
    // The empty text means that the value can be used.
    return "";
}

}  // namespace korvan::rectcalc

#include "design_form.h"

#include "value_text.h"

namespace korvan::pages {

std::string CamelCase(std::string_view name) {
    std::string out;
    bool start = true;
    for (const char c : name) {
        if (c == '_') {
            start = true;
        } else {
            out += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            start = false;
        }
    }
    return out;
}

std::string DesignEditName(design::Field field) {
    return "Design" + CamelCase(design::FieldKey(field));
}

std::string DesignErrorName(design::Field field) {
    return DesignEditName(field) + "Error";
}

std::string DesignOptionName(const DesignChoiceInfo& choice, design::Field field) {
    const std::string_view key = design::FieldKey(field);
    return "Design" + CamelCase(choice.name) + CamelCase(key.substr(0, key.find('_')));
}

}  // namespace korvan::pages

/*
 * Builds control names from the form tables' keys and works out which option of a choice a request
 * holds. Error and option names extend the edit and choice names, so CamelCase shapes them all.
 * OptionGiven ranks options by the marks OptionMarks gathers.
 */
#include "design_form.h"

#include <bit>

#include "value_text.h"

namespace korvan::pages {

std::string CamelCase(std::string_view name) {
    std::string out;
    bool start = true;
    for (const char c : name) {
        if (c == '_') {
            start = true;
        } else {
            // Only a to z are raised; digits and capitals pass unchanged.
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

const DesignChoiceInfo& DesignChoiceOf(DesignChoice choice) {
    for (const DesignChoiceInfo& info : kDesignChoices) {
        if (info.choice == choice) {
            return info;
        }
    }
    return kDesignChoices[0];  // never: every choice is described
}

std::string DesignChoiceName(DesignChoice choice) {
    return "Design" + CamelCase(DesignChoiceOf(choice).name);
}

std::string DesignOptionName(const DesignOption& option) {
    return DesignChoiceName(option.choice) + CamelCase(option.name);
}

DesignFieldSet OptionMarks(const DesignOption& option) {
    DesignFieldSet marks = 0;
    for (std::size_t f = 0; f < design::kFieldCount; ++f) {
        const auto field = static_cast<design::Field>(f);
        if ((option.inputs & FieldBit(field)) != 0 && !DesignInputOf(field).optional) {
            marks |= FieldBit(field);
        }
    }
    // The recursion ends because ChoicesMakeATree rejects a choice that shows itself.
    for (const DesignOption& below : kDesignOptions) {
        if ((option.choices & ChoiceBit(below.choice)) != 0) {
            marks |= OptionMarks(below);
        }
    }
    return marks;
}

const DesignOption& OptionGiven(DesignChoice choice, DesignFieldSet given) {
    const DesignOption* best = nullptr;
    int best_count = 0;
    for (const DesignOption& option : kDesignOptions) {
        if (option.choice != choice) {
            continue;
        }
        if (best == nullptr) {
            best = &option;  // the first, where no other is given
        }
        // Marks from choices below count but are not required: nameplate shows no inputs itself,
        // so own is 0 and rated_va alone gives it count 1.
        const DesignFieldSet own = OptionMarks(option) & option.inputs;
        const int count = std::popcount(OptionMarks(option) & given);
        // A tie keeps the earlier option. With res and load_current given, "resistor" and
        // "constant" count 1 each, and "both" wins with 2.
        if ((own & given) == own && count > best_count) {
            best = &option;
            best_count = count;
        }
    }
    return *best;
}

}  // namespace korvan::pages

/*
 * Swaps the separator in a copy, so the page table's text stays as written.
 */
#include "page_description.h"

namespace korvan::pages {

std::string DefaultText(std::string_view text, char separator) {
    std::string shown(text);
    for (char& c : shown) {
        if (c == '.') {
            c = separator;
        }
    }
    return shown;
}

}  // namespace korvan::pages

// The page description's default texts, as the window and the web page show
// them under a decimal separator.
#include <gtest/gtest.h>

#include <string>

#include "numeric_text.h"
#include "page_description.h"

namespace korvan::pages {
namespace {

TEST(DefaultText, WritesTheSeparatorWhereTheDescriptionHasAPoint) {
    struct Case {
        const char* text;
        char separator;
        const char* shown;
    };
    const Case cases[] = {
        {"0.7", '.', "0.7"}, {"0.7", ',', "0,7"}, {"220", ',', "220"},
        {".5", ',', ",5"},   {"5.", '\'', "5'"},  {"", ',', ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultText(c.text, c.separator), c.shown) << c.text << " with " << c.separator;
    }
}

// Whatever the separator, the first press on the defaults reads the values
// the description means.
TEST(DefaultText, EveryDefaultReadsAsTheSameValueUnderItsSeparator) {
    for (const Page& page : kPages) {
        for (const Field& field : page.fields) {
            const Extended meant = ParseInputValue(field.edit.text, '.');
            for (const char separator : {'.', ',', '\''}) {
                const std::string shown = DefaultText(field.edit.text, separator);
                EXPECT_TRUE(ParseInputValue(shown, separator) == meant)
                    << field.edit.name << ": " << shown;
            }
        }
    }
}

}  // namespace
}  // namespace korvan::pages

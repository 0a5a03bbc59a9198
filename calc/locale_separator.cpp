// The decimal separator of the user's regional settings: the one place in the
// calculation that asks the operating system.
#include "numeric_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace korvan {

namespace {

// A separator is one byte of the texts; a symbol that does not start with an
// ASCII character cannot be one, and "." stands in for it.
char SeparatorFrom(unsigned first) {
    return (first > 0x20 && first < 0x7F) ? static_cast<char>(first) : '.';
}

}  // namespace

#if defined(_WIN32)

char ReadLocaleDecimalSeparator() {
    wchar_t symbol[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8) == 0) {
        return '.';
    }
    return SeparatorFrom(static_cast<unsigned>(symbol[0]));
}

#else

char ReadLocaleDecimalSeparator() {
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{}) {
        return '.';
    }
    const char* point = nl_langinfo_l(RADIXCHAR, numeric);
    const char separator =
        point != nullptr ? SeparatorFrom(static_cast<unsigned char>(point[0])) : '.';
    freelocale(numeric);
    return separator;
}

#endif

}  // namespace korvan

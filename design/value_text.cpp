#include "value_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>

#include "decimal.h"
#include "design.h"

namespace korvan::design {

namespace {

struct FieldInfo {
    std::string_view key;
    std::string_view unit;
};

constexpr std::array<FieldInfo, kFieldCount> kFields = {{
    {"volt", "V"},
    {"line_volt", "V"},
    {"target_voltage", "V"},
    {"freq", "Hz"},
    {"drop", "V"},
    {"diode_resistance", "Ω"},
    {"winding_resistance", "Ω"},
    {"cap", "F"},
    {"ripple", "V"},
    {"res", "Ω"},
}};

bool IsOhmField(Field field) {
    return field == Field::res || field == Field::diode_resistance ||
           field == Field::winding_resistance;
}

struct Prefix {
    std::string_view text;
    int exponent;
};

constexpr std::array<Prefix, 10> kPrefixes = {{
    {"p", -12},
    {"n", -9},
    {"u", -6},
    {"\xC2\xB5", -6},  // µ MICRO SIGN
    {"\xCE\xBC", -6},  // μ GREEK SMALL LETTER MU
    {"m", -3},
    {"k", 3},
    {"K", 3},
    {"M", 6},
    {"G", 9},
}};

// The unit symbols a field accepts after its number and prefix.
int UnitsOf(Field field, std::array<std::string_view, 5>& out) {
    const std::string_view unit = kFields[static_cast<std::size_t>(field)].unit;
    if (unit == "Ω") {
        out = {"\xCE\xA9", "\xE2\x84\xA6", "R", "ohms", "ohm"};  // Ω, Ω OHM SIGN, R, ohms, ohm
        return 5;
    }
    out[0] = unit;
    return 1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Matches one of the prefixes at the start of `rest`; the matched length or 0.
std::size_t MatchPrefix(std::string_view rest, int& exponent) {
    for (const Prefix& p : kPrefixes) {
        if (rest.starts_with(p.text)) {
            exponent = p.exponent;
            return p.text.size();
        }
    }
    return 0;
}

// `rest` is [prefix] [unit] in full (the prefix and unit of this field).
bool MatchSuffix(std::string_view rest, Field field, int& exponent) {
    std::array<std::string_view, 5> units;
    const int unit_count = UnitsOf(field, units);
    auto is_unit = [&](std::string_view text) {
        for (int u = 0; u < unit_count; ++u) {
            if (text == units[u]) {
                return true;
            }
        }
        return false;
    };
    exponent = 0;
    if (rest.empty() || is_unit(rest)) {
        return true;
    }
    const std::size_t length = MatchPrefix(rest, exponent);
    if (length == 0) {
        return false;
    }
    rest.remove_prefix(length);
    return rest.empty() || is_unit(rest);
}

}  // namespace

std::string_view FieldKey(Field field) {
    return kFields[static_cast<std::size_t>(field)].key;
}

std::optional<Field> FieldFromKey(std::string_view key) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (kFields[i].key == key) {
            return static_cast<Field>(i);
        }
    }
    return std::nullopt;
}

std::string_view FieldUnit(Field field) {
    return kFields[static_cast<std::size_t>(field)].unit;
}

namespace detail {

double DecimalToDouble(bool negative, std::string_view digits, long long exponent) {
    // "<digits>e<exponent>", read by the C++ library's correctly rounded
    // conversion, in the classic locale where from_chars is missing.
    std::string text;
    text.reserve(digits.size() + 24);
    if (negative) {
        text += '-';
    }
    text.append(digits.empty() ? std::string_view("0") : digits);
    text += 'e';
    text += std::to_string(exponent);
    double value = 0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
#else
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
#endif
    return value;
}

}  // namespace detail

double ParseValue(std::string_view text, Field field, char extra_separator) {
    auto reject = [&]() -> double {
        throw DesignError(std::string(FieldKey(field)) + ": '" + std::string(text) +
                          "' is not a valid value");
    };
    auto is_point = [&](char c) {
        return c == '.' || (extra_separator != '\0' && c == extra_separator);
    };
    const unsigned char sep = static_cast<unsigned char>(extra_separator);
    if (sep != 0 && (sep <= ' ' || sep >= 0x7F || std::isalnum(sep) || sep == '+' || sep == '-')) {
        throw DesignError(std::string(FieldKey(field)) + ": the decimal separator '" +
                          std::string(1, extra_separator) + "' cannot be told from a number");
    }
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    long long fraction = 0;  // digits after the point
    for (; i < n && IsDigit(text[i]); ++i) {
        digits += text[i];
    }
    long long exponent = 0;
    int prefix_exponent = 0;
    bool letter_point = false;
    if (i < n && is_point(text[i])) {
        ++i;
        for (; i < n && IsDigit(text[i]); ++i) {
            digits += text[i];
            ++fraction;
        }
    } else if (i < n) {
        // The IEC 60062 form: a prefix letter (or R for ohms) as the point.
        int letter_exponent = 0;
        std::size_t length = MatchPrefix(text.substr(i), letter_exponent);
        if (length == 0 && IsOhmField(field) && text[i] == 'R') {
            length = 1;
        }
        if (length > 0 && i + length < n && IsDigit(text[i + length])) {
            letter_point = true;
            prefix_exponent = letter_exponent;
            i += length;
            for (; i < n && IsDigit(text[i]); ++i) {
                digits += text[i];
                ++fraction;
            }
        }
    }
    if (digits.empty()) {
        return reject();
    }
    if (!letter_point && i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        if (i >= n || !IsDigit(text[i])) {
            return reject();
        }
        for (; i < n && IsDigit(text[i]); ++i) {
            if (exponent < 1000000) {
                exponent = exponent * 10 + (text[i] - '0');
            }
        }
        if (exponent_negative) {
            exponent = -exponent;
        }
    }
    std::size_t end = n;
    while (end > i && text[end - 1] == ' ') {
        --end;
    }
    std::size_t start = i;
    while (start < end && text[start] == ' ') {
        ++start;
    }
    int suffix_exponent = 0;
    std::string_view suffix = text.substr(start, end - start);
    if (letter_point) {
        // Only a unit may follow the IEC form.
        std::array<std::string_view, 5> units;
        const int count = UnitsOf(field, units);
        bool ok = suffix.empty();
        for (int u = 0; u < count && !ok; ++u) {
            ok = suffix == units[u];
        }
        if (!ok) {
            return reject();
        }
    } else if (!MatchSuffix(suffix, field, suffix_exponent)) {
        return reject();
    }
    const double value = detail::DecimalToDouble(
        negative, digits, exponent - fraction + prefix_exponent + suffix_exponent);
    if (!std::isfinite(value)) {
        return reject();
    }
    return value;
}

std::string FormatPlain(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatValue(double value, std::string_view unit, int significant_digits) {
    const int digits =
        significant_digits < 1 ? 1 : (significant_digits > 17 ? 17 : significant_digits);
    const bool prefixed = !unit.empty() && unit != "°";
    const std::string_view gap = prefixed ? " " : "";
    if (!std::isfinite(value) || value == 0) {
        std::string out = value == 0 ? std::string("0") : FormatPlain(value);
        out.append(gap);
        out.append(unit);
        return out;
    }
    // value rounded to `digits` significant digits: d.ddd e E
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, digits - 1);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e_at = sci.find('e');
    std::string mantissa;
    for (char c : sci.substr(0, e_at)) {
        if (c != '.') {
            mantissa += c;
        }
    }
    int exponent = std::stoi(std::string(sci.substr(e_at + 1)));
    int shift = exponent;  // decimal exponent of the first digit
    std::string_view prefix;
    if (prefixed && exponent >= -12 && exponent < 12) {
        static constexpr std::array<std::string_view, 8> kNames = {"p", "n", "\xC2\xB5", "m",
                                                                   "",  "k", "M",        "G"};
        const int group = (exponent + 12) / 3;  // 0 for pico
        prefix = kNames[group];
        shift = exponent - (group * 3 - 12);  // 0, 1 or 2
    } else if (!prefixed && exponent >= -4 && exponent < 15) {
        shift = exponent;
    } else {
        shift = 0;
    }
    // The digits with the point after position shift + 1 (padding with zeros).
    std::string number;
    const int point = shift + 1;  // digits before the point
    if (point <= 0) {
        number.assign("0.");
        number.append(static_cast<std::size_t>(-point), '0');
        number.append(mantissa);
    } else {
        while (static_cast<int>(mantissa.size()) < point) {
            mantissa += '0';
        }
        number = mantissa.substr(0, static_cast<std::size_t>(point));
        if (static_cast<int>(mantissa.size()) > point) {
            number += '.';
            number += mantissa.substr(static_cast<std::size_t>(point));
        }
    }
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0') {
            number.pop_back();
        }
        if (number.back() == '.') {
            number.pop_back();
        }
    }
    const bool plain_exponent = (prefixed && (exponent < -12 || exponent >= 12)) ||
                                (!prefixed && (exponent < -4 || exponent >= 15));
    if (plain_exponent) {
        number += 'e';
        number += std::to_string(exponent);
    }
    std::string out = value < 0 ? "-" : "";
    out += number;
    out += gap;
    out += prefix;
    out += unit;
    return out;
}

}  // namespace korvan::design

// Debian 12's emscripten ships a C++ library whose std::to_chars has no
// floating-point overloads. Force-included in the WebAssembly build only
// (web/CMakeLists.txt): the three overloads that the design texts use, with
// the results of a library that has them (the native build's), built on
// snprintf and strtod, which are exact in the C library there. A library
// that has them is left alone. tests/web_charconv_test.cpp compares them with
// the native library's.
#pragma once

#include <version>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace korvan_web_charconv {

// Splits "[-]d.ddde[+-]xx" into its digits and decimal exponent.
inline int SplitScientific(const char* text, char* digits, int& exponent) {
    int count = 0;
    const char* c = text;
    for (; *c != 'e'; ++c) {
        if (*c >= '0' && *c <= '9') {
            digits[count++] = *c;
        }
    }
    exponent = std::atoi(c + 1);
    return count;
}

// The text with `precision` digits after the point nearest to value (> 0 or
// zero) among those that read back, if there is one. It is the correctly
// rounded text, except where value is a power of two: the double below it is
// then half as far as the one above, and the rounded text can fall short
// where the text a last digit up still reads back.
inline bool NearestReadingBack(double value, int precision, char* text, int size) {
    std::snprintf(text, static_cast<std::size_t>(size), "%.*e", precision, value);
    if (std::strtod(text, nullptr) == value) {
        return true;
    }
    char digits[32] = {};
    int exponent = 0;
    const int count = SplitScientific(text, digits, exponent);
    int i = count - 1;
    for (; i >= 0 && digits[i] == '9'; --i) {
        digits[i] = '0';
    }
    if (i >= 0) {
        ++digits[i];
    } else {
        digits[0] = '1';
        ++exponent;
    }
    int n = 0;
    text[n++] = digits[0];
    if (count > 1) {
        text[n++] = '.';
        for (int d = 1; d < count; ++d) {
            text[n++] = digits[d];
        }
    }
    std::snprintf(text + n, static_cast<std::size_t>(size - n), "e%+03d", exponent);
    return std::strtod(text, nullptr) == value;
}

// The shortest decimal digits that read back to value (> 0 or zero), as
// "d.ddde[+-]xx", the nearest such text at that length.
// A precision that reads back keeps reading back with more digits (its text
// is also a text of the longer precision, and the nearest ones of that
// precision lie between it and the value), so the fewest digits are found by
// bisection: 4 or 5 conversions in place of up to 17.
inline void ShortestScientific(double value, char* text, int size) {
    int low = 0;    // the smallest precision that may read back
    int high = 16;  // one that does: 17 significant digits always do
    while (low < high) {
        const int middle = (low + high) / 2;
        if (NearestReadingBack(value, middle, text, size)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    NearestReadingBack(value, high, text, size);
}

// Writes text into [first, last), or reports that it does not fit.
inline std::to_chars_result Put(char* first, char* last, const char* text, int length) {
    if (last - first < length) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

// The shortest text, in the style with the fewer characters, fixed on a tie.
inline std::to_chars_result Shortest(char* first, char* last, double value, bool scientific_only) {
    char sci[64];
    const bool negative = std::signbit(value);
    const double magnitude = negative ? -value : value;
    if (std::isinf(value) || std::isnan(value)) {
        const char* name =
            std::isnan(value) ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
        return Put(first, last, name, static_cast<int>(std::strlen(name)));
    }
    ShortestScientific(magnitude, sci, sizeof sci);
    char digits[32] = {};
    int exponent = 0;
    const int count = SplitScientific(sci, digits, exponent);
    // Scientific: d[.ddd]e[+-]xx, two exponent digits at least.
    char scientific_text[64];
    int s = 0;
    if (negative) {
        scientific_text[s++] = '-';
    }
    scientific_text[s++] = digits[0];
    if (count > 1) {
        scientific_text[s++] = '.';
        for (int i = 1; i < count; ++i) {
            scientific_text[s++] = digits[i];
        }
    }
    s += std::snprintf(scientific_text + s, sizeof scientific_text - static_cast<std::size_t>(s),
                       "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    if (scientific_only) {
        return Put(first, last, scientific_text, s);
    }
    // Fixed: the digits with the point moved, zeros filled in.
    char fixed_text[400];
    int f = 0;
    if (negative) {
        fixed_text[f++] = '-';
    }
    if (exponent >= count - 1) {
        // A whole number is written with its exact digits, as many as the
        // shortest digits padded with zeros.
        f += std::snprintf(fixed_text + f, sizeof fixed_text - static_cast<std::size_t>(f), "%.0f",
                           magnitude);
    } else if (exponent >= 0) {
        for (int i = 0; i < count; ++i) {
            if (i == exponent + 1) {
                fixed_text[f++] = '.';
            }
            fixed_text[f++] = digits[i];
        }
    } else {
        fixed_text[f++] = '0';
        fixed_text[f++] = '.';
        for (int i = 0; i < -exponent - 1; ++i) {
            fixed_text[f++] = '0';
        }
        for (int i = 0; i < count; ++i) {
            fixed_text[f++] = digits[i];
        }
    }
    return f <= s ? Put(first, last, fixed_text, f) : Put(first, last, scientific_text, s);
}

inline std::to_chars_result ScientificPrecision(char* first, char* last, double value,
                                                int precision) {
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.*e", precision, value);
    return Put(first, last, text, length);
}

}  // namespace korvan_web_charconv

#if !defined(__cpp_lib_to_chars)
#include <cmath>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
    return korvan_web_charconv::Shortest(first, last, value, false);
}

// Only the scientific format is used (and given) here.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format) {
    return korvan_web_charconv::Shortest(first, last, value, true);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format,
                                int precision) {
    return korvan_web_charconv::ScientificPrecision(first, last, value, precision);
}

}  // namespace std
#endif

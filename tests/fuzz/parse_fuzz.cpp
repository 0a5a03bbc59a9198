// Fuzz target: arbitrary bytes through ParseInputValue.
//
// Input: the first byte is the decimal separator, the rest is the text.
// Checks:
//   - the only error is EConvertError, and its message quotes the text byte
//     for byte;
//   - an accepted text gives a finite value, and the x87 and SSE control
//     words are as they were;
//   - acceptance agrees with a separate scan of the grammar: a text outside
//     it is rejected; one inside it is accepted unless its digits or its value
//     reach past the extended range (with a one-decade margin either side);
//   - for at most 19 significant digits and a scale between -27 and 27, the
//     value is the text's decimal value rounded once to extended precision,
//     as glibc's correctly rounded strtold gives it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "errors.h"
#include "fuzz_check.h"
#include "numeric_text.h"

namespace {

struct Scan {
    bool in_grammar = false;
    bool negative = false;
    std::string digits;   // whole and fraction digits, leading zeros dropped
    long long scale = 0;  // exponent minus the number of fraction digits
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A second reading of the grammar, kept apart from the parser on purpose.
Scan ScanText(std::string_view text, char separator) {
    Scan scan;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) {
        return scan;
    }
    if (text[i] == '+' || text[i] == '-') {
        scan.negative = text[i] == '-';
        ++i;
    }
    std::string all_digits;
    bool number_seen = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        all_digits += text[i];
        number_seen = true;
    }
    long long fraction_count = 0;
    if (i < text.size() && text[i] == separator) {
        number_seen = true;
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            all_digits += text[i];
            ++fraction_count;
        }
    }
    if (!number_seen) {
        return scan;
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        for (; i < text.size() && IsDigit(text[i]) && exponent < 500; ++i) {
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponent_negative) {
            exponent = -exponent;
        }
    }
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i != text.size()) {
        return scan;
    }
    scan.in_grammar = true;
    const std::size_t first = all_digits.find_first_not_of('0');
    scan.digits = first == std::string::npos ? std::string() : all_digits.substr(first);
    scan.scale = exponent - fraction_count;
    return scan;
}

struct Encoding {
    std::uint16_t sign_and_exponent;
    std::uint64_t significand;
};

// The decimal value rounded once to the extended format, by glibc's strtold,
// which rounds correctly. Only where long double is the 80-bit format itself
// (x86); elsewhere there is no such reference and the check is left out.
constexpr bool kHaveReference = std::numeric_limits<long double>::digits == 64 &&
                                std::numeric_limits<long double>::max_exponent == 16384;

std::optional<Encoding> CorrectlyRounded(const std::string& decimal) {
    if constexpr (!kHaveReference) {
        return std::nullopt;
    }
    const long double reference = std::strtold(decimal.c_str(), nullptr);
    unsigned char bytes[sizeof reference];
    std::memcpy(bytes, &reference, sizeof bytes);
    Encoding encoding;
    std::memcpy(&encoding.significand, bytes, 8);
    std::memcpy(&encoding.sign_and_exponent, bytes + 8, 2);
    return encoding;
}

bool SameEncoding(const korvan::Extended& value, const Encoding& encoding) {
    return value.SignAndExponent() == encoding.sign_and_exponent &&
           value.Significand() == encoding.significand;
}

struct ControlWords {
    unsigned short x87 = 0;
    unsigned int mxcsr = 0;
    bool operator==(const ControlWords&) const = default;
};

ControlWords ReadControlWords() {
    ControlWords words;
#if defined(__x86_64__)
    __asm__ volatile("fnstcw %0" : "=m"(words.x87));
    __asm__ volatile("stmxcsr %0" : "=m"(words.mxcsr));
    words.mxcsr &= ~0x3Fu;  // the sticky flags may change; the controls may not
#endif
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separator = static_cast<char>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Scan scan = ScanText(text, separator);
    const ControlWords before = ReadControlWords();
    std::optional<korvan::Extended> value;
    try {
        value = korvan::ParseInputValue(text, separator);
    } catch (const korvan::Exception& error) {
        KORVAN_FUZZ_CHECK(typeid(error) == typeid(korvan::EConvertError),
                          "a rejection raised a class other than EConvertError", text);
        const std::string expected =
            "'" + std::string(text) + "' is not a valid floating point value";
        KORVAN_FUZZ_CHECK(error.Message() == expected,
                          "the rejection message does not quote the text exactly", text);
    }
    KORVAN_FUZZ_CHECK(ReadControlWords() == before,
                      "parsing changed the floating-point control words", text);

    if (!scan.in_grammar) {
        KORVAN_FUZZ_CHECK(!value, "a text outside the grammar was accepted", text);
        return 0;
    }
    // The accumulated digits and the value each span about this many decades.
    const long long digit_decades = static_cast<long long>(scan.digits.size());
    const long long value_decades = digit_decades == 0 ? 0 : digit_decades + scan.scale;
    const long long decades = std::max(digit_decades, value_decades);
    if (decades <= 4931) {
        KORVAN_FUZZ_CHECK(value.has_value(), "a text inside the range was rejected", text);
    } else if (decades >= 4934) {
        KORVAN_FUZZ_CHECK(!value, "a text beyond the extended range was accepted", text);
    }
    if (!value) {
        return 0;
    }
    KORVAN_FUZZ_CHECK(value->IsFinite(), "an accepted text gave a value that is not finite", text);
    KORVAN_FUZZ_CHECK(value->IsZero() || value->IsNegative() == scan.negative,
                      "the value has the wrong sign", text);
    if (scan.digits.empty()) {
        KORVAN_FUZZ_CHECK(value->IsZero() && value->IsNegative() == scan.negative,
                          "a text of zeros did not give a zero of its sign", text);
    } else if (scan.digits.size() <= 19 && scan.scale >= -27 && scan.scale <= 27) {
        const std::string decimal =
            (scan.negative ? "-" : "") + scan.digits + "e" + std::to_string(scan.scale);
        const std::optional<Encoding> reference = CorrectlyRounded(decimal);
        KORVAN_FUZZ_CHECK(!reference || SameEncoding(*value, *reference),
                          "a short text is not its decimal value rounded once", text);
    }
    return 0;
}

// Fuzz target: any valid 80-bit extended encoding through FormatResultValue.
//
// Input: bytes 0-7 the significand and bytes 8-9 the sign and exponent, both
// little-endian as the value lies in memory (missing bytes count as zero);
// byte 10, if present, picks the decimal separator. The explicit integer bit
// is set to match the exponent, so that zeros, subnormals, normals,
// infinities and NaNs all occur, and no unnormal or pseudo encoding does.
// Checks, for every value:
//   - the text has at most 23 characters and never ends in the separator;
//   - it is "0" below the normal range, "INF", "-INF" or "NAN" where those
//     apply, and otherwise a number with a leading "-" exactly when the
//     value is negative;
// and for finite normal values between 1E-4900 and 1E4900:
//   - parsing the text gives a value within half a unit of the 15th digit;
//   - formatting that value gives the same text again (the round trip).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "numeric_text.h"

namespace {

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint16_t kExponentMask = 0x7FFF;

// Separators a user's regional settings may plausibly give.
constexpr char kSeparators[] = {'.', ',', '\'', '/', ':', '_'};

long double FromEncoding(std::uint64_t significand, std::uint16_t sign_and_exponent) {
    const std::uint16_t exponent = sign_and_exponent & kExponentMask;
    significand = exponent == 0 ? significand & ~kIntegerBit : significand | kIntegerBit;
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &sign_and_exponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool IsNumberText(const std::string& text, char separator) {
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t digits_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == digits_start) {
        return false;
    }
    if (i < text.size() && text[i] == separator) {
        const std::size_t fraction_start = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        if (i == fraction_start) {
            return false;
        }
    }
    if (i < text.size() && text[i] == 'E') {
        ++i;
        if (i < text.size() && text[i] == '-') {
            ++i;
        }
        const std::size_t exponent_start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        if (i == exponent_start || text[exponent_start] == '0') {
            return false;
        }
    }
    return i == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned char raw[11] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    std::uint64_t significand;
    std::uint16_t sign_and_exponent;
    std::memcpy(&significand, raw, 8);
    std::memcpy(&sign_and_exponent, raw + 8, 2);
    const char separator = kSeparators[raw[10] % sizeof kSeparators];
    korvan::SetDecimalSeparator(separator);

    const long double value = FromEncoding(significand, sign_and_exponent);
    const std::string text = korvan::FormatResultValue(korvan::Extended::FromNative(value));

    KORVAN_FUZZ_CHECK(!text.empty() && text.size() <= 23, "the text is empty or too long", text);
    KORVAN_FUZZ_CHECK(text.back() != separator, "the text ends in the separator", text);
    if (std::isnan(value)) {
        KORVAN_FUZZ_CHECK(text == "NAN", "a NaN is not NAN", text);
        return 0;
    }
    if (std::isinf(value)) {
        KORVAN_FUZZ_CHECK(text == (value < 0 ? "-INF" : "INF"), "an infinity is misprinted", text);
        return 0;
    }
    const long double magnitude = std::fabs(value);
    if (magnitude < std::numeric_limits<long double>::min()) {
        KORVAN_FUZZ_CHECK(text == "0", "a zero or subnormal is not 0", text);
        return 0;
    }
    KORVAN_FUZZ_CHECK(IsNumberText(text, separator), "the text is not a plain number", text);
    KORVAN_FUZZ_CHECK((text[0] == '-') == (value < 0), "the sign is wrong", text);

    if (magnitude < 1e-4900L || magnitude > 1e4900L) {
        return 0;
    }
    const long double reparsed = korvan::ParseInputValue(text).Native();
    // Fifteen digits: the printed value is within half a unit of the 15th
    // digit (5E-15 relative at most), plus what the 18-digit integer adds:
    // its own rounding and the 16th digit deciding alone (a scaled ...499.6
    // becomes ...500 and rounds up), and the roundings of both scalings.
    const long double relative_error = std::fabs((reparsed - value) / value);
    KORVAN_FUZZ_CHECK(relative_error <= 5.02e-15L, "the digits are not the value's", text);
    const std::string again = korvan::FormatResultValue(korvan::Extended::FromNative(reparsed));
    KORVAN_FUZZ_CHECK(again == text, "the round trip changed the text", text + " -> " + again);
    return 0;
}

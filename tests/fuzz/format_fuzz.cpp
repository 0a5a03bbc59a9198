// Fuzz target: any valid 80-bit extended encoding through FormatResultValue.
//
// Input: bytes 0-7 the significand and bytes 8-9 the sign and exponent, both
// little-endian as the value lies in memory (missing bytes count as zero);
// byte 10, if present, picks the decimal separator. The explicit integer bit
// is set to match the exponent, so that zeros, subnormals, normals,
// infinities and NaNs all occur, and no unnormal or pseudo encoding does.
// Inputs of 12 bytes or more instead aim at the places where 15-digit
// rounding decides: the value is parsed from a decimal text of 15 digits
// (bytes 12 on) followed by a tail at or beside the half-way point of the
// 16th digit (chosen by byte 11), with a decimal exponent from bytes 8-9.
// Checks, for every value:
//   - the text has at most 23 characters and never ends in the separator;
//   - it is "0" below the normal range, "INF", "-INF" or "NAN" where those
//     apply, and otherwise a number with a leading "-" exactly when the
//     value is negative;
// and for finite normal values between 1E-4900 and 1E4900:
//   - parsing the text gives a value within half a unit of the 15th digit;
//   - formatting that value gives the same text again (the round trip).
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz_check.h"
#include "numeric_text.h"

namespace {

using korvan::Extended;

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint16_t kExponentMask = 0x7FFF;
constexpr int kExponentBias = 16383;
// 2^16270 is about 1.1E4898, so normal values whose binary exponent lies
// within this bound are between 1E-4900 and 1E4900.
constexpr int kRoundTripExponentBound = 16270;

// Separators a user's regional settings may plausibly give.
constexpr char kSeparators[] = {'.', ',', '\'', '/', ':', '_'};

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

// Tails after 15 digits: at, just below and just above the half-way point.
constexpr const char* kTails[] = {"5", "49", "4999999", "50000001", "49999999999", "9999", "0001"};

// A normal value near a rounding boundary of the 15th digit.
Extended BoundaryValue(const std::uint8_t* data, std::size_t size) {
    std::string text;
    if ((data[9] & 0x80) != 0) {
        text += '-';
    }
    for (std::size_t i = 12; i < 27; ++i) {
        const int digit = i < size ? data[i] % 10 : 0;
        text += static_cast<char>('0' + (i == 12 && digit == 0 ? 1 : digit));
    }
    text += kTails[data[11] % std::size(kTails)];
    std::uint16_t exponent_bits;
    std::memcpy(&exponent_bits, data + 8, 2);
    const int exponent = static_cast<int>(exponent_bits & 0x3FFF) % 9780 - 4890;  // of the text
    const int digit_count = static_cast<int>(text.size()) - (text[0] == '-' ? 1 : 0);
    text += 'e';
    text += std::to_string(exponent - digit_count + 1);
    return korvan::ParseInputValue(text, '.');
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
    Extended value;
    if (size >= 12) {
        value = BoundaryValue(data, size);
        sign_and_exponent = value.SignAndExponent();
    } else {
        const int field = sign_and_exponent & kExponentMask;
        significand = field == 0 ? significand & ~kIntegerBit : significand | kIntegerBit;
        value = Extended::FromEncoding(sign_and_exponent, significand);
    }
    const int exponent_field = sign_and_exponent & kExponentMask;
    const std::string text = korvan::FormatResultValue(value, separator);

    KORVAN_FUZZ_CHECK(!text.empty() && text.size() <= 23, "the text is empty or too long", text);
    KORVAN_FUZZ_CHECK(text.back() != separator, "the text ends in the separator", text);
    if (value.IsNaN()) {
        KORVAN_FUZZ_CHECK(text == "NAN", "a NaN is not NAN", text);
        return 0;
    }
    if (!value.IsFinite()) {
        KORVAN_FUZZ_CHECK(text == (value.IsNegative() ? "-INF" : "INF"),
                          "an infinity is misprinted", text);
        return 0;
    }
    if (exponent_field == 0) {
        KORVAN_FUZZ_CHECK(text == "0", "a zero or subnormal is not 0", text);
        return 0;
    }
    KORVAN_FUZZ_CHECK(IsNumberText(text, separator), "the text is not a plain number", text);
    KORVAN_FUZZ_CHECK((text[0] == '-') == value.IsNegative(), "the sign is wrong", text);

    const int binary_exponent = exponent_field - kExponentBias;
    if (binary_exponent < -kRoundTripExponentBound || binary_exponent > kRoundTripExponentBound) {
        return 0;
    }
    const Extended reparsed = korvan::ParseInputValue(text, separator);
    // Fifteen digits: the printed value is within half a unit of the 15th
    // digit (5E-15 relative at most), plus what the 18-digit integer adds:
    // its own rounding and the 16th digit deciding alone (a scaled ...499.6
    // becomes ...500 and rounds up), and the roundings of both scalings.
    const Extended relative_error =
        Extended::UncheckedDivide(Extended::UncheckedSubtract(reparsed, value), value).Abs();
    KORVAN_FUZZ_CHECK(relative_error <= Extended(5.02e-15), "the digits are not the value's", text);
    const std::string again = korvan::FormatResultValue(reparsed, separator);
    KORVAN_FUZZ_CHECK(again == text, "the round trip changed the text", text + " -> " + again);
    return 0;
}

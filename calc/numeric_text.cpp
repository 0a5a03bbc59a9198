#include "numeric_text.h"

#include <array>
#include <bit>
#include <cstdint>

#include "powers_of_ten.h"
#include "wide_integer.h"

namespace korvan {

namespace {

// Beyond this the division factors reach no further, and the result is zero.
constexpr long long kScaleLimit = 5120;
// The exponent part stops reading right after the digit that makes it reach this.
constexpr int kExponentDigitStop = 500;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void RejectText(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    throw EConvertError(std::move(message));
}

}  // namespace

Extended ScaleByPowerOfTen(Extended value, long long k) {
    const bool divide = k < 0;
    const long long magnitude = divide ? -k : k;
    if (divide && magnitude >= kScaleLimit) {
        return value.IsNegative() ? Extended(-0.0) : Extended(0.0);
    }
    const PowerOfTenEncoding factors[3] = {
        kPowersOfTenUnits[static_cast<std::size_t>(magnitude % 32)],
        kPowersOfTenBy32[static_cast<std::size_t>((magnitude / 32) % 16)],
        kPowersOfTenBy512[static_cast<std::size_t>(magnitude / 512)],
    };
    Extended result = value;
    for (int i = 0; i < 3; ++i) {
        // The first factor always applies; a further factor of one is skipped.
        if (i != 0 && factors[i].significand == kPowersOfTenUnits[0].significand &&
            factors[i].sign_and_exponent == kPowersOfTenUnits[0].sign_and_exponent) {
            continue;
        }
        const Extended factor =
            Extended::FromEncoding(factors[i].sign_and_exponent, factors[i].significand);
        result = divide ? Extended::UncheckedDivide(result, factor)
                        : Extended::UncheckedMultiply(result, factor);
    }
    return result;
}

namespace {

// The one reading of the grammar, for SplitNumberText and ParseInputValue:
// on_digit sees every digit of the whole and fraction parts in order, as the
// text is read, so that the parser needs a single pass.
template <typename OnDigit>
std::optional<NumberTextParts> ReadNumberText(std::string_view text, char separator,
                                              OnDigit on_digit) {
    const std::size_t size = text.size();
    std::size_t pos = 0;
    auto read_digits = [&] {
        const std::size_t start = pos;
        while (pos < size && IsDigit(text[pos])) {
            on_digit(text[pos]);
            ++pos;
        }
        return text.substr(start, pos - start);
    };

    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    NumberTextParts parts;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        parts.negative = text[pos] == '-';
        ++pos;
    }
    parts.whole = read_digits();
    bool has_separator = false;
    if (pos < size && text[pos] == separator) {
        ++pos;
        has_separator = true;
        parts.fraction = read_digits();
    }
    if (parts.whole.empty() && !has_separator) {
        return std::nullopt;
    }

    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool exponent_negative = false;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            exponent_negative = text[pos] == '-';
            ++pos;
        }
        int exponent = 0;
        while (pos < size && IsDigit(text[pos]) && exponent < kExponentDigitStop) {
            exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        parts.exponent = exponent_negative ? -exponent : exponent;
    }

    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos != size) {
        return std::nullopt;
    }
    return parts;
}

}  // namespace

std::optional<NumberTextParts> SplitNumberText(std::string_view text, char separator) {
    return ReadNumberText(text, separator, [](char) {});
}

Extended ParseInputValue(std::string_view text, char separator) {
    const Extended ten = 10.0;
    Extended accumulator;
    const std::optional<NumberTextParts> parts = ReadNumberText(text, separator, [&](char digit) {
        accumulator = Extended::UncheckedMultiply(accumulator, ten);
        accumulator = Extended::UncheckedAdd(accumulator, static_cast<double>(digit - '0'));
    });
    // Once the accumulator has overflowed it stays infinite.
    if (!parts || !accumulator.IsFinite()) {
        RejectText(text);
    }
    const long long fraction_digits = static_cast<long long>(parts->fraction.size());
    const Extended result = ScaleByPowerOfTen(accumulator, parts->exponent - fraction_digits);
    if (!result.IsFinite()) {
        RejectText(text);
    }
    return parts->negative ? result.Negated() : result;
}

namespace {

// True when |value| < 10^(-n), for n >= 1, decided exactly. The value is
// significand * 2^exponent with a 64-bit integer significand; the test is
// significand * 5^n < 2^(-exponent - n), done in a small fixed-size bignum.
bool IsBelowNegativePowerOfTen(std::uint64_t significand, int exponent, int n) {
    const long long bound_bits = -static_cast<long long>(exponent) - n;
    if (bound_bits <= 0) {
        return false;  // significand * 5^n >= 1 = 2^0
    }
    // 64 bits of significand plus n * log2(5) bits; n stays below 5000.
    constexpr int kLimbs = 184;
    std::array<std::uint64_t, kLimbs> limbs;  // only limbs[0, used) are ever read
    limbs[0] = significand;
    int used = 1;
    int remaining = n;
    while (remaining > 0) {
        const int step = remaining < 27 ? remaining : 27;  // 5^27 is the largest power in 64 bits
        std::uint64_t factor = 1;
        for (int i = 0; i < step; ++i) {
            factor *= 5;
        }
        remaining -= step;
        std::uint64_t carry = 0;
        for (int i = 0; i < used; ++i) {
            const wide::Uint128 product = wide::Multiply(limbs[i], factor);
            limbs[i] = product.low + carry;
            carry = product.high + (limbs[i] < carry ? 1 : 0);
        }
        if (carry != 0) {
            limbs[used++] = static_cast<std::uint64_t>(carry);
        }
    }
    const int top = used - 1;
    const long long bit_length = 64LL * top + (64 - std::countl_zero(limbs[top]));
    return bit_length <= bound_bits;
}

// Writes the decimal digits of value (1 <= value < 10^19) and returns how many.
int WriteDigits(std::uint64_t value, char* out) {
    char reversed[20];
    int count = 0;
    while (value != 0) {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = reversed[count - 1 - i];
    }
    return count;
}

// The value of a non-negative integral extended value below 2^64.
std::uint64_t IntegerValue(Extended integral) {
    const int exponent = integral.NormalParts().binary_exponent;
    return exponent < 0 ? 0 : integral.Significand() >> (63 - exponent);
}

}  // namespace

std::string FormatResultValue(Extended value, char separator) {
    if (value.IsNaN()) {
        return "NAN";
    }
    if (value.IsInfinite()) {
        return value.IsNegative() ? "-INF" : "INF";
    }
    // Zero and values below the normal range print as "0".
    if (value.IsBelowNormalRange()) {
        return "0";
    }

    // Decimal exponent estimate from the binary one, capped at the exact
    // decimal exponent D (10^(D-1) <= |v| < 10^D). The estimate never falls
    // below D - 1, and it can only exceed D for binary exponents below zero.
    // 19728 is floor(log10(2) * 2^16), so the shift is floor(e * log10(2)) to within one.
    const Extended::Parts parts = value.NormalParts();
    const int binary_exponent = parts.binary_exponent;
    int decimal_exponent = ((binary_exponent * 19728) >> 16) + 1;
    if (binary_exponent < 0 &&
        IsBelowNegativePowerOfTen(parts.significand, binary_exponent - 63, 1 - decimal_exponent)) {
        --decimal_exponent;
    }

    // An 18-digit integer: scaled, then rounded to an integer, ties to even.
    Extended scaled = ScaleByPowerOfTen(value.Abs(), 18 - decimal_exponent).RoundedToInteger();
    const Extended eighteen_digit_limit = 1e18;  // exact in a double
    if (scaled >= eighteen_digit_limit) {
        scaled = Extended::UncheckedDivide(scaled, 10.0).RoundedToInteger();
        ++decimal_exponent;
    }
    const std::uint64_t eighteen = IntegerValue(scaled);

    // Round to 15 digits by the 16th digit alone, half up.
    std::uint64_t digits_value = eighteen / 1000;
    if ((eighteen / 100) % 10 >= 5) {
        ++digits_value;
        if (digits_value == 1000000000000000ULL) {
            digits_value = 1;
            ++decimal_exponent;
        }
    }
    while (digits_value % 10 == 0) {
        digits_value /= 10;
    }
    char digits[16] = {};
    const int count = WriteDigits(digits_value, digits);
    return LayOutDecimal(value.IsNegative(), std::string_view(digits, count), decimal_exponent,
                         separator);
}

std::string LayOutDecimal(bool negative, std::string_view digits, long long exponent,
                          char separator) {
    // Up to 16 digits fit the buffer on the stack: a sign, "0.", three zeros
    // and the digits, or a sign, the digits, the separator, "E", a sign and
    // at most 19 digits of the power.
    char small[48];
    std::string large;
    char* out = small;
    if (digits.size() + 32 > sizeof small) {
        large.resize(digits.size() + 32);
        out = large.data();
    }
    const auto count = static_cast<long long>(digits.size());
    const long long e = exponent;
    std::size_t length = 0;
    auto put_digits = [&](long long from, long long to) {  // digits[from, to)
        for (long long i = from; i < to; ++i) {
            out[length++] = digits[static_cast<std::size_t>(i)];
        }
    };
    if (negative) {
        out[length++] = '-';
    }
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out[length++] = '0';
            out[length++] = separator;
            for (long long i = 0; i < -e; ++i) {
                out[length++] = '0';
            }
            put_digits(0, count);
        } else {
            for (long long i = 0; i < e; ++i) {
                out[length++] = i < count ? digits[static_cast<std::size_t>(i)] : '0';
            }
            if (count > e) {
                out[length++] = separator;
                put_digits(e, count);
            }
        }
    } else {
        put_digits(0, 1);
        if (count > 1) {
            out[length++] = separator;
            put_digits(1, count);
        }
        out[length++] = 'E';
        long long power = e - 1;
        if (power < 0) {
            out[length++] = '-';
            power = -power;
        }
        // Scientific notation never has E = 1, so the power is never zero.
        length +=
            static_cast<std::size_t>(WriteDigits(static_cast<std::uint64_t>(power), out + length));
    }
    return std::string(out, length);
}

}  // namespace korvan

#include "numeric_text.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdint>

namespace korvan {

namespace {

// Powers of ten for the three-factor scaling; each literal is the extended
// value nearest to its power, as the compiler rounds it.
constexpr std::array<long double, 32> kPowersOfTenUnits = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
};
constexpr std::array<long double, 16> kPowersOfTenBy32 = {
    1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
};
constexpr std::array<long double, 10> kPowersOfTenBy512 = {
    1e0L, 1e512L, 1e1024L, 1e1536L, 1e2048L, 1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L,
};

// Beyond this the division factors reach no further, and the result is zero.
constexpr long long kScaleLimit = 5120;
// The exponent part stops reading right after the digit that makes it reach this.
constexpr int kExponentDigitStop = 500;

char current_separator = '.';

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

char DecimalSeparator() {
    return current_separator;
}

void SetDecimalSeparator(char separator) {
    current_separator = separator;
}

char ReadLocaleDecimalSeparator() {
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{}) {
        return '.';
    }
    const char* point = nl_langinfo_l(RADIXCHAR, numeric);
    const char separator = (point != nullptr && point[0] != '\0') ? point[0] : '.';
    freelocale(numeric);
    return separator;
}

Extended ScaleByPowerOfTen(Extended value, long long k) {
    const bool divide = k < 0;
    const long long magnitude = divide ? -k : k;
    if (divide && magnitude >= kScaleLimit) {
        return Extended::FromNative(value.IsNegative() ? -0.0L : 0.0L);
    }
    const long double factors[3] = {
        kPowersOfTenUnits[magnitude % 32],
        kPowersOfTenBy32[(magnitude / 32) % 16],
        kPowersOfTenBy512[magnitude / 512],
    };
    Extended result = divide ? Extended::UncheckedDivide(value, Extended::FromNative(factors[0]))
                             : Extended::UncheckedMultiply(value, Extended::FromNative(factors[0]));
    for (int i = 1; i < 3; ++i) {
        if (factors[i] == 1.0L) {
            continue;
        }
        const Extended factor = Extended::FromNative(factors[i]);
        result = divide ? Extended::UncheckedDivide(result, factor)
                        : Extended::UncheckedMultiply(result, factor);
    }
    return result;
}

Extended ParseInputValue(std::string_view text) {
    const char separator = DecimalSeparator();
    const std::size_t size = text.size();
    std::size_t pos = 0;

    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    const Extended ten = Extended::FromNative(10.0L);
    Extended accumulator;
    bool consumed = false;
    auto read_digits = [&](long long* count) {
        while (pos < size && IsDigit(text[pos])) {
            accumulator = Extended::UncheckedMultiply(accumulator, ten);
            accumulator = Extended::UncheckedAdd(
                accumulator, Extended::FromNative(static_cast<long double>(text[pos] - '0')));
            ++pos;
            ++*count;
            consumed = true;
        }
    };

    long long whole_digits = 0;
    read_digits(&whole_digits);
    long long fraction_digits = 0;
    if (pos < size && text[pos] == separator) {
        ++pos;
        consumed = true;
        read_digits(&fraction_digits);
    }
    if (!consumed) {
        RejectText(text);
    }
    // Once the accumulator has overflowed it stays infinite.
    const bool overflowed = !accumulator.IsFinite();

    long long exponent = 0;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool exponent_negative = false;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            exponent_negative = text[pos] == '-';
            ++pos;
        }
        while (pos < size && IsDigit(text[pos]) && exponent < kExponentDigitStop) {
            exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (exponent_negative) {
            exponent = -exponent;
        }
    }

    while (pos < size && text[pos] == ' ') {
        ++pos;
    }
    if (pos != size || overflowed) {
        RejectText(text);
    }

    Extended result = ScaleByPowerOfTen(accumulator, exponent - fraction_digits);
    if (!result.IsFinite()) {
        RejectText(text);
    }
    return negative ? result.Negated() : result;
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
        unsigned __int128 carry = 0;
        for (int i = 0; i < used; ++i) {
            const unsigned __int128 product =
                static_cast<unsigned __int128>(limbs[i]) * factor + carry;
            limbs[i] = static_cast<std::uint64_t>(product);
            carry = product >> 64;
        }
        if (carry != 0) {
            limbs[used++] = static_cast<std::uint64_t>(carry);
        }
    }
    const int top = used - 1;
    const long long bit_length = 64LL * top + (64 - __builtin_clzll(limbs[top]));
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

}  // namespace

std::string FormatResultValue(Extended value) {
    const long double native = value.Native();
    if (std::isnan(native)) {
        return "NAN";
    }
    if (std::isinf(native)) {
        return native < 0 ? "-INF" : "INF";
    }
    const long double magnitude = std::fabs(native);
    // Zero and values below the normal range print as "0".
    if (magnitude < std::numeric_limits<long double>::min()) {
        return "0";
    }

    // Decimal exponent estimate from the binary one, capped at the exact
    // decimal exponent D (10^(D-1) <= |v| < 10^D). The estimate never falls
    // below D - 1, and it can only exceed D for binary exponents below zero.
    const Extended::Parts parts = value.NormalParts();
    const int binary_exponent = parts.binary_exponent;
    int decimal_exponent = ((binary_exponent * 19728) >> 16) + 1;
    if (binary_exponent < 0 &&
        IsBelowNegativePowerOfTen(parts.significand, binary_exponent - 63, 1 - decimal_exponent)) {
        --decimal_exponent;
    }

    // An 18-digit integer: scaled, then rounded to an integer, ties to even.
    long double scaled = std::rint(
        ScaleByPowerOfTen(Extended::FromNative(magnitude), 18 - decimal_exponent).Native());
    constexpr long double kEighteenDigitLimit = 1e18L;
    if (scaled >= kEighteenDigitLimit) {
        scaled = std::rint(scaled / 10.0L);
        ++decimal_exponent;
    }
    const auto eighteen = static_cast<std::uint64_t>(scaled);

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
    char digits[16];
    const int count = WriteDigits(digits_value, digits);
    const char separator = DecimalSeparator();
    const int e = decimal_exponent;

    char out[32];
    int length = 0;
    if (native < 0) {
        out[length++] = '-';
    }
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            out[length++] = '0';
            out[length++] = separator;
            for (int i = 0; i < -e; ++i) {
                out[length++] = '0';
            }
            for (int i = 0; i < count; ++i) {
                out[length++] = digits[i];
            }
        } else {
            for (int i = 0; i < e; ++i) {
                out[length++] = i < count ? digits[i] : '0';
            }
            if (count > e) {
                out[length++] = separator;
                for (int i = e; i < count; ++i) {
                    out[length++] = digits[i];
                }
            }
        }
    } else {
        out[length++] = digits[0];
        if (count > 1) {
            out[length++] = separator;
            for (int i = 1; i < count; ++i) {
                out[length++] = digits[i];
            }
        }
        out[length++] = 'E';
        int power = e - 1;
        if (power < 0) {
            out[length++] = '-';
            power = -power;
        }
        // Scientific notation never has E = 1, so the power is never zero.
        length += WriteDigits(static_cast<std::uint64_t>(power), out + length);
    }
    return std::string(out, static_cast<std::size_t>(length));
}

}  // namespace korvan

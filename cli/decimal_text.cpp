#include "decimal_text.h"

#include <algorithm>

#include "numeric_text.h"

namespace korvan::rectcalc {
namespace {

constexpr std::size_t kSignificantDigits = 15;
// The smallest power of ten the parser reads back from an E part: its
// exponent reading stops after the digit that makes it reach 500, so four
// digits are read only while the first three stay below 500.
constexpr long long kSmallestReadablePower = -4999;

}  // namespace

std::optional<DecimalValue> ReadDecimal(std::string_view text, char separator) {
    const std::optional<NumberTextParts> parts = SplitNumberText(text, separator);
    if (!parts) {
        return std::nullopt;
    }
    DecimalValue value;
    value.negative = parts->negative;
    value.digits.reserve(parts->whole.size() + parts->fraction.size());
    value.digits.append(parts->whole).append(parts->fraction);
    value.digits.erase(0, value.digits.find_first_not_of('0'));
    if (value.digits.empty()) {
        return value;
    }
    value.exponent = parts->exponent - static_cast<long long>(parts->fraction.size());
    // Trailing zeros of the digits belong to the exponent.
    const std::size_t kept = value.digits.find_last_not_of('0') + 1;
    value.exponent += static_cast<long long>(value.digits.size() - kept);
    value.digits.resize(kept);
    return value;
}

std::string WriteDecimal(DecimalValue value, char separator) {
    std::string& digits = value.digits;
    long long exponent = value.exponent;
    if (digits.size() > kSignificantDigits) {
        const bool round_up = digits[kSignificantDigits] >= '5';
        exponent += static_cast<long long>(digits.size() - kSignificantDigits);
        digits.resize(kSignificantDigits);
        if (round_up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty()) {
        return "0";
    }
    // value = 0.d1...dn x 10^e, written d1.d2...dn E(e - 1) when not fixed.
    const long long e = static_cast<long long>(digits.size()) + exponent;
    if (e - 1 < kSmallestReadablePower) {
        return "0";
    }
    return LayOutDecimal(value.negative, digits, e, separator);
}

int CompareDecimals(const DecimalValue& a, const DecimalValue& b) {
    const int sign_a = a.IsZero() ? 0 : (a.negative ? -1 : 1);
    const int sign_b = b.IsZero() ? 0 : (b.negative ? -1 : 1);
    if (sign_a != sign_b || sign_a == 0) {
        return sign_a < sign_b ? -1 : (sign_a > sign_b ? 1 : 0);
    }
    // Same sign: by the power of the first digit, then digit by digit, a
    // missing digit counting as zero.
    const long long power_a = static_cast<long long>(a.digits.size()) + a.exponent;
    const long long power_b = static_cast<long long>(b.digits.size()) + b.exponent;
    int magnitude = 0;
    if (power_a != power_b) {
        magnitude = power_a < power_b ? -1 : 1;
    } else {
        for (std::size_t i = 0; magnitude == 0 && i < std::max(a.digits.size(), b.digits.size());
             ++i) {
            const char digit_a = i < a.digits.size() ? a.digits[i] : '0';
            const char digit_b = i < b.digits.size() ? b.digits[i] : '0';
            magnitude = digit_a == digit_b ? 0 : (digit_a < digit_b ? -1 : 1);
        }
    }
    return sign_a * magnitude;
}

}  // namespace korvan::rectcalc

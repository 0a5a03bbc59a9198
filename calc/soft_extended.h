// The 80-bit extended format in software: sign, 15-bit exponent (bias 16383)
// and a 64-bit significand with an explicit integer bit, computed with 64-bit
// integer arithmetic only.
//
// Every operation gives bit for bit what the x87 unit gives with rounding to
// nearest (ties to even), 64-bit precision and all exceptions masked,
// including gradual underflow to subnormals, and reports the invalid,
// divide-by-zero and overflow exceptions that the unit would flag:
//   Add(1, 2^-64)        -> 1 (a tie, rounded to the even significand)
//   Divide(1, 0)         -> +infinity, kDivideByZero
//   Subtract(inf, inf)   -> the default NaN (sign set, 0xC000000000000000), kInvalid
//   Multiply(max, 2)     -> +infinity, kOverflow
// Operands are valid encodings: zeros, subnormals (exponent field 0, integer
// bit clear), normals (integer bit set), infinities and NaNs. Every operation
// funnels into RoundPack, so rounding is decided in one place.
#pragma once

#include <bit>
#include <cstdint>

#include "wide_integer.h"

namespace korvan::soft {

struct Value {
    std::uint16_t sign_exponent = 0;  // sign in bit 15, biased exponent below
    std::uint64_t significand = 0;    // the integer bit is bit 63

    // Identity of encodings, not numeric equality (see Equal).
    friend constexpr bool operator==(const Value&, const Value&) = default;
};

// The exceptions an operation flags, as a bit set.
enum Fault : unsigned {
    kNoFault = 0,
    kInvalid = 1,
    kDivideByZero = 2,
    kOverflow = 4,
};

struct Result {
    Value value;
    unsigned faults = kNoFault;
};

struct DoubleResult {
    double value = 0;
    unsigned faults = kNoFault;
};

inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint64_t kIntegerBit = 1ull << 63;
inline constexpr std::uint64_t kQuietBit = 1ull << 62;
// The NaN that an invalid operation delivers ("real indefinite").
inline constexpr Value kDefaultNaN = {0xFFFF, 0xC000000000000000ull};

constexpr bool IsNegative(Value v) {
    return (v.sign_exponent & kSignBit) != 0;
}
constexpr int ExponentField(Value v) {
    return v.sign_exponent & kExponentMask;
}
constexpr bool IsNaN(Value v) {
    return ExponentField(v) == kExponentMask && (v.significand << 1) != 0;
}
constexpr bool IsInfinite(Value v) {
    return ExponentField(v) == kExponentMask && (v.significand << 1) == 0;
}
constexpr bool IsFinite(Value v) {
    return ExponentField(v) != kExponentMask;
}
constexpr bool IsZero(Value v) {
    return ExponentField(v) == 0 && v.significand == 0;
}
constexpr bool IsSignalingNaN(Value v) {
    return IsNaN(v) && (v.significand & kQuietBit) == 0;
}
constexpr Value Negate(Value v) {
    return {static_cast<std::uint16_t>(v.sign_exponent ^ kSignBit), v.significand};
}
constexpr Value Abs(Value v) {
    return {static_cast<std::uint16_t>(v.sign_exponent & kExponentMask), v.significand};
}

namespace detail {

constexpr Value Pack(bool negative, int exponent_field, std::uint64_t significand) {
    return {static_cast<std::uint16_t>((negative ? kSignBit : 0) | exponent_field), significand};
}

constexpr Value Infinity(bool negative) {
    return Pack(negative, kExponentMask, kIntegerBit);
}

constexpr Value Zero(bool negative) {
    return Pack(negative, 0, 0);
}

// A finite non-zero operand as significand * 2^(exponent - bias - 63) with
// the integer bit set; subnormals are normalised, so exponent may be < 1.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

constexpr Unpacked Unpack(Value v) {
    const int field = ExponentField(v);
    if (field == 0) {
        const int shift = std::countl_zero(v.significand);
        return {IsNegative(v), 1 - shift, v.significand << shift};
    }
    return {IsNegative(v), field, v.significand};
}

// Shifts the 128-bit value high:low right by count, keeping a 1 in the lowest
// bit when any bit that was shifted out was 1 (so that it still rounds).
constexpr wide::Uint128 ShiftRightJamming(std::uint64_t high, std::uint64_t low, int count) {
    if (count <= 0) {
        return {high, low};
    }
    if (count < 64) {
        const std::uint64_t lost = low << (64 - count);
        return {high >> count, (high << (64 - count)) | (low >> count) | (lost != 0 ? 1 : 0)};
    }
    if (count == 64) {
        return {0, high | (low != 0 ? 1 : 0)};
    }
    if (count < 128) {
        const std::uint64_t lost = (high << (128 - count)) | low;
        return {0, (high >> (count - 64)) | (lost != 0 ? 1 : 0)};
    }
    return {0, (high | low) != 0 ? 1u : 0u};
}

// Rounds significand + extra / 2^64 (significand normalised, extra the bits
// below it with the half bit on top) at 64-bit precision to nearest, ties to
// even, and packs it. Exponents below 1 give subnormals or zero; exponents
// beyond the range give infinity and the overflow fault.
constexpr Result RoundPack(bool negative, int exponent, std::uint64_t significand,
                           std::uint64_t extra) {
    constexpr std::uint64_t kHalf = 1ull << 63;
    if (exponent <= 0) {
        const wide::Uint128 shifted = ShiftRightJamming(significand, extra, 1 - exponent);
        std::uint64_t rounded = shifted.high;
        if (shifted.low > kHalf || (shifted.low == kHalf && (rounded & 1) != 0)) {
            ++rounded;  // may carry into the integer bit: the smallest normal
        }
        return {Pack(negative, (rounded & kIntegerBit) != 0 ? 1 : 0, rounded), kNoFault};
    }
    if (extra > kHalf || (extra == kHalf && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {
            significand = kIntegerBit;
            ++exponent;
        }
    }
    if (exponent >= kExponentMask) {
        return {Infinity(negative), kOverflow};
    }
    return {Pack(negative, exponent, significand), kNoFault};
}

// The NaN an operation with at least one NaN operand delivers, quieted: of a
// signalling and a quiet NaN the quiet one, of two of a kind the one with the
// larger significand, and otherwise the NaN operand.
constexpr Result PropagateNaN(Value a, Value b) {
    const unsigned faults = (IsSignalingNaN(a) || IsSignalingNaN(b)) ? kInvalid : kNoFault;
    Value chosen = a;
    if (IsNaN(a) && IsNaN(b)) {
        if (IsSignalingNaN(a) != IsSignalingNaN(b)) {
            chosen = IsSignalingNaN(a) ? b : a;
        } else if (b.significand > a.significand ||
                   (b.significand == a.significand && !IsNegative(b))) {
            chosen = b;
        }
    } else if (IsNaN(b)) {
        chosen = b;
    }
    chosen.significand |= kQuietBit;
    return {chosen, faults};
}

// a + b for finite non-zero operands, b_negative already folding in the
// sign change of a subtraction.
constexpr Result AddFinite(Unpacked a, Unpacked b) {
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
        const Unpacked swap = a;
        a = b;
        b = swap;
    }
    // Now |a| >= |b|.
    const wide::Uint128 aligned = ShiftRightJamming(b.significand, 0, a.exponent - b.exponent);
    if (a.negative == b.negative) {
        std::uint64_t sum = a.significand + aligned.high;
        std::uint64_t extra = aligned.low;
        int exponent = a.exponent;
        if (sum < a.significand) {  // carry out of the integer bit
            extra = (extra >> 1) | (extra & 1) | (sum << 63);
            sum = (sum >> 1) | kIntegerBit;
            ++exponent;
        }
        return RoundPack(a.negative, exponent, sum, extra);
    }
    // |a| - |b| as a 128-bit value; the borrow from the low word is taken from
    // the high one.
    std::uint64_t low = 0 - aligned.low;
    std::uint64_t high = a.significand - aligned.high - (aligned.low != 0 ? 1 : 0);
    if (high == 0 && low == 0) {
        return {Zero(false), kNoFault};  // exact cancellation gives +0
    }
    int exponent = a.exponent;
    // Normalise. Bits were lost to the jamming bit only when the exponents
    // differ by two or more, and then at most one bit cancels.
    if (high == 0) {
        high = low;
        low = 0;
        exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    if (shift != 0) {
        high = (high << shift) | (low >> (64 - shift));
        low <<= shift;
        exponent -= shift;
    }
    return RoundPack(a.negative, exponent, high, low);
}

}  // namespace detail

constexpr Result Add(Value a, Value b) {
    if (IsNaN(a) || IsNaN(b)) {
        return detail::PropagateNaN(a, b);
    }
    if (IsInfinite(a) || IsInfinite(b)) {
        if (IsInfinite(a) && IsInfinite(b) && IsNegative(a) != IsNegative(b)) {
            return {kDefaultNaN, kInvalid};
        }
        return {IsInfinite(a) ? a : b, kNoFault};
    }
    if (IsZero(a) || IsZero(b)) {
        if (IsZero(a) && IsZero(b)) {
            // Equal zeros keep their sign; opposite zeros give +0.
            return {detail::Zero(IsNegative(a) && IsNegative(b)), kNoFault};
        }
        return {IsZero(a) ? b : a, kNoFault};
    }
    return detail::AddFinite(detail::Unpack(a), detail::Unpack(b));
}

constexpr Result Subtract(Value a, Value b) {
    if (IsNaN(a) || IsNaN(b)) {
        return detail::PropagateNaN(a, b);
    }
    return Add(a, Negate(b));
}

constexpr Result Multiply(Value a, Value b) {
    if (IsNaN(a) || IsNaN(b)) {
        return detail::PropagateNaN(a, b);
    }
    const bool negative = IsNegative(a) != IsNegative(b);
    if (IsInfinite(a) || IsInfinite(b)) {
        if (IsZero(a) || IsZero(b)) {
            return {kDefaultNaN, kInvalid};
        }
        return {detail::Infinity(negative), kNoFault};
    }
    if (IsZero(a) || IsZero(b)) {
        return {detail::Zero(negative), kNoFault};
    }
    const detail::Unpacked x = detail::Unpack(a);
    const detail::Unpacked y = detail::Unpack(b);
    wide::Uint128 product = wide::Multiply(x.significand, y.significand);
    // The product of two significands lies in [2^126, 2^128).
    int exponent = x.exponent + y.exponent - kExponentBias + 1;
    if ((product.high & kIntegerBit) == 0) {
        product.high = (product.high << 1) | (product.low >> 63);
        product.low <<= 1;
        --exponent;
    }
    return detail::RoundPack(negative, exponent, product.high, product.low);
}

constexpr Result Divide(Value a, Value b) {
    if (IsNaN(a) || IsNaN(b)) {
        return detail::PropagateNaN(a, b);
    }
    const bool negative = IsNegative(a) != IsNegative(b);
    if (IsInfinite(a)) {
        if (IsInfinite(b)) {
            return {kDefaultNaN, kInvalid};
        }
        return {detail::Infinity(negative), kNoFault};
    }
    if (IsInfinite(b)) {
        return {detail::Zero(negative), kNoFault};
    }
    if (IsZero(b)) {
        if (IsZero(a)) {
            return {kDefaultNaN, kInvalid};
        }
        return {detail::Infinity(negative), kDivideByZero};
    }
    if (IsZero(a)) {
        return {detail::Zero(negative), kNoFault};
    }
    const detail::Unpacked x = detail::Unpack(a);
    const detail::Unpacked y = detail::Unpack(b);
    // The dividend is shifted so that the quotient has its integer bit set:
    // by 63 bits when x >= y, else by 64 (the whole significand as high word).
    int exponent = x.exponent - y.exponent + kExponentBias;
    wide::Division first;
    if (x.significand >= y.significand) {
        first = wide::Divide(x.significand >> 1, x.significand << 63, y.significand);
    } else {
        first = wide::Divide(x.significand, 0, y.significand);
        --exponent;
    }
    // 64 more quotient bits for rounding, and whether anything remains.
    const wide::Division second = wide::Divide(first.remainder, 0, y.significand);
    const std::uint64_t extra = second.quotient | (second.remainder != 0 ? 1 : 0);
    return detail::RoundPack(negative, exponent, first.quotient, extra);
}

// Widens a double exactly; a signalling NaN comes out quiet, as the unit's
// load of one does.
constexpr Result FromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ull << 52) - 1);
    if (field == 0x7FF) {
        if (fraction == 0) {
            return {detail::Infinity(negative), kNoFault};
        }
        const bool signaling = (fraction & (1ull << 51)) == 0;
        return {detail::Pack(negative, kExponentMask, kIntegerBit | kQuietBit | (fraction << 11)),
                signaling ? kInvalid : kNoFault};
    }
    if (field == 0) {
        if (fraction == 0) {
            return {detail::Zero(negative), kNoFault};
        }
        const int shift = std::countl_zero(fraction);
        return {detail::Pack(negative, kExponentBias - 1011 - shift, fraction << shift), kNoFault};
    }
    return {detail::Pack(negative, field - 1023 + kExponentBias, kIntegerBit | (fraction << 11)),
            kNoFault};
}

// Rounds to double precision (53 bits, or fewer in the double's subnormal
// range), to nearest, ties to even; beyond the double range the result is
// infinity and the overflow fault.
constexpr DoubleResult ToDouble(Value v) {
    const std::uint64_t sign = IsNegative(v) ? 1ull << 63 : 0;
    if (IsNaN(v)) {
        const std::uint64_t fraction = ((v.significand | kQuietBit) >> 11) & ((1ull << 52) - 1);
        return {std::bit_cast<double>(sign | (0x7FFull << 52) | fraction),
                IsSignalingNaN(v) ? kInvalid : kNoFault};
    }
    if (IsInfinite(v)) {
        return {std::bit_cast<double>(sign | (0x7FFull << 52)), kNoFault};
    }
    if (IsZero(v)) {
        return {std::bit_cast<double>(sign), kNoFault};
    }
    const detail::Unpacked x = detail::Unpack(v);
    const int exponent = x.exponent - kExponentBias;  // |v| in [2^exponent, 2^(exponent+1))
    // Count of significand bits below the double's last place: 11 for normal
    // doubles, more in the subnormal range.
    const int drop = exponent >= -1022 ? 11 : -1011 - exponent;
    const wide::Uint128 shifted = detail::ShiftRightJamming(x.significand, 0, drop);
    std::uint64_t rounded = shifted.high;
    constexpr std::uint64_t kHalf = 1ull << 63;
    if (shifted.low > kHalf || (shifted.low == kHalf && (rounded & 1) != 0)) {
        ++rounded;
    }
    // For normal doubles the integer bit adds one to the exponent field, and
    // a carry out of the significand moves on into it; subnormals that round
    // up to 2^52 become the smallest normal the same way.
    std::uint64_t bits = rounded;
    if (exponent >= -1022) {
        if (exponent > 1023) {
            return {std::bit_cast<double>(sign | (0x7FFull << 52)), kOverflow};
        }
        bits += static_cast<std::uint64_t>(exponent + 1022) << 52;
        if (bits >= (0x7FFull << 52)) {
            return {std::bit_cast<double>(sign | (0x7FFull << 52)), kOverflow};
        }
    }
    return {std::bit_cast<double>(sign | bits), kNoFault};
}

// Rounds to an integer, to nearest with ties to even; the sign of a zero
// result is the sign of the operand.
constexpr Result RoundToInteger(Value v) {
    if (IsNaN(v)) {
        return detail::PropagateNaN(v, v);
    }
    const int field = ExponentField(v);
    if (field >= kExponentBias + 63 || IsZero(v) || IsInfinite(v)) {
        return {v, kNoFault};  // already an integer
    }
    const bool negative = IsNegative(v);
    if (field < kExponentBias - 1) {
        return {detail::Zero(negative), kNoFault};  // below one half
    }
    // 1 to 64 bits below the units place.
    const int fraction_bits = kExponentBias + 63 - field;
    std::uint64_t integer = fraction_bits == 64 ? 0 : v.significand >> fraction_bits;
    const std::uint64_t fraction =
        fraction_bits == 64 ? v.significand : v.significand & ((1ull << fraction_bits) - 1);
    const std::uint64_t half = 1ull << (fraction_bits - 1);
    if (fraction > half || (fraction == half && (integer & 1) != 0)) {
        ++integer;
    }
    if (integer == 0) {
        return {detail::Zero(negative), kNoFault};
    }
    const int shift = std::countl_zero(integer);
    return {detail::Pack(negative, kExponentBias + 63 - shift, integer << shift), kNoFault};
}

// Numeric comparisons: false whenever a NaN takes part; -0 equals +0.
constexpr bool Equal(Value a, Value b) {
    if (IsNaN(a) || IsNaN(b)) {
        return false;
    }
    if (IsZero(a) && IsZero(b)) {
        return true;
    }
    return a == b;
}

constexpr bool Less(Value a, Value b) {
    if (IsNaN(a) || IsNaN(b) || (IsZero(a) && IsZero(b))) {
        return false;
    }
    if (IsNegative(a) != IsNegative(b)) {
        return IsNegative(a);
    }
    // Same sign: order by magnitude, reversed for negative values.
    const bool a_smaller_magnitude = ExponentField(a) != ExponentField(b)
                                         ? ExponentField(a) < ExponentField(b)
                                         : a.significand < b.significand;
    const bool same_magnitude = Abs(a) == Abs(b);
    if (same_magnitude) {
        return false;
    }
    return IsNegative(a) ? !a_smaller_magnitude : a_smaller_magnitude;
}

constexpr bool LessOrEqual(Value a, Value b) {
    return Less(a, b) || Equal(a, b);
}

}  // namespace korvan::soft

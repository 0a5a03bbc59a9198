// The 80-bit extended value (64-bit significand, 15-bit exponent) and the
// checked arithmetic of the calculation.
//
// Every operation rounds its result to extended precision, to nearest with
// ties to even. A fault is detected from the operands and the result, never
// from the processor's sticky flags, and raised before any value is stored:
//   0 / 0, inf - inf, 0 * inf, inf / inf, any operation on a NaN -> EInvalidOp
//   x / 0 for finite x != 0                                      -> EZeroDivide
//   finite operands whose rounded result is beyond the format    -> EOverflow
// Inexact results and underflow (subnormal results) are never faults, so the
// calculation never forms an infinity or a NaN.
//
// Two backends give the same bits: the compiler's long double where it is this
// format (x86 and x86-64 with GCC, Clang and MinGW), and the software type of
// soft_extended.h everywhere else. The build defines KORVAN_EXTENDED_SOFTWARE
// for the second; callers never see the difference.
#pragma once

#include <cstdint>

#include "errors.h"
#include "soft_extended.h"

#if !defined(KORVAN_EXTENDED_SOFTWARE)
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#endif

namespace korvan {

// "native" or "software": how this build obtains the extended format.
#if defined(KORVAN_EXTENDED_SOFTWARE)
inline constexpr const char* kExtendedBackendName = "software";
#else
inline constexpr const char* kExtendedBackendName = "native";
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the native backend needs long double to be the 80-bit extended format; "
              "build with KORVAN_EXTENDED=software");
#endif

class Extended {
  public:
    static constexpr int kExponentBias = soft::kExponentBias;

    constexpr Extended() = default;
    // A double widens without any change.
    constexpr Extended(double value)  // NOLINT: implicit widening is exact
        : value_(Widen(value)) {}

    // The exact encoding: sign in bit 15 and biased exponent in bits 0-14 of
    // the first word, the significand with its explicit integer bit (bit 63).
    static Extended FromEncoding(std::uint16_t sign_and_exponent, std::uint64_t significand);
    std::uint16_t SignAndExponent() const;
    std::uint64_t Significand() const;

    bool IsZero() const;
    bool IsNegative() const { return (SignAndExponent() & soft::kSignBit) != 0; }
    bool IsFinite() const;
    bool IsNaN() const;
    bool IsInfinite() const { return !IsFinite() && !IsNaN(); }
    // Zero or a subnormal: below the smallest normal magnitude.
    bool IsBelowNormalRange() const { return (SignAndExponent() & soft::kExponentMask) == 0; }
    Extended Negated() const;
    Extended Abs() const;

    // |value| = significand * 2^(binary_exponent - 63) for a normal value, with
    // the integer bit explicit in the top bit of the significand.
    struct Parts {
        std::uint64_t significand;
        int binary_exponent;
    };
    Parts NormalParts() const {
        return {Significand(), (SignAndExponent() & soft::kExponentMask) - kExponentBias};
    }

    // Checked operations, each rounded once to extended precision.
    static Extended Subtract(Extended a, Extended b) {
        return Checked(a, b, UncheckedSubtract(a, b));
    }
    static Extended Multiply(Extended a, Extended b) {
        return Checked(a, b, UncheckedMultiply(a, b));
    }
    static Extended Divide(Extended a, Extended b) {
        if (b.IsZero() && a.IsFinite() && !a.IsZero()) {
            throw EZeroDivide();
        }
        return Checked(a, b, UncheckedDivide(a, b));
    }

    // Unchecked forms for the number conversions, which turn an overflow into
    // the rejection of a text rather than an arithmetic error. The result may
    // be infinite; the caller tests IsFinite().
    static Extended UncheckedAdd(Extended a, Extended b);
    static Extended UncheckedSubtract(Extended a, Extended b);
    static Extended UncheckedMultiply(Extended a, Extended b);
    static Extended UncheckedDivide(Extended a, Extended b);

    // Rounds to an integer, to nearest with ties to even.
    Extended RoundedToInteger() const;

    // Rounds to double precision; EOverflow when the value is beyond the
    // double range. Too small values become subnormal or zero silently.
    double ToDouble() const;

    // Numeric comparisons: -0 equals +0, and nothing compares with a NaN.
    friend bool operator==(Extended a, Extended b);
    friend bool operator<(Extended a, Extended b);
    friend bool operator<=(Extended a, Extended b);
    friend bool operator>(Extended a, Extended b) { return b < a; }
    friend bool operator>=(Extended a, Extended b) { return b <= a; }

  private:
    static Extended Checked(Extended a, Extended b, Extended result) {
        if (result.IsNaN()) {
            throw EInvalidOp();
        }
        if (result.IsInfinite() && a.IsFinite() && b.IsFinite()) {
            throw EOverflow();
        }
        return result;
    }

#if defined(KORVAN_EXTENDED_SOFTWARE)
    static constexpr soft::Value Widen(double value) {
        return soft::FromDouble(value).value;
    }
    static constexpr Extended Wrap(soft::Value value) {
        Extended result;
        result.value_ = value;
        return result;
    }
    soft::Value value_;
#else
    static constexpr long double Widen(double value) {
        return value;
    }
    static constexpr Extended FromNative(long double value) {
        Extended result;
        result.value_ = value;
        return result;
    }
    long double value_ = 0.0L;
#endif
};

#if defined(KORVAN_EXTENDED_SOFTWARE)

inline Extended Extended::FromEncoding(std::uint16_t sign_and_exponent, std::uint64_t significand) {
    return Wrap({sign_and_exponent, significand});
}
inline std::uint16_t Extended::SignAndExponent() const {
    return value_.sign_exponent;
}
inline std::uint64_t Extended::Significand() const {
    return value_.significand;
}
inline bool Extended::IsZero() const {
    return soft::IsZero(value_);
}
inline bool Extended::IsFinite() const {
    return soft::IsFinite(value_);
}
inline bool Extended::IsNaN() const {
    return soft::IsNaN(value_);
}
inline Extended Extended::Negated() const {
    return Wrap(soft::Negate(value_));
}
inline Extended Extended::Abs() const {
    return Wrap(soft::Abs(value_));
}
inline Extended Extended::UncheckedAdd(Extended a, Extended b) {
    return Wrap(soft::Add(a.value_, b.value_).value);
}
inline Extended Extended::UncheckedSubtract(Extended a, Extended b) {
    return Wrap(soft::Subtract(a.value_, b.value_).value);
}
inline Extended Extended::UncheckedMultiply(Extended a, Extended b) {
    return Wrap(soft::Multiply(a.value_, b.value_).value);
}
inline Extended Extended::UncheckedDivide(Extended a, Extended b) {
    return Wrap(soft::Divide(a.value_, b.value_).value);
}
inline Extended Extended::RoundedToInteger() const {
    return Wrap(soft::RoundToInteger(value_).value);
}
inline double Extended::ToDouble() const {
    if (IsNaN()) {
        throw EInvalidOp();
    }
    const soft::DoubleResult result = soft::ToDouble(value_);
    if ((result.faults & soft::kOverflow) != 0) {
        throw EOverflow();
    }
    return result.value;
}
inline bool operator==(Extended a, Extended b) {
    return soft::Equal(a.value_, b.value_);
}
inline bool operator<(Extended a, Extended b) {
    return soft::Less(a.value_, b.value_);
}
inline bool operator<=(Extended a, Extended b) {
    return soft::LessOrEqual(a.value_, b.value_);
}

#else

namespace native_layout {
// The x87 format in memory: significand first, then sign and exponent, then
// padding up to sizeof(long double).
struct Encoding {
    std::uint64_t significand;
    std::uint16_t sign_and_exponent;
    unsigned char padding[sizeof(long double) - 10];
};
static_assert(sizeof(Encoding) == sizeof(long double));
}  // namespace native_layout

inline Extended Extended::FromEncoding(std::uint16_t sign_and_exponent, std::uint64_t significand) {
    const native_layout::Encoding encoding = {significand, sign_and_exponent, {}};
    Extended result;
    std::memcpy(&result.value_, &encoding, 10);
    return result;
}
inline std::uint16_t Extended::SignAndExponent() const {
    std::uint16_t sign_and_exponent;
    std::memcpy(&sign_and_exponent, reinterpret_cast<const unsigned char*>(&value_) + 8, 2);
    return sign_and_exponent;
}
inline std::uint64_t Extended::Significand() const {
    std::uint64_t significand;
    std::memcpy(&significand, &value_, 8);
    return significand;
}
inline bool Extended::IsZero() const {
    return value_ == 0.0L;
}
inline bool Extended::IsFinite() const {
    return std::isfinite(value_);
}
inline bool Extended::IsNaN() const {
    return std::isnan(value_);
}
inline Extended Extended::Negated() const {
    return FromNative(-value_);
}
inline Extended Extended::Abs() const {
    return FromNative(std::fabs(value_));
}
inline Extended Extended::UncheckedAdd(Extended a, Extended b) {
    return FromNative(a.value_ + b.value_);
}
inline Extended Extended::UncheckedSubtract(Extended a, Extended b) {
    return FromNative(a.value_ - b.value_);
}
inline Extended Extended::UncheckedMultiply(Extended a, Extended b) {
    return FromNative(a.value_ * b.value_);
}
inline Extended Extended::UncheckedDivide(Extended a, Extended b) {
    return FromNative(a.value_ / b.value_);
}
// rint, not nearbyint: the inexact flag is never read, and nearbyint saves
// and restores the whole floating-point environment at every call.
inline Extended Extended::RoundedToInteger() const {
    return FromNative(std::rint(value_));
}
inline double Extended::ToDouble() const {
    if (std::isnan(value_)) {
        throw EInvalidOp();
    }
    const double result = static_cast<double>(value_);
    if (std::isinf(result) && std::isfinite(value_)) {
        throw EOverflow();
    }
    return result;
}
inline bool operator==(Extended a, Extended b) {
    return a.value_ == b.value_;
}
inline bool operator<(Extended a, Extended b) {
    return a.value_ < b.value_;
}
inline bool operator<=(Extended a, Extended b) {
    return a.value_ <= b.value_;
}

#endif

}  // namespace korvan

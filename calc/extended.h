// The 80-bit extended value (64-bit significand, 15-bit exponent) and the
// checked arithmetic of the calculation.
//
// Every operation rounds its result to extended precision, to nearest with
// ties to even. A fault is detected from the operands and the result, never
// from the processor's sticky flags, and raised before any value is stored:
//   0 / 0, any operation on a NaN   -> EInvalidOp
//   x / 0 for finite x != 0         -> EZeroDivide
//   a result beyond the format      -> EOverflow
// Inexact results and underflow (subnormal results) are never faults, so no
// infinity or NaN is ever formed by these operations.
//
// This is the only place that knows how the format is obtained. On x86-64 the
// compiler's long double is exactly this format; a software implementation of
// the same format can replace the storage without touching the callers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "errors.h"

namespace korvan {

// "native" or "software": how this build obtains the extended format.
#if defined(KORVAN_EXTENDED_SOFTWARE)
inline constexpr const char* kExtendedBackendName = "software";
#else
inline constexpr const char* kExtendedBackendName = "native";
#endif

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "long double must be the 80-bit extended format (64-bit significand)");

class Extended {
  public:
    constexpr Extended() = default;
    // A double widens without any change.
    constexpr Extended(double value) : value_(value) {}  // NOLINT: implicit widening is exact
    static constexpr Extended FromNative(long double value) {
        Extended result;
        result.value_ = value;
        return result;
    }

    constexpr long double Native() const { return value_; }

    bool IsZero() const { return value_ == 0.0L; }
    bool IsNegative() const { return std::signbit(value_); }
    bool IsFinite() const { return std::isfinite(value_); }
    bool IsNaN() const { return std::isnan(value_); }
    Extended Negated() const { return FromNative(-value_); }
    Extended Abs() const { return FromNative(std::fabs(value_)); }

    // |value| = significand * 2^(binary_exponent - 63) for a normal value, with
    // the integer bit explicit in the top bit of the significand.
    struct Parts {
        std::uint64_t significand;
        int binary_exponent;
    };
    Parts NormalParts() const {
        static_assert(sizeof(long double) >= 10);
        constexpr int kExponentBias = 16383;
        constexpr std::uint16_t kExponentMask = 0x7FFF;
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &value_, sizeof bytes);
        Parts parts;
        std::memcpy(&parts.significand, bytes, 8);
        std::uint16_t sign_and_exponent;
        std::memcpy(&sign_and_exponent, bytes + 8, 2);
        parts.binary_exponent = (sign_and_exponent & kExponentMask) - kExponentBias;
        return parts;
    }

    // Checked operations, each rounded once to extended precision.
    static Extended Subtract(Extended a, Extended b) { return Checked(a, b, a.value_ - b.value_); }
    static Extended Multiply(Extended a, Extended b) { return Checked(a, b, a.value_ * b.value_); }
    static Extended Divide(Extended a, Extended b) {
        if (b.value_ == 0.0L) {
            if (a.value_ == 0.0L || std::isnan(a.value_)) {
                throw EInvalidOp();
            }
            throw EZeroDivide();
        }
        return Checked(a, b, a.value_ / b.value_);
    }

    // Unchecked forms for the number parser, which turns an overflow into the
    // rejection of its text rather than an arithmetic error. The result may be
    // infinite; the caller tests IsFinite().
    static Extended UncheckedAdd(Extended a, Extended b) { return FromNative(a.value_ + b.value_); }
    static Extended UncheckedMultiply(Extended a, Extended b) {
        return FromNative(a.value_ * b.value_);
    }
    static Extended UncheckedDivide(Extended a, Extended b) {
        return FromNative(a.value_ / b.value_);
    }

    // Rounds to double precision; EOverflow when the value is beyond the
    // double range. Too small values become subnormal or zero silently.
    double ToDouble() const {
        if (std::isnan(value_)) {
            throw EInvalidOp();
        }
        const double result = static_cast<double>(value_);
        if (std::isinf(result) && std::isfinite(value_)) {
            throw EOverflow();
        }
        return result;
    }

  private:
    static Extended Checked(Extended a, Extended b, long double result) {
        if (std::isnan(result)) {
            throw EInvalidOp();
        }
        if (std::isinf(result) && std::isfinite(a.value_) && std::isfinite(b.value_)) {
            throw EOverflow();
        }
        return FromNative(result);
    }

    long double value_ = 0.0L;
};

}  // namespace korvan

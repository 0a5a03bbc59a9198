// The x87 unit as the reference for the software extended type: moving an
// encoding into and out of a native long double, and reading the unit's
// invalid, divide-by-zero and overflow flags as the software type names them.
// Only for builds where long double is the x87 format.
#pragma once

#include <cfenv>
#include <cstring>
#include <limits>

#include "soft_extended.h"

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "needs long double in the 80-bit format");

namespace korvan::x87_reference {

inline long double ToNative(soft::Value v) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &v.significand, 8);
    std::memcpy(bytes + 8, &v.sign_exponent, 2);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline soft::Value FromNative(long double x) {
    unsigned char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof bytes);
    soft::Value v;
    std::memcpy(&v.significand, bytes, 8);
    std::memcpy(&v.sign_exponent, bytes + 8, 2);
    return v;
}

// The flags raised since the last feclearexcept.
inline unsigned NativeFaults() {
    const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((flags & FE_INVALID) ? soft::kInvalid : 0u) |
           ((flags & FE_DIVBYZERO) ? soft::kDivideByZero : 0u) |
           ((flags & FE_OVERFLOW) ? soft::kOverflow : 0u);
}

}  // namespace korvan::x87_reference

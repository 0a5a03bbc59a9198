// Exact 64 x 64 -> 128-bit multiplication and 128 / 64-bit division in plain
// 64-bit integer arithmetic, for the software extended type and the
// formatter's exact comparisons. No 128-bit integer type or compiler builtin
// is needed, so this compiles the same on every target.
#pragma once

#include <cstdint>

namespace korvan::wide {

struct Uint128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// The full product a * b.
constexpr Uint128 Multiply(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kLowHalf = 0xFFFFFFFFu;
    const std::uint64_t a_low = a & kLowHalf;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & kLowHalf;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    // The middle column: three 32-bit parts, which cannot overflow 64 bits.
    const std::uint64_t middle = (low_low >> 32) + (low_high & kLowHalf) + (high_low & kLowHalf);
    Uint128 product;
    product.low = (middle << 32) | (low_low & kLowHalf);
    product.high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
    return product;
}

struct Division {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
};

// (high * 2^64 + low) / divisor for a divisor with its top bit set and
// high < divisor, so that the quotient fits in 64 bits. Long division in base
// 2^32 with two-digit quotient estimates, each corrected at most twice.
constexpr Division Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
    constexpr std::uint64_t kBase = 1ull << 32;
    const std::uint64_t divisor_high = divisor >> 32;
    const std::uint64_t divisor_low = divisor & (kBase - 1);
    const std::uint64_t low_high = low >> 32;
    const std::uint64_t low_low = low & (kBase - 1);

    std::uint64_t quotient_high = high / divisor_high;
    std::uint64_t partial = high - quotient_high * divisor_high;
    while (quotient_high >= kBase || quotient_high * divisor_low > ((partial << 32) | low_high)) {
        --quotient_high;
        partial += divisor_high;
        if (partial >= kBase) {
            break;
        }
    }
    // The remainder after the first quotient digit; fits in 64 bits.
    const std::uint64_t middle = ((high << 32) | low_high) - quotient_high * divisor;

    std::uint64_t quotient_low = middle / divisor_high;
    partial = middle - quotient_low * divisor_high;
    while (quotient_low >= kBase || quotient_low * divisor_low > ((partial << 32) | low_low)) {
        --quotient_low;
        partial += divisor_high;
        if (partial >= kBase) {
            break;
        }
    }
    Division result;
    result.quotient = (quotient_high << 32) | quotient_low;
    result.remainder = ((middle << 32) | low_low) - quotient_low * divisor;
    return result;
}

}  // namespace korvan::wide

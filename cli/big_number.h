// Whole numbers of any length, for the exact points of a linear sweep range:
// only the operations those need, on base 10^9 limbs.
//   BigNumber("123", 2).Digits()                      -> "12300"
//   BigNumber("5", 0), Multiply(999999999)            -> "4999999995"
//   BigNumber("1", 12), Divide(7)                     -> "142857142857" (remainder dropped)
//   BigNumber("999999999", 0), Add(BigNumber("1", 0)) -> "1000000000"
//   BigNumber("1", 9), Subtract(BigNumber("1", 0))    -> "999999999"
//   AddSigned: -5 + 3 -> -2,  -5 + 8 -> 3,  -5 + -3 -> -8
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::rectcalc {

class BigNumber {
  public:
    static constexpr std::uint32_t kBase = 1000000000;

    // digits x 10^zeros, from decimal digits (leading zeros allowed); zeros
    // is at least 0 unless digits is empty, which gives zero.
    BigNumber(std::string_view digits, long long zeros);

    bool IsZero() const { return limbs_.empty(); }

    void Multiply(std::uint32_t factor);         // factor <= kBase
    void MultiplyByPowerOfTen(long long power);  // power >= 0
    void Divide(std::uint32_t divisor);          // divisor >= 1; the remainder is dropped
    void Add(const BigNumber& other);
    void Subtract(const BigNumber& other);  // for *this >= other

    // -1, 0 or 1 as a is below, equal to or above b.
    static int Compare(const BigNumber& a, const BigNumber& b);

    // The number of decimal digits, 0 for zero.
    std::size_t DigitCount() const;
    // The decimal digits without leading zeros, empty for zero.
    std::string Digits() const;

  private:
    void Trim();

    std::vector<std::uint32_t> limbs_;  // least significant first, no zero on top
};

struct SignedBigNumber {
    bool negative = false;
    BigNumber magnitude;
};

// sum += term.
void AddSigned(SignedBigNumber& sum, const SignedBigNumber& term);

}  // namespace korvan::rectcalc

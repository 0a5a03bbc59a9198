/*
 * Does exact decimal arithmetic on non-negative whole numbers held as base 10^9 limbs, so that
 * scaling by powers of ten and printing need no base conversion. The operations that change a
 * number work in place, limb by limb, and finish with Trim, which takes zero limbs off the top.
 * IsZero, Compare, DigitCount and Digits rely on that single form per value. AddSigned builds
 * signed addition out of Compare, Add and Subtract, which know no sign.
 */
#include "big_number.h"

#include <algorithm>

namespace korvan::rectcalc {

BigNumber::BigNumber(std::string_view digits, long long zeros) {
    if (digits.empty()) {
        return;
    }
    for (; zeros >= 9; zeros -= 9) {
        limbs_.push_back(0);
    }
    // The lowest limb holds the last digits followed by the remaining zeros.
    std::uint32_t limb = 0;
    std::uint32_t weight = 1;
    int filled = 0;
    // For digits "123" and zeros 2, weight rises to 100 and filled to 2, so the digits then add
    // 300, 2000 and 10000 to give the limb 12300.
    for (; zeros > 0; --zeros) {
        weight *= 10;
        ++filled;
    }
    for (std::size_t i = digits.size(); i-- > 0;) {
        limb += static_cast<std::uint32_t>(digits[i] - '0') * weight;
        weight *= 10;
        if (++filled == 9) {
            limbs_.push_back(limb);
            limb = 0;
            weight = 1;
            filled = 0;
        }
    }
    limbs_.push_back(limb);
    Trim();
}

void BigNumber::Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % kBase);
        carry = product / kBase;
    }
    // With factor at most kBase the last carry is below kBase, so one more limb holds it.
    if (carry != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    Trim();
}

void BigNumber::MultiplyByPowerOfTen(long long power) {
    if (IsZero()) {
        return;
    }
    // Each zero limb inserted at the low end multiplies by 10^9; power 20 inserts two and leaves a
    // factor of 100.
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(power / 9), 0);
    std::uint32_t factor = 1;
    for (power %= 9; power > 0; --power) {
        factor *= 10;
    }
    Multiply(factor);
}

void BigNumber::Divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        // remainder is below divisor, so current stays under 2^32 * 10^9 and its quotient fits one
        // limb.
        const std::uint64_t current = remainder * kBase + limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    Trim();
}

void BigNumber::Add(const BigNumber& other) {
    // One spare limb takes the last carry; Trim drops it again when unused.
    limbs_.resize(std::max(limbs_.size(), other.limbs_.size()) + 1, 0);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint32_t sum =
            limbs_[i] + carry + (i < other.limbs_.size() ? other.limbs_[i] : 0);
        carry = sum >= kBase ? 1 : 0;
        limbs_[i] = sum - carry * kBase;
    }
    Trim();
}

void BigNumber::Subtract(const BigNumber& other) {
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint32_t subtrahend = (i < other.limbs_.size() ? other.limbs_[i] : 0) + borrow;
        borrow = limbs_[i] < subtrahend ? 1 : 0;
        limbs_[i] = limbs_[i] + borrow * kBase - subtrahend;
    }
    Trim();
}

int BigNumber::Compare(const BigNumber& a, const BigNumber& b) {
    if (a.limbs_.size() != b.limbs_.size()) {
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) {
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
    }
    return 0;
}

std::size_t BigNumber::DigitCount() const {
    if (limbs_.empty()) {
        return 0;
    }
    std::size_t count = (limbs_.size() - 1) * 9;
    for (std::uint32_t top = limbs_.back(); top != 0; top /= 10) {
        ++count;
    }
    return count;
}

std::string BigNumber::Digits() const {
    if (limbs_.empty()) {
        return "";
    }
    std::string text = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs_[i]);
        // Lower limbs need their leading zeros: a top limb 1 over a limb 5 prints as "1000000005",
        // not "15".
        text.append(9 - part.size(), '0');
        text += part;
    }
    return text;
}

void BigNumber::Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
}

void AddSigned(SignedBigNumber& sum, const SignedBigNumber& term) {
    if (sum.negative == term.negative) {
        sum.magnitude.Add(term.magnitude);
    } else if (BigNumber::Compare(sum.magnitude, term.magnitude) >= 0) {
        sum.magnitude.Subtract(term.magnitude);
    } else {
        // Subtract needs the larger value on the left, so the difference is built from a copy of
        // term and takes term's sign.
        BigNumber larger = term.magnitude;
        larger.Subtract(sum.magnitude);
        sum = {term.negative, larger};
    }
}

}  // namespace korvan::rectcalc

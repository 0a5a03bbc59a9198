#include "sweep_range.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors.h"
#include "numeric_text.h"

namespace korvan::rectcalc {
namespace {

constexpr int kSignificantDigits = 15;
// Exact linear points keep their bounds as whole numbers over a common
// exponent; this caps how far apart, in digits, the two bounds may lie.
constexpr long long kMaxAlignedDigits = 12000;

// ---- Exact decimal reading ----------------------------------------------

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The exact value of a number text that the parser has accepted:
//   [spaces] [+|-] digits [sep digits] [(E|e) [+|-] digits] [spaces]
DecimalValue ReadDecimal(std::string_view text, char separator) {
    DecimalValue value;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        value.negative = text[pos] == '-';
        ++pos;
    }
    long long fraction_digits = 0;
    bool in_fraction = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (IsDigit(c)) {
            if (!(value.digits.empty() && c == '0')) {
                value.digits += c;
            }
            fraction_digits += in_fraction ? 1 : 0;
        } else if (c == separator && !in_fraction) {
            in_fraction = true;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negative_exponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negative_exponent = text[pos] == '-';
            ++pos;
        }
        for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
            exponent = std::min(exponent * 10 + (text[pos] - '0'), 1000000000LL);
        }
        exponent = negative_exponent ? -exponent : exponent;
    }
    value.exponent = exponent - fraction_digits;
    if (value.digits.empty()) {
        value.exponent = 0;
        return value;
    }
    // Trailing zeros of the digits belong to the exponent.
    while (!value.digits.empty() && value.digits.back() == '0') {
        value.digits.pop_back();
        ++value.exponent;
    }
    return value;
}

// ---- Output -------------------------------------------------------------

// digits x 10^exponent, digits without leading zeros, written with at most
// 15 significant digits: the 16th digit rounds, 5 to 9 up.
std::string FormatDecimal(bool negative, std::string digits, long long exponent, char separator) {
    if (digits.empty()) {
        return "0";
    }
    if (digits.size() > kSignificantDigits) {
        const bool round_up = digits[kSignificantDigits] >= '5';
        exponent += static_cast<long long>(digits.size()) - kSignificantDigits;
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
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    const auto n = static_cast<long long>(digits.size());
    const long long e = n + exponent;  // value = 0.d1...dn x 10^e
    std::string text = negative ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text += '0';
            text += separator;
            text.append(static_cast<std::size_t>(-e), '0');
            text += digits;
        } else if (n <= e) {
            text += digits;
            text.append(static_cast<std::size_t>(e - n), '0');
        } else {
            text.append(digits, 0, static_cast<std::size_t>(e));
            text += separator;
            text.append(digits, static_cast<std::size_t>(e));
        }
    } else {
        text += digits[0];
        if (n > 1) {
            text += separator;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(e - 1);
    }
    return text;
}

// ---- Whole numbers of any length, for the exact linear points -----------

class BigNumber {
  public:
    static constexpr std::uint32_t kBase = 1000000000;

    // digits x 10^zeros
    BigNumber(std::string_view digits, long long zeros) {
        for (; zeros >= 9; zeros -= 9) {
            limbs_.push_back(0);
        }
        // The lowest limb holds the last digits followed by the remaining zeros.
        std::uint32_t limb = 0;
        std::uint32_t weight = 1;
        int filled = 0;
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

    bool IsZero() const { return limbs_.empty(); }

    void Multiply(std::uint32_t factor) {  // factor <= kBase
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % kBase);
            carry = product / kBase;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        Trim();
    }

    void MultiplyByPowerOfTen(long long power) {
        for (; power >= 9; power -= 9) {
            limbs_.insert(limbs_.begin(), 0);
        }
        std::uint32_t factor = 1;
        for (; power > 0; --power) {
            factor *= 10;
        }
        Multiply(factor);
    }

    void Divide(std::uint32_t divisor) {  // divisor >= 1; the remainder is dropped
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t current = remainder * kBase + limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        Trim();
    }

    static int CompareMagnitude(const BigNumber& a, const BigNumber& b) {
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

    void AddMagnitude(const BigNumber& other) {
        limbs_.resize(std::max(limbs_.size(), other.limbs_.size()) + 1, 0);
        std::uint32_t carry = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::uint32_t sum = limbs_[i] + carry + (i < other.limbs_.size() ? other.limbs_[i] : 0);
            carry = sum >= kBase ? 1 : 0;
            limbs_[i] = sum - carry * kBase;
        }
        Trim();
    }

    // |this| - |other|, for |this| >= |other|.
    void SubtractMagnitude(const BigNumber& other) {
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t subtrahend =
                (i < other.limbs_.size() ? other.limbs_[i] : 0) + borrow;
            borrow = limbs_[i] < subtrahend ? 1 : 0;
            limbs_[i] = limbs_[i] + borrow * kBase - subtrahend;
        }
        Trim();
    }

    std::size_t DigitCount() const {
        if (limbs_.empty()) {
            return 0;
        }
        std::size_t count = (limbs_.size() - 1) * 9;
        for (std::uint32_t top = limbs_.back(); top != 0; top /= 10) {
            ++count;
        }
        return count;
    }

    std::string Digits() const {
        if (limbs_.empty()) {
            return "";
        }
        std::string text = std::to_string(limbs_.back());
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            const std::string part = std::to_string(limbs_[i]);
            text.append(9 - part.size(), '0');
            text += part;
        }
        return text;
    }

  private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_;  // base 10^9, least significant first
};

struct SignedBig {
    bool negative;
    BigNumber magnitude;
};

void AddSigned(SignedBig& sum, const SignedBig& term) {
    if (sum.negative == term.negative) {
        sum.magnitude.AddMagnitude(term.magnitude);
    } else if (BigNumber::CompareMagnitude(sum.magnitude, term.magnitude) >= 0) {
        sum.magnitude.SubtractMagnitude(term.magnitude);
    } else {
        BigNumber larger = term.magnitude;
        larger.SubtractMagnitude(sum.magnitude);
        sum = {term.negative, larger};
    }
}

// (from * (count - 1 - i) + to * i) / (count - 1), exactly up to the rounding.
// The exponent that both bounds are written over as whole numbers; a zero
// bound takes the other's.
long long CommonExponent(const SweepRange& range) {
    if (range.from.IsZero()) {
        return range.to.exponent;
    }
    if (range.to.IsZero()) {
        return range.from.exponent;
    }
    return std::min(range.from.exponent, range.to.exponent);
}

std::string LinearPoint(const SweepRange& range, std::uint32_t index, char separator) {
    const long long exponent = CommonExponent(range);
    const std::uint32_t steps = range.count - 1;
    SignedBig sum{range.from.negative,
                  BigNumber(range.from.digits, range.from.exponent - exponent)};
    sum.magnitude.Multiply(steps - index);
    SignedBig term{range.to.negative, BigNumber(range.to.digits, range.to.exponent - exponent)};
    term.magnitude.Multiply(index);
    AddSigned(sum, term);
    if (sum.magnitude.IsZero()) {
        return "0";
    }
    // Scale up so that the quotient has at least 17 digits; its 16th digit
    // then decides the rounding alone.
    const long long scale =
        std::max<long long>(0, 17 + static_cast<long long>(std::to_string(steps).size()) -
                                   static_cast<long long>(sum.magnitude.DigitCount()));
    sum.magnitude.MultiplyByPowerOfTen(scale);
    sum.magnitude.Divide(steps);
    return FormatDecimal(sum.negative, sum.magnitude.Digits(), exponent - scale, separator);
}

// ---- Double-double arithmetic, for the logarithmic points ---------------
// A value is hi + lo with |lo| at most half an ulp of hi: about 106 bits.
// Only IEEE double operations are used, so the digits do not depend on the
// platform's long double or on its mathematical library beyond a first guess.

struct DD {
    double hi;
    double lo;
};

DD TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

void Split(double a, double& high, double& low) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double t = kSplitter * a;
    high = t - (t - a);
    low = a - high;
}

DD TwoProduct(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD a, DD b) {
    DD s = TwoSum(a.hi, b.hi);
    const DD t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

DD Negate(DD a) {
    return {-a.hi, -a.lo};
}
DD Subtract(DD a, DD b) {
    return Add(a, Negate(b));
}

DD Multiply(DD a, DD b) {
    DD p = TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}

DD Divide(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = Subtract(a, Multiply(b, {q1, 0}));
    const double q2 = r.hi / b.hi;
    r = Subtract(r, Multiply(b, {q2, 0}));
    const double q3 = r.hi / b.hi;
    return Add(QuickTwoSum(q1, q2), {q3, 0});
}

constexpr DD kLn2 = {0.6931471805599453, 2.3190468138462996e-17};
constexpr DD kLn10 = {2.302585092994046, -2.1707562233822494e-16};

// e^x for |x| below a few hundred: x = k ln2 + r, e^r from its series on
// r / 1024 and squared ten times, then scaled by 2^k.
DD Exp(DD x) {
    constexpr int kHalvings = 10;
    const double k = std::floor(x.hi / kLn2.hi + 0.5);
    DD r = Subtract(x, Multiply(kLn2, {k, 0}));  // |r| <= about 0.35
    r = {std::ldexp(r.hi, -kHalvings), std::ldexp(r.lo, -kHalvings)};
    DD sum = {0, 0};  // e^r - 1, which keeps its small terms precise
    DD term = {1, 0};
    for (int n = 1; n < 30; ++n) {
        term = Divide(Multiply(term, r), {static_cast<double>(n), 0});
        sum = Add(sum, term);
        if (std::fabs(term.hi) < 1e-36) {
            break;
        }
    }
    // (e^r - 1) doubled up: e^2r - 1 = (e^r - 1) * (e^r - 1 + 2).
    for (int i = 0; i < kHalvings; ++i) {
        sum = Multiply(sum, Add(sum, {2, 0}));
    }
    sum = Add(sum, {1, 0});
    const int power = static_cast<int>(k);
    return {std::ldexp(sum.hi, power), std::ldexp(sum.lo, power)};
}

// log10 of a value from 1 up to about 1e36, by Newton steps from the double
// logarithm.
DD Log10(DD m) {
    DD y = {std::log10(m.hi), 0};
    for (int i = 0; i < 3; ++i) {
        const DD power = Exp(Multiply(Negate(y), kLn10));  // 10^-y
        const DD ratio = Subtract(Multiply(m, power), {1, 0});
        y = Add(y, Divide(ratio, kLn10));
    }
    return y;
}

// A positive decimal as log10 = whole + fraction, with whole an integer and
// fraction from 0 to below about 36 (the logarithm of its leading digits).
struct DecimalLog {
    long long whole;
    DD fraction;
};

DecimalLog LogOf(const DecimalValue& value) {
    constexpr std::size_t kUsedDigits = 30;
    const std::size_t used = std::min(value.digits.size(), kUsedDigits);
    DD m = {0, 0};
    for (std::size_t i = 0; i < used; ++i) {
        m = Add(Multiply(m, {10, 0}), {static_cast<double>(value.digits[i] - '0'), 0});
    }
    return {value.exponent + static_cast<long long>(value.digits.size() - used), Log10(m)};
}

long long FloorDD(DD a) {
    double f = std::floor(a.hi);
    if (f == a.hi && a.lo < 0) {
        f -= 1;
    }
    return static_cast<long long>(f);
}

SweepRange::Logarithm ToRangeLogarithm(const DecimalLog& log) {
    return {log.whole, log.fraction.hi, log.fraction.lo};
}

DecimalLog FromRangeLogarithm(const SweepRange::Logarithm& log) {
    return {log.whole, {log.fraction_hi, log.fraction_lo}};
}

std::string LogarithmicPoint(const SweepRange& range, std::uint32_t index, char separator) {
    const DecimalLog from = FromRangeLogarithm(range.from_log);
    const DecimalLog to = FromRangeLogarithm(range.to_log);
    const long long steps = range.count - 1;
    // log10 = from + (to - from) * index / steps, with the whole parts
    // divided exactly so that the fraction stays small and precise.
    const long long whole_step = (to.whole - from.whole) * static_cast<long long>(index);
    const long long quotient = whole_step / steps;
    const long long remainder = whole_step % steps;
    const DD steps_dd = {static_cast<double>(steps), 0};
    DD fraction = Add(from.fraction, Divide({static_cast<double>(remainder), 0}, steps_dd));
    fraction =
        Add(fraction,
            Divide(Multiply(Subtract(to.fraction, from.fraction), {static_cast<double>(index), 0}),
                   steps_dd));
    const long long shift = FloorDD(fraction);
    fraction = Subtract(fraction, {static_cast<double>(shift), 0});
    DD mantissa = Exp(Multiply(fraction, kLn10));  // from 1 to 10
    // 17 digits: mantissa x 10^16 as a whole number, hi (an integer at this
    // size) plus the floor of lo.
    const DD scaled = Multiply(mantissa, {1e16, 0});
    const long long whole =
        static_cast<long long>(scaled.hi) + static_cast<long long>(std::floor(scaled.lo));
    const std::string digits = std::to_string(std::max(whole, 0LL));
    const long long exponent = from.whole + quotient + shift - 16;
    return FormatDecimal(false, digits, exponent, separator);
}

}  // namespace

bool IsRangeText(std::string_view text) {
    return text.find(':') != std::string_view::npos;
}

bool ParseSweepRange(std::string_view text, char separator, SweepRange& range,
                     std::string& problem) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    if (parts.size() != 3 && !(parts.size() == 4 && parts[3] == "log")) {
        problem = "a range is FROM:TO:N or FROM:TO:N:log";
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        try {
            ParseInputValue(parts[i], separator);
        } catch (const EConvertError& error) {
            problem = (i == 0 ? "FROM: " : "TO: ") + error.Message();
            return false;
        }
    }
    range.from = ReadDecimal(parts[0], separator);
    range.to = ReadDecimal(parts[1], separator);
    const std::string_view count = parts[2];
    if (count.empty() || count.size() > 10 || !std::all_of(count.begin(), count.end(), IsDigit)) {
        problem = "N must be a whole number of points from 1 to " + std::to_string(kMaxSweepPoints);
        return false;
    }
    const unsigned long long points = std::stoull(std::string(count));
    if (points < 1 || points > kMaxSweepPoints) {
        problem = "N must be a whole number of points from 1 to " + std::to_string(kMaxSweepPoints);
        return false;
    }
    range.count = static_cast<std::uint32_t>(points);
    range.logarithmic = parts.size() == 4;
    if (range.logarithmic &&
        (range.from.IsZero() || range.to.IsZero() || range.from.negative || range.to.negative)) {
        problem = "a logarithmic range needs FROM and TO above zero";
        return false;
    }
    if (range.logarithmic) {
        range.from_log = ToRangeLogarithm(LogOf(range.from));
        range.to_log = ToRangeLogarithm(LogOf(range.to));
    }
    if (!range.logarithmic) {
        const long long exponent = CommonExponent(range);
        for (const DecimalValue* bound : {&range.from, &range.to}) {
            if (!bound->IsZero() &&
                static_cast<long long>(bound->digits.size()) + bound->exponent - exponent >
                    kMaxAlignedDigits) {
                problem = "FROM and TO lie too far apart in magnitude for a linear range";
                return false;
            }
        }
    }
    return true;
}

std::string SweepPoint(const SweepRange& range, std::uint32_t index, char separator) {
    // The bounds themselves come out of their own digits, whatever the kind.
    if (index == 0 || range.count == 1) {
        return FormatDecimal(range.from.negative, range.from.digits, range.from.exponent,
                             separator);
    }
    if (index == range.count - 1) {
        return FormatDecimal(range.to.negative, range.to.digits, range.to.exponent, separator);
    }
    return range.logarithmic ? LogarithmicPoint(range, index, separator)
                             : LinearPoint(range, index, separator);
}

}  // namespace korvan::rectcalc

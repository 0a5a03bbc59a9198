// The software extended type against the x87 unit, bit for bit, faults
// included: for each operation, seeded random operands drawn to hit the hard
// places (ties at the last bit, results crossing into and out of the
// subnormal range, overflow of the extended and the double range, exact
// cancellation, huge exponent differences, zeros of both signs, subnormal,
// infinite and NaN operands).
//
// usage: extended_differential [COUNT_PER_OPERATION [SEED]]
// Only built where long double is the 80-bit format. Exit status 0 when every
// result agrees; otherwise the first disagreements are printed.
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "soft_extended.h"
#include "x87_reference.h"

namespace {

using korvan::soft::Value;

// splitmix64: small, seeded and the same on every machine.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }

  private:
    std::uint64_t state_;
};

using korvan::x87_reference::FromNative;
using korvan::x87_reference::NativeFaults;
using korvan::x87_reference::ToNative;

// Significand patterns in the manner of floating-point test generators:
// random bits, long runs of ones or zeros, single bits, and values at the
// edges of a rounding point.
std::uint64_t RandomSignificandBits(Random& random) {
    switch (random.Below(8)) {
        case 0:
        case 1:
            return random.Next();
        case 2: {  // a run of ones between two runs of zeros
            const int start = random.Below(64);
            const int length = random.Between(1, 64 - start);
            const std::uint64_t run = length == 64 ? ~0ull : ((1ull << length) - 1) << start;
            return run;
        }
        case 3: {  // a run of zeros in ones
            const int start = random.Below(64);
            const int length = random.Between(1, 64 - start);
            const std::uint64_t run = length == 64 ? ~0ull : ((1ull << length) - 1) << start;
            return ~run;
        }
        case 4:  // one or two bits
            return (1ull << random.Below(64)) | (random.Below(2) ? 1ull << random.Below(64) : 0);
        case 5:  // near the half-way point of a 53-bit or 64-bit rounding
            return (random.Next() & ~0x7FFull) | (0x400ull + random.Between(-2, 2));
        case 6:
            return ~0ull - static_cast<std::uint64_t>(random.Below(4));
        default:
            return static_cast<std::uint64_t>(random.Below(8));
    }
}

constexpr int kBias = 16383;

int RandomExponentField(Random& random) {
    switch (random.Below(10)) {
        case 0:
            return random.Between(0, 3);  // zero, subnormal and the smallest normals
        case 1:
            return random.Between(0x7FFB, 0x7FFF);  // near overflow, infinity, NaN
        case 2:
            return kBias + random.Between(-80, 80);  // around one
        case 3:  // the double's range edges: overflow and its subnormals
            return kBias +
                   (random.Below(2) ? random.Between(1020, 1026) : random.Between(-1080, -1018));
        case 4:
            return random.Between(1, 100);
        case 5:
            return random.Between(0x7FFF - 100, 0x7FFE);
        default:
            return random.Between(0, 0x7FFF);
    }
}

// A valid encoding: the integer bit follows the exponent field.
Value Encode(bool negative, int field, std::uint64_t bits) {
    std::uint64_t significand;
    if (field == 0) {
        significand = bits & ~korvan::soft::kIntegerBit;
    } else if (field == 0x7FFF) {
        // Infinity half of the time, else a quiet or a signalling NaN.
        significand = korvan::soft::kIntegerBit | ((bits & 1) ? 0 : (bits >> 1));
        if (significand == korvan::soft::kIntegerBit && (bits & 2)) {
            significand |= 1;
        }
    } else {
        significand = bits | korvan::soft::kIntegerBit;
    }
    return {static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), significand};
}

Value RandomValue(Random& random) {
    return Encode(random.Below(2) != 0, RandomExponentField(random), RandomSignificandBits(random));
}

// A second operand related to the first: equal, one ulp away, a nearby or a
// far exponent, or an exact tie partner for addition.
Value RelatedValue(Random& random, Value a) {
    const int a_field = a.sign_exponent & 0x7FFF;
    const bool negative = random.Below(2) != 0;
    switch (random.Below(7)) {
        case 6:  // half an ulp of the first operand, or just around it: ties of a sum
            return Encode(negative, a_field - 64 < 0 ? 0 : a_field - 64,
                          korvan::soft::kIntegerBit + static_cast<std::uint64_t>(random.Below(2)));
        case 0:  // same magnitude: exact cancellation or doubling
            return {static_cast<std::uint16_t>((negative ? 0x8000 : 0) | a_field), a.significand};
        case 1: {  // one ulp or so away
            Value b = a;
            b.significand += static_cast<std::uint64_t>(random.Between(-2, 2));
            b.sign_exponent = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | a_field);
            return Encode(negative, a_field, b.significand);
        }
        case 2: {  // a nearby exponent
            const int field = a_field + random.Between(-3, 3);
            return Encode(negative, field < 0 ? 0 : (field > 0x7FFE ? 0x7FFE : field),
                          RandomSignificandBits(random));
        }
        case 3: {  // just below and beyond the significand's reach
            const int field = a_field - random.Between(60, 70);
            return Encode(negative, field < 0 ? 0 : field, RandomSignificandBits(random));
        }
        case 4: {  // far apart
            const int field = a_field + random.Between(-20000, 20000);
            return Encode(negative, field < 0 ? 0 : (field > 0x7FFE ? 0x7FFE : field),
                          RandomSignificandBits(random));
        }
        default:  // the reciprocal region, for products near one and quotients
            return Encode(negative,
                          2 * kBias - a_field + random.Between(-2, 2) < 0
                              ? 0
                              : (2 * kBias - a_field + random.Between(-2, 2)) & 0x7FFF,
                          RandomSignificandBits(random));
    }
}

Value SecondOperand(Random& random, Value a) {
    return random.Below(2) ? RandomValue(random) : RelatedValue(random, a);
}

struct Failures {
    long count = 0;
    void Report(const char* operation, Value a, Value b, const char* what, std::uint64_t soft_bits,
                std::uint64_t native_bits, unsigned soft_faults, unsigned native_faults) {
        if (++count <= 20) {
            std::printf("%s(%04X:%016" PRIX64 ", %04X:%016" PRIX64 ") %s: software %016" PRIX64
                        " faults %u, x87 %016" PRIX64 " faults %u\n",
                        operation, a.sign_exponent, a.significand, b.sign_exponent, b.significand,
                        what, soft_bits, soft_faults, native_bits, native_faults);
        }
    }
};

using SoftBinary = korvan::soft::Result (*)(Value, Value);

// How often each kind of result came up, to show that the hard places were
// reached.
struct Tally {
    long subnormal = 0;
    long zero = 0;
    long overflow = 0;
    long invalid = 0;
    long divide_by_zero = 0;
    long nan_operand = 0;

    void Count(Value a, Value b, const korvan::soft::Result& result) {
        const int field = result.value.sign_exponent & 0x7FFF;
        subnormal += field == 0 && result.value.significand != 0;
        zero += field == 0 && result.value.significand == 0;
        overflow += (result.faults & korvan::soft::kOverflow) != 0;
        invalid += (result.faults & korvan::soft::kInvalid) != 0;
        divide_by_zero += (result.faults & korvan::soft::kDivideByZero) != 0;
        nan_operand += korvan::soft::IsNaN(a) || korvan::soft::IsNaN(b);
    }
    void Print(const char* name) const {
        std::printf(
            "%-9s results: %ld subnormal, %ld zero, %ld overflow, %ld invalid, %ld divide "
            "by zero; %ld with a NaN operand\n",
            name, subnormal, zero, overflow, invalid, divide_by_zero, nan_operand);
    }
};

template <typename NativeOperation>
void CheckBinary(const char* name, SoftBinary soft_operation, NativeOperation native_operation,
                 long count, Random& random, Failures& failures) {
    Tally tally;
    for (long i = 0; i < count; ++i) {
        const Value a = RandomValue(random);
        const Value b = SecondOperand(random, a);
        const korvan::soft::Result soft = soft_operation(a, b);
        tally.Count(a, b, soft);
        volatile long double x = ToNative(a);
        volatile long double y = ToNative(b);
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile long double r = native_operation(x, y);
        const unsigned native_faults = NativeFaults();
        const Value native = FromNative(r);
        if (!(soft.value == native) || soft.faults != native_faults) {
            failures.Report(name, a, b, "result", soft.value.significand, native.significand,
                            soft.faults, native_faults);
            if (failures.count <= 20 && !(soft.value == native)) {
                std::printf("    exponents: software %04X, x87 %04X\n", soft.value.sign_exponent,
                            native.sign_exponent);
            }
        }
    }
    tally.Print(name);
}

void CheckUnary(long count, Random& random, Failures& failures) {
    for (long i = 0; i < count; ++i) {
        const Value a = RandomValue(random);
        volatile long double x = ToNative(a);

        // Rounding to double precision.
        const korvan::soft::DoubleResult soft_double = korvan::soft::ToDouble(a);
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double d = static_cast<double>(x);
        unsigned native_faults = NativeFaults();
        std::uint64_t soft_bits;
        std::uint64_t native_bits;
        const double native_double = d;
        std::memcpy(&soft_bits, &soft_double.value, 8);
        std::memcpy(&native_bits, &native_double, 8);
        if (soft_bits != native_bits || soft_double.faults != native_faults) {
            failures.Report("ToDouble", a, a, "double", soft_bits, native_bits, soft_double.faults,
                            native_faults);
        }

        // Rounding to an integer.
        const korvan::soft::Result soft_integer = korvan::soft::RoundToInteger(a);
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile long double n = std::rint(static_cast<long double>(x));
        native_faults = NativeFaults();
        if (!(soft_integer.value == FromNative(n)) || soft_integer.faults != native_faults) {
            failures.Report("RoundToInteger", a, a, "integer", soft_integer.value.significand,
                            FromNative(n).significand, soft_integer.faults, native_faults);
        }

        // Widening a double: random bit patterns cover every class.
        const std::uint64_t pattern = random.Below(2) ? random.Next() : native_bits;
        double widened_source;
        std::memcpy(&widened_source, &pattern, 8);
        const korvan::soft::Result soft_widened = korvan::soft::FromDouble(widened_source);
        volatile double source = widened_source;
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile long double widened = source;
        native_faults = NativeFaults();
        if (!(soft_widened.value == FromNative(widened)) || soft_widened.faults != native_faults) {
            failures.Report("FromDouble", a, a, "widened", soft_widened.value.significand,
                            FromNative(widened).significand, soft_widened.faults, native_faults);
        }

        // Comparisons, negation and absolute value.
        const Value b = SecondOperand(random, a);
        volatile long double y = ToNative(b);
        const bool soft_less = korvan::soft::Less(a, b);
        const bool soft_less_equal = korvan::soft::LessOrEqual(a, b);
        const bool soft_equal = korvan::soft::Equal(a, b);
        const bool native_less = x < y;
        const bool native_less_equal = x <= y;
        const bool native_equal = x == y;
        if (soft_less != native_less || soft_less_equal != native_less_equal ||
            soft_equal != native_equal) {
            failures.Report(
                "Compare", a, b, "<,<=,==",
                (soft_less ? 4u : 0u) | (soft_less_equal ? 2u : 0u) | (soft_equal ? 1u : 0u),
                (native_less ? 4u : 0u) | (native_less_equal ? 2u : 0u) | (native_equal ? 1u : 0u),
                0, 0);
        }
        if (!(korvan::soft::Negate(a) == FromNative(-x)) ||
            !(korvan::soft::Abs(a) == FromNative(std::fabs(static_cast<long double>(x))))) {
            failures.Report("Negate/Abs", a, a, "sign", 0, 0, 0, 0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 20261214;
    Random random(seed);
    Failures failures;

    CheckBinary(
        "Add", korvan::soft::Add, [](long double x, long double y) { return x + y; }, count, random,
        failures);
    CheckBinary(
        "Subtract", korvan::soft::Subtract, [](long double x, long double y) { return x - y; },
        count, random, failures);
    CheckBinary(
        "Multiply", korvan::soft::Multiply, [](long double x, long double y) { return x * y; },
        count, random, failures);
    CheckBinary(
        "Divide", korvan::soft::Divide, [](long double x, long double y) { return x / y; }, count,
        random, failures);
    CheckUnary(count, random, failures);

    std::printf("%ld operand sets per operation, seed %" PRIu64 ": %ld disagreements\n", count,
                seed, failures.count);
    return failures.count == 0 ? 0 : 1;
}

// Fuzz target: the software extended type against the x87 unit, bit for bit,
// faults included.
//
// Input: byte 0 picks the operation; bytes 1-10 and 11-20 are the operands a
// and b, each as the value lies in memory (significand, then sign and
// exponent), with missing bytes zero. The integer bit is set to match the
// exponent, so every operand is a valid encoding: zeros, subnormals, normals,
// infinities and NaNs, quiet or signalling. For the widening of a double the
// first eight bytes of a are the double.
// Only built where long double is the x87 format.
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "../x87_reference.h"
#include "fuzz_check.h"
#include "soft_extended.h"

namespace {

using korvan::soft::Value;

constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

Value ValidValue(const unsigned char* bytes) {
    Value v;
    std::memcpy(&v.significand, bytes, 8);
    std::memcpy(&v.sign_exponent, bytes + 8, 2);
    const bool exponent_zero = (v.sign_exponent & korvan::soft::kExponentMask) == 0;
    v.significand = exponent_zero ? v.significand & ~kIntegerBit : v.significand | kIntegerBit;
    return v;
}

using korvan::x87_reference::FromNative;
using korvan::x87_reference::NativeFaults;
using korvan::x87_reference::ToNative;

std::string Describe(const char* operation, Value a, Value b) {
    char text[96];
    std::snprintf(text, sizeof text, "%s(%04X:%016" PRIX64 ", %04X:%016" PRIX64 ")", operation,
                  a.sign_exponent, a.significand, b.sign_exponent, b.significand);
    return text;
}

void CheckSame(const char* operation, Value a, Value b, const korvan::soft::Result& soft,
               long double native, unsigned native_faults) {
    KORVAN_FUZZ_CHECK(soft.value == FromNative(native), "the software result differs",
                      Describe(operation, a, b));
    KORVAN_FUZZ_CHECK(soft.faults == native_faults, "the software faults differ",
                      Describe(operation, a, b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned char raw[21] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    const Value a = ValidValue(raw + 1);
    const Value b = ValidValue(raw + 11);
    volatile long double x = ToNative(a);
    volatile long double y = ToNative(b);
    volatile long double result = 0;

    std::feclearexcept(FE_ALL_EXCEPT);
    switch (raw[0] % 8) {
        case 0:
            result = x + y;
            CheckSame("Add", a, b, korvan::soft::Add(a, b), result, NativeFaults());
            break;
        case 1:
            result = x - y;
            CheckSame("Subtract", a, b, korvan::soft::Subtract(a, b), result, NativeFaults());
            break;
        case 2:
            result = x * y;
            CheckSame("Multiply", a, b, korvan::soft::Multiply(a, b), result, NativeFaults());
            break;
        case 3:
            result = x / y;
            CheckSame("Divide", a, b, korvan::soft::Divide(a, b), result, NativeFaults());
            break;
        case 4: {
            volatile double narrowed = static_cast<double>(x);
            const unsigned faults = NativeFaults();
            const korvan::soft::DoubleResult soft = korvan::soft::ToDouble(a);
            const double native = narrowed;
            KORVAN_FUZZ_CHECK(std::memcmp(&soft.value, &native, sizeof native) == 0,
                              "the software double differs", Describe("ToDouble", a, a));
            KORVAN_FUZZ_CHECK(soft.faults == faults, "the software faults differ",
                              Describe("ToDouble", a, a));
            break;
        }
        case 5:
            result = std::rint(static_cast<long double>(x));
            CheckSame("RoundToInteger", a, a, korvan::soft::RoundToInteger(a), result,
                      NativeFaults());
            break;
        case 6: {
            double source_value;
            std::memcpy(&source_value, raw + 1, 8);
            volatile double source = source_value;
            std::feclearexcept(FE_ALL_EXCEPT);
            result = source;
            CheckSame("FromDouble", a, a, korvan::soft::FromDouble(source_value), result,
                      NativeFaults());
            break;
        }
        default: {
            const bool less = x < y;
            const bool less_equal = x <= y;
            const bool equal = x == y;
            KORVAN_FUZZ_CHECK(korvan::soft::Less(a, b) == less &&
                                  korvan::soft::LessOrEqual(a, b) == less_equal &&
                                  korvan::soft::Equal(a, b) == equal,
                              "a software comparison differs", Describe("Compare", a, b));
            KORVAN_FUZZ_CHECK(
                korvan::soft::Negate(a) == FromNative(-x) &&
                    korvan::soft::Abs(a) == FromNative(std::fabs(static_cast<long double>(x))),
                "the software sign operations differ", Describe("Sign", a, a));
            break;
        }
    }
    return 0;
}

// The software extended type on cases where rounding, underflow, overflow and
// the fault rules are decided; the expected encodings were read off an x87
// unit. Runs on every machine, whichever backend the build uses. Where long
// double is the x87 format, the powers of ten are also checked against the
// compiler's own literals.
#include "soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "extended.h"
#include "powers_of_ten.h"

namespace korvan {
namespace {

using soft::kDivideByZero;
using soft::kInvalid;
using soft::kNoFault;
using soft::kOverflow;

// Encodings are compared as text so that a failed check prints both sides in hexadecimal. It also
// makes the comparison bitwise: NaNs with equal payloads match, and -0 differs from +0, neither of
// which a numeric comparison would give.
std::string Show(soft::Value v) {
    // Four digits, a colon, sixteen digits and the terminator take 22 characters, so 32 leaves
    // room.
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", v.sign_exponent,
                  static_cast<unsigned long long>(v.significand));
    return text;
}

// One row for a two-operand operation. The function pointer lets addition, subtraction,
// multiplication and division share one table and one loop.
struct BinaryCase {
    const char* what;
    soft::Result (*operation)(soft::Value, soft::Value);
    soft::Value a;
    soft::Value b;
    // Compared bit for bit, including the sign of a zero and the payload of a NaN.
    soft::Value expected;
    // The exact set of faults: a fault beyond these fails the row just as a missing one does.
    unsigned faults;
};

// Each value is {sign and exponent, significand}. The exponent is biased by 0x3FFF and the
// significand has an explicit integer bit at bit 63, so 1.0 is {0x3FFF, 0x8000000000000000} and
// one unit in its last place is 2^-63. In the first row 0x3FBF is 64 below the bias, which makes b
// 2^-64, exactly half that unit: the tie goes to the even significand. Exponent field 0 holds
// zeros and subnormals, in units of 2^-16445. Results that are merely rounded or subnormal, such
// as 1 / 3, expect kNoFault.
const BinaryCase kBinaryCases[] = {
    {"1 + 2^-64: a tie, kept even",
     soft::Add,
     {0x3FFF, 0x8000000000000000},
     {0x3FBF, 0x8000000000000000},
     {0x3FFF, 0x8000000000000000},
     kNoFault},
    {"a tie with an odd significand rounds up",
     soft::Add,
     {0x3FFF, 0x8000000000000001},
     {0x3FBF, 0x8000000000000000},
     {0x3FFF, 0x8000000000000002},
     kNoFault},
    {"just above the tie rounds up",
     soft::Add,
     {0x3FFF, 0x8000000000000000},
     {0x3FBF, 0x8000000000000001},
     {0x3FFF, 0x8000000000000001},
     kNoFault},
    {"carry out of the significand",
     soft::Add,
     {0x3FFF, 0xFFFFFFFFFFFFFFFF},
     {0x3FC0, 0x8000000000000000},
     {0x4000, 0x8000000000000000},
     kNoFault},
    {"1 - 2^-65: a tie below one",
     soft::Subtract,
     {0x3FFF, 0x8000000000000000},
     {0x3FBE, 0x8000000000000000},
     {0x3FFF, 0x8000000000000000},
     kNoFault},
    {"1 - a far smaller value",
     soft::Subtract,
     {0x3FFF, 0x8000000000000000},
     {0x3F7F, 0xC000000000000000},
     {0x3FFF, 0x8000000000000000},
     kNoFault},
    {"exact cancellation gives +0",
     soft::Subtract,
     {0x4005, 0xA5A5A5A5A5A5A5A5},
     {0x4005, 0xA5A5A5A5A5A5A5A5},
     {0x0000, 0x0000000000000000},
     kNoFault},
    {"-0 + -0 = -0",
     soft::Add,
     {0x8000, 0x0000000000000000},
     {0x8000, 0x0000000000000000},
     {0x8000, 0x0000000000000000},
     kNoFault},
    {"down into the subnormals",
     soft::Subtract,
     {0x0001, 0x8000000000000000},
     {0x0000, 0x0000000000000001},
     {0x0000, 0x7FFFFFFFFFFFFFFF},
     kNoFault},
    {"subnormals add up to a normal",
     soft::Add,
     {0x0000, 0x4000000000000000},
     {0x0000, 0x4000000000000000},
     {0x0001, 0x8000000000000000},
     kNoFault},
    {"half an ulp above the largest: overflow",
     soft::Add,
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     {0x7FBE, 0x8000000000000000},
     {0x7FFF, 0x8000000000000000},
     kOverflow},
    {"just below the overflow tie: the largest",
     soft::Add,
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     {0x7FBD, 0xFFFFFFFFFFFFFFFF},
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     kNoFault},
    {"inf - inf is invalid",
     soft::Subtract,
     {0x7FFF, 0x8000000000000000},
     {0x7FFF, 0x8000000000000000},
     {0xFFFF, 0xC000000000000000},
     kInvalid},
    {"a quiet NaN passes through",
     soft::Add,
     {0x7FFF, 0xC000000000000001},
     {0x3FFF, 0x8000000000000000},
     {0x7FFF, 0xC000000000000001},
     kNoFault},
    {"a signalling NaN is quieted and invalid",
     soft::Add,
     {0x7FFF, 0x8000000000000001},
     {0x3FFF, 0x8000000000000000},
     {0x7FFF, 0xC000000000000001},
     kInvalid},
    {"largest times 2: overflow",
     soft::Multiply,
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     {0x4000, 0x8000000000000000},
     {0x7FFF, 0x8000000000000000},
     kOverflow},
    {"smallest normal / 2: subnormal",
     soft::Multiply,
     {0x0001, 0x8000000000000000},
     {0x3FFE, 0x8000000000000000},
     {0x0000, 0x4000000000000000},
     kNoFault},
    {"2^-16382 * 2^-64: tie to zero",
     soft::Multiply,
     {0x0001, 0x8000000000000000},
     {0x3FBF, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     kNoFault},
    {"just above: the smallest subnormal",
     soft::Multiply,
     {0x0001, 0x8000000000000000},
     {0x3FBF, 0x8000000000000001},
     {0x0000, 0x0000000000000001},
     kNoFault},
    {"3/4 of the smallest subnormal rounds up to it",
     soft::Multiply,
     {0x0001, 0xC000000000000000},
     {0x3FBF, 0x8000000000000000},
     {0x0000, 0x0000000000000001},
     kNoFault},
    {"3 subnormal units / 2: tie to 2",
     soft::Multiply,
     {0x0000, 0x0000000000000003},
     {0x3FFE, 0x8000000000000000},
     {0x0000, 0x0000000000000002},
     kNoFault},
    {"(2 - 2^-63)^2",
     soft::Multiply,
     {0x3FFF, 0xFFFFFFFFFFFFFFFF},
     {0x3FFF, 0xFFFFFFFFFFFFFFFF},
     {0x4000, 0xFFFFFFFFFFFFFFFE},
     kNoFault},
    {"(1 + 2^-63)^2: below the tie",
     soft::Multiply,
     {0x3FFF, 0x8000000000000001},
     {0x3FFF, 0x8000000000000001},
     {0x3FFF, 0x8000000000000002},
     kNoFault},
    {"0 * inf is invalid",
     soft::Multiply,
     {0x0000, 0x0000000000000000},
     {0x7FFF, 0x8000000000000000},
     {0xFFFF, 0xC000000000000000},
     kInvalid},
    {"-0 * 2 = -0",
     soft::Multiply,
     {0x8000, 0x0000000000000000},
     {0x4000, 0x8000000000000000},
     {0x8000, 0x0000000000000000},
     kNoFault},
    {"1 / 3",
     soft::Divide,
     {0x3FFF, 0x8000000000000000},
     {0x4000, 0xC000000000000000},
     {0x3FFD, 0xAAAAAAAAAAAAAAAB},
     kNoFault},
    {"2 / 3",
     soft::Divide,
     {0x4000, 0x8000000000000000},
     {0x4000, 0xC000000000000000},
     {0x3FFE, 0xAAAAAAAAAAAAAAAB},
     kNoFault},
    {"1 / 10",
     soft::Divide,
     {0x3FFF, 0x8000000000000000},
     {0x4002, 0xA000000000000000},
     {0x3FFB, 0xCCCCCCCCCCCCCCCD},
     kNoFault},
    {"1 / 0",
     soft::Divide,
     {0x3FFF, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x7FFF, 0x8000000000000000},
     kDivideByZero},
    {"-1 / 0",
     soft::Divide,
     {0xBFFF, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0xFFFF, 0x8000000000000000},
     kDivideByZero},
    {"0 / 0",
     soft::Divide,
     {0x0000, 0x0000000000000000},
     {0x0000, 0x0000000000000000},
     {0xFFFF, 0xC000000000000000},
     kInvalid},
    {"inf / inf",
     soft::Divide,
     {0x7FFF, 0x8000000000000000},
     {0x7FFF, 0x8000000000000000},
     {0xFFFF, 0xC000000000000000},
     kInvalid},
    {"inf / 0: no fault",
     soft::Divide,
     {0x7FFF, 0x8000000000000000},
     {0x0000, 0x0000000000000000},
     {0x7FFF, 0x8000000000000000},
     kNoFault},
    {"largest / 0.5: overflow",
     soft::Divide,
     {0x7FFE, 0xFFFFFFFFFFFFFFFF},
     {0x3FFE, 0x8000000000000000},
     {0x7FFF, 0x8000000000000000},
     kOverflow},
    {"smallest normal / nearly 2^50",
     soft::Divide,
     {0x0001, 0x8000000000000000},
     {0x4030, 0xFFFFFFFFFFFFFFFF},
     {0x0000, 0x0000000000002000},
     kNoFault},
    {"1 / the smallest subnormal: overflow",
     soft::Divide,
     {0x3FFF, 0x8000000000000000},
     {0x0000, 0x0000000000000001},
     {0x7FFF, 0x8000000000000000},
     kOverflow},
    {"the smallest subnormal / 10",
     soft::Divide,
     {0x0000, 0x0000000000000001},
     {0x4002, 0xA000000000000000},
     {0x0000, 0x0000000000000000},
     kNoFault},
};

// Calls each row's operation through its pointer and checks value and faults separately, so one
// can fail without hiding the other.
TEST(SoftExtended, BinaryOperationsMatchTheX87Unit) {
    for (const BinaryCase& c : kBinaryCases) {
        const soft::Result result = c.operation(c.a, c.b);
        // EXPECT rather than ASSERT, so the loop goes on after a failed row; the row's description
        // tells which one it was.
        EXPECT_EQ(Show(result.value), Show(c.expected)) << c.what;
        EXPECT_EQ(result.faults, c.faults) << c.what;
    }
}

// One row for narrowing to double, which has its own result type and so cannot share the tables of
// operations that return an extended value.
struct ToDoubleCase {
    const char* what;
    soft::Value value;
    // Kept as raw bits, since a double compared with == would reject a correct NaN and accept a
    // zero of the wrong sign.
    std::uint64_t expected_bits;
    unsigned faults;
};

// A double keeps 53 of the 64 significand bits, so the low 11 are rounded away and 0x400 is the
// half-way point. The largest double ends in 0xF800 here; adding 0x400 gives a tie with an odd
// last bit, which rounds up, carries to 2^1024 and overflows, while 0xFBFF lies just below and
// stays finite. Below 2^-1022 fewer bits survive, because the unit is fixed at 2^-1074: 0x3BCC is
// 2^-1075, half of that unit, and ties to zero. Rounding must therefore happen once, at the final
// position; rounding to 53 bits first could create a false tie.
const ToDoubleCase kToDoubleCases[] = {
    {"just below the double overflow tie",
     {0x43FE, 0xFFFFFFFFFFFFFBFF},
     0x7FEFFFFFFFFFFFFF,
     kNoFault},
    {"the tie above the largest double: overflow",
     {0x43FE, 0xFFFFFFFFFFFFFC00},
     0x7FF0000000000000,
     kOverflow},
    {"1 + 2^-53: a tie, kept even", {0x3FFF, 0x8000000000000400}, 0x3FF0000000000000, kNoFault},
    {"1 + 3 * 2^-53: a tie, rounded up",
     {0x3FFF, 0x8000000000000C00},
     0x3FF0000000000002,
     kNoFault},
    {"just above the tie", {0x3FFF, 0x8000000000000401}, 0x3FF0000000000001, kNoFault},
    {"2^-1075: a tie to zero", {0x3BCC, 0x8000000000000000}, 0x0000000000000000, kNoFault},
    {"just above: the smallest subnormal double",
     {0x3BCC, 0x8000000000000001},
     0x0000000000000001,
     kNoFault},
    {"1.5 * 2^-1074: a tie to 2^-1073", {0x3BCD, 0xC000000000000000}, 0x0000000000000002, kNoFault},
    {"rounds up to the smallest normal double",
     {0x3C00, 0xFFFFFFFFFFFFFFFF},
     0x0010000000000000,
     kNoFault},
    {"the smallest normal extended: zero",
     {0x0001, 0x8000000000000000},
     0x0000000000000000,
     kNoFault},
    {"-2^-1023: a negative subnormal double",
     {0xBC00, 0x8000000000000000},
     0x8008000000000000,
     kNoFault},
    {"a quiet NaN", {0x7FFF, 0xC000000000000000}, 0x7FF8000000000000, kNoFault},
};

TEST(SoftExtended, RoundingToDoubleMatchesTheX87Unit) {
    for (const ToDoubleCase& c : kToDoubleCases) {
        const soft::DoubleResult result = soft::ToDouble(c.value);
        // The bit pattern settles the sign of zero and the NaN encoding as well as the number.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(result.value), c.expected_bits) << c.what;
        EXPECT_EQ(result.faults, c.faults) << c.what;
    }
}

// One row for rounding to an integer that stays in the extended format.
struct RoundCase {
    const char* what;
    soft::Value value;
    soft::Value expected;
    unsigned faults;
};

// Ties go to the even integer, so 1.5 and 2.5 both give 2. A result of zero keeps the operand's
// sign: -0.5 gives -0. With exponent 0x403D the last bit is worth 0.5, so 2^63 - 0.5 is a tie
// between an odd integer and 2^63, and the carry moves the exponent to 0x403E. From 0x403E upwards
// the last bit is worth at least 1, so finite values are integers already and must come back
// unchanged.
const RoundCase kRoundCases[] = {
    {"0.5 -> 0", {0x3FFE, 0x8000000000000000}, {0x0000, 0x0000000000000000}, kNoFault},
    {"1.5 -> 2", {0x3FFF, 0xC000000000000000}, {0x4000, 0x8000000000000000}, kNoFault},
    {"2.5 -> 2", {0x4000, 0xA000000000000000}, {0x4000, 0x8000000000000000}, kNoFault},
    {"-0.5 -> -0", {0xBFFE, 0x8000000000000000}, {0x8000, 0x0000000000000000}, kNoFault},
    {"just above 0.5 -> 1", {0x3FFE, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}, kNoFault},
    {"2^63 - 0.5 -> 2^63", {0x403D, 0xFFFFFFFFFFFFFFFF}, {0x403E, 0x8000000000000000}, kNoFault},
    {"already an integer", {0x403E, 0xFFFFFFFFFFFFFFFF}, {0x403E, 0xFFFFFFFFFFFFFFFF}, kNoFault},
    {"a subnormal -> 0", {0x0000, 0x0000000000000001}, {0x0000, 0x0000000000000000}, kNoFault},
    {"-0.49... -> -0", {0xBFFD, 0xFFFFFFFFFFFFFFFF}, {0x8000, 0x0000000000000000}, kNoFault},
    {"2^53 - 1 is already an integer",
     {0x4033, 0xFFFFFFFFFFFFF800},
     {0x4033, 0xFFFFFFFFFFFFF800},
     kNoFault},
};

// Dropping a fraction is not reported: every row expects kNoFault, whether or not the value
// changes.
TEST(SoftExtended, RoundingToAnIntegerTiesToEven) {
    for (const RoundCase& c : kRoundCases) {
        const soft::Result result = soft::RoundToInteger(c.value);
        EXPECT_EQ(Show(result.value), Show(c.expected)) << c.what;
        EXPECT_EQ(result.faults, c.faults) << c.what;
    }
}

// Every double fits the wider format, so no case here involves rounding.
TEST(SoftExtended, WideningADoubleIsExact) {
    // The 53 bits of a normal double move up by 11 places, which leaves the low 11 bits zero, as
    // in 0.7. Subnormal doubles become normal numbers and need their leading bit shifted up to bit
    // 63: denorm_min is 2^-1074, so its exponent is 0x3FFF - 1074 = 0x3BCD. min() / 3 is itself a
    // subnormal double with only 51 significant bits, hence 13 zero bits at the end.
    const struct {
        double value;
        soft::Value expected;
    } cases[] = {
        {1.0, {0x3FFF, 0x8000000000000000}},
        {-0.0, {0x8000, 0x0000000000000000}},
        {0.7, {0x3FFE, 0xB333333333333000}},
        {std::numeric_limits<double>::max(), {0x43FE, 0xFFFFFFFFFFFFF800}},
        {std::numeric_limits<double>::denorm_min(), {0x3BCD, 0x8000000000000000}},
        {std::numeric_limits<double>::min() / 3, {0x3BFF, 0xAAAAAAAAAAAAA000}},
        {-std::numeric_limits<double>::infinity(), {0xFFFF, 0x8000000000000000}},
    };
    for (const auto& c : cases) {
        // Compared through Show so that -0.0 has to keep its sign.
        EXPECT_EQ(Show(soft::FromDouble(c.value).value), Show(c.expected)) << c.value;
    }
}

// Covers the places where order by number and order by encoding part ways: the two zeros, negative
// values and NaN.
TEST(SoftExtended, ComparisonsFollowTheNumbers) {
    const soft::Value nan = soft::kDefaultNaN;
    const soft::Value plus_zero = {0x0000, 0};
    const soft::Value minus_zero = {0x8000, 0};
    const soft::Value one = {0x3FFF, 0x8000000000000000};
    const soft::Value minus_two = {0xC000, 0x8000000000000000};
    // The smallest positive value, 2^-16445, whose exponent field is the same as that of zero.
    const soft::Value subnormal = {0x0000, 1};
    // The two zeros have different encodings but are one number, so equality cannot be a plain
    // comparison of bits.
    EXPECT_TRUE(soft::Equal(plus_zero, minus_zero));
    EXPECT_FALSE(soft::Less(minus_zero, plus_zero));
    EXPECT_TRUE(soft::LessOrEqual(minus_zero, plus_zero));
    EXPECT_TRUE(soft::Less(minus_two, one));
    EXPECT_TRUE(soft::Less(plus_zero, subnormal));
    // Among negative values the larger magnitude is the smaller number: -1 lies below -2^-16445.
    EXPECT_TRUE(soft::Less(soft::Negate(one), soft::Negate(subnormal)));
    EXPECT_FALSE(soft::Less(one, one));
    // A NaN is unordered, even against itself, so all three comparisons return false when one
    // operand is a NaN.
    EXPECT_FALSE(soft::Equal(nan, nan));
    EXPECT_FALSE(soft::Less(nan, one));
    // This rules out writing LessOrEqual(a, b) as !Less(b, a): Less(nan, one) is false, so its
    // negation would wrongly give true.
    EXPECT_FALSE(soft::LessOrEqual(one, nan));
}

// The generated powers against the compiler's correctly rounded literals.
TEST(PowersOfTen, MatchTheCompilersLongDoubleLiterals) {
#if LDBL_MANT_DIG != 64
    // The choice is made by the preprocessor because a literal such as 1e4608L is out of range
    // where long double is only as wide as a double.
    GTEST_SKIP() << "long double is not the 80-bit format here";
#else
    {
        // Splits the literal into its two fields and compares them as integers, so a difference in
        // the last bit shows. The power serves only to label a failure.
        const auto check = [](const PowerOfTenEncoding& encoding, long double literal, int power) {
            // A long double occupies more bytes than the ten that carry the value, so the buffer
            // takes its full size and the padding is left out of the comparison.
            unsigned char bytes[sizeof(long double)] = {};
            std::memcpy(bytes, &literal, sizeof literal);
            std::uint64_t significand;
            std::uint16_t sign_and_exponent;
            // x87 values lie in memory little-endian: eight bytes of significand, then two of sign
            // and exponent.
            std::memcpy(&significand, bytes, 8);
            std::memcpy(&sign_and_exponent, bytes + 8, 2);
            EXPECT_EQ(significand, encoding.significand) << "1e" << power;
            EXPECT_EQ(sign_and_exponent, encoding.sign_and_exponent) << "1e" << power;
        };
        // The three tables split a decimal exponent into n % 32, a multiple of 32 below 512 and a
        // multiple of 512: 1000 = 512 + 15 * 32 + 8. Powers up to 1e27 fit 64 bits exactly; from
        // 1e28 on the entries are rounded, and there the match tests the generator's rounding.
        const long double units[] = {
            1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
            1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
            1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
        };
        const long double by_32[] = {
            1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
            1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
        };
        const long double by_512[] = {
            1e0L, 1e512L, 1e1024L, 1e1536L, 1e2048L, 1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L,
        };
        // Each loop bound must equal the length of both arrays it indexes; here the last entry is
        // 1e31.
        for (int i = 0; i < 32; ++i) {
            check(kPowersOfTenUnits[i], units[i], i);
        }
        // The last entry is 1e480, one step short of the next table's 1e512.
        for (int i = 0; i < 16; ++i) {
            check(kPowersOfTenBy32[i], by_32[i], 32 * i);
        }
        // The last entry is 1e4608; the next step, 1e5120, would exceed the format's range of
        // about 1.2e4932.
        for (int i = 0; i < 10; ++i) {
            check(kPowersOfTenBy512[i], by_512[i], 512 * i);
        }
    }
#endif
}

// The same encodings through Extended, whichever backend this build uses.
TEST(ExtendedEncoding, RoundTripsThroughTheInterface) {
    // A negative normal number: 0xC00A is the sign bit plus exponent 0x400A, and the significand
    // has its integer bit set. Its bytes all differ, so swapped or truncated halves would show.
    const Extended value = Extended::FromEncoding(0xC00A, 0xDEADBEEF01234567);
    EXPECT_EQ(value.SignAndExponent(), 0xC00A);
    EXPECT_EQ(value.Significand(), 0xDEADBEEF01234567u);
    EXPECT_TRUE(value.IsNegative());
    // Both operands are exact as doubles, so the quotient is rounded once, to 64 bits. A division
    // carried out in double would end in 0xA800 instead of 0xAAAB.
    const Extended third = Extended::Divide(1.0, 3.0);
    EXPECT_EQ(third.SignAndExponent(), 0x3FFD);
    EXPECT_EQ(third.Significand(), 0xAAAAAAAAAAAAAAABu);
    // The argument is the double nearest 0.7, and the zero low bits show that it is widened as it
    // stands; 0.7 rounded directly to 64 bits would end in 0x3333.
    EXPECT_EQ(Extended(0.7).Significand(), 0xB333333333333000u);
}

}  // namespace
}  // namespace korvan

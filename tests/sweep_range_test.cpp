// The parts of rectcalc's ranges: exact decimal texts, whole-number
// arithmetic, double-double exp/log, the range syntax that sweep and design
// share, sweep's decimal points and design's double points; and the two
// small text helpers of rectcalc's output, CSV column names and terminal
// widths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "big_number.h"
#include "csv_writer.h"
#include "decimal_text.h"
#include "double_double.h"
#include "range_syntax.h"
#include "sweep_range.h"
#include "table_writer.h"

namespace korvan::rectcalc {
namespace {

const std::string kZeros6000(6000, '0');

// ---- Decimal texts ---------------------------------------------------------

struct ReadCase {
    std::string text;
    char separator;
    bool negative;
    // Significant digits without leading or trailing zeros, empty for zero. The value is digits *
    // 10^exponent, so 1.50 is "15" with exponent -1 and 2500 is "25" with 2.
    std::string digits;
    long long exponent;
};

class ReadDecimalGives : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDecimalGives, ExactValue) {
    const ReadCase& c = GetParam();
    const std::optional<DecimalValue> value = ReadDecimal(c.text, c.separator);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(value->negative, c.negative) << c.text;
    EXPECT_EQ(value->digits, c.digits) << c.text;
    EXPECT_EQ(value->exponent, c.exponent) << c.text;
}

// Traced for -0.0012e3: four digits after the point start the exponent at -4, the E part adds 3,
// and the leading zeros go, leaving 12 * 10^-1 with the sign apart. A zero keeps its sign but has
// no digits and exponent 0, whatever its E part. The 30-digit row shows that no digit is lost to a
// binary number on the way.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadDecimalGives,
    ::testing::Values(
        ReadCase{"1.50", '.', false, "15", -1}, ReadCase{"-0.0012e3", '.', true, "12", -1},
        ReadCase{"1e-6", '.', false, "1", -6}, ReadCase{"2500", '.', false, "25", 2},
        ReadCase{" +007.0700E+2 ", '.', false, "707", 0}, ReadCase{"1,5", ',', false, "15", -1},
        ReadCase{"0", '.', false, "", 0}, ReadCase{"-0", '.', true, "", 0},
        ReadCase{".", '.', false, "", 0}, ReadCase{"0.000e-40", '.', false, "", 0},
        ReadCase{"123456789012345678901234567890", '.', false, "12345678901234567890123456789", 1},
        // Beyond the extended range, where the parser gives zero.
        ReadCase{"0." + kZeros6000 + "1", '.', false, "1", -6001},
        ReadCase{"1e-4999", '.', false, "1", -4999}));

// A comma fails under a point and, in the last check, a point under a comma, so the separator is
// not guessed. 1e9999 has no value either, whereas 1e-4999 in the table above does.
TEST(ReadDecimal, TextsOutsideTheGrammarHaveNoValue) {
    for (const char* text : {"", " ", "abc", "1,5", "e5", "1e9999", "1.2.3", "--1"}) {
        EXPECT_FALSE(ReadDecimal(text, '.').has_value()) << text;
    }
    EXPECT_FALSE(ReadDecimal("1.5", ',').has_value());
}

// A decimal by its parts, as the tables give it.
struct Decimal {
    bool negative;
    const char* digits;
    long long exponent;

    // Passes the digits on unchanged, which lets the tables hold forms that ReadDecimal does not
    // give, such as 2500 * 10^-2 or 000.
    DecimalValue Value() const { return {negative, digits, exponent}; }
};

struct WriteCase {
    Decimal value;
    char separator;
    const char* expected;
};

class WriteDecimalGives : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteDecimalGives, Text) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(WriteDecimal(c.value.Value(), c.separator), c.expected)
        << (c.value.negative ? "-" : "") << c.value.digits << "e" << c.value.exponent;
}

// Fifteen significant digits are kept, and trailing zeros are dropped. Rounding looks at the whole
// rest once: after 15 digits of 1234567890123454999 the rest 4999 is below half, giving ...345,
// while rounding to 16 digits first would end in ...346. A carry can change the notation, so
// 999999999999999.5 becomes 1E15. It also comes before the lower limit is applied:
// 9.9999999999999999E-5000 rounds up to 1E-4999 and is kept.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteDecimalGives,
    ::testing::Values(
        WriteCase{{false, "125", -2}, '.', "1.25"}, WriteCase{{false, "15", -1}, ',', "1,5"},
        WriteCase{{false, "2500", -2}, '.', "25"}, WriteCase{{false, "123", -5}, '.', "0.00123"},
        WriteCase{{true, "2", -7}, '.', "-2E-7"}, WriteCase{{false, "1", 15}, '.', "1E15"},
        WriteCase{{false, "1", 14}, '.', "100000000000000"},
        // The 16th digit rounds, half away from zero, and carries.
        WriteCase{{false, "1234567890123456", -16}, '.', "0.123456789012346"},
        WriteCase{{false, "1234567890123454999", -19}, '.', "0.123456789012345"},
        WriteCase{{true, "1000000000000005", -15}, '.', "-1.00000000000001"},
        WriteCase{{false, "1299999999999999", -15}, '.', "1.3"},
        WriteCase{{false, "9999999999999995", -1}, '.', "1E15"},
        WriteCase{{false, "9999999999999994", -1}, '.', "999999999999999"},
        WriteCase{{false, "", 0}, '.', "0"}, WriteCase{{true, "", 0}, '.', "0"},
        WriteCase{{false, "000", 5}, '.', "0"},
        // The smallest power of ten whose E part the parser reads back, and below.
        WriteCase{{false, "1", -4999}, '.', "1E-4999"},
        WriteCase{{true, "99999999999999999", -5016}, '.', "-1E-4999"},
        WriteCase{{false, "1", -5000}, '.', "0"}, WriteCase{{true, "1", -6001}, '.', "0"}));

struct CompareCase {
    Decimal a;
    Decimal b;
    int expected;
};

class CompareDecimalsGives : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareDecimalsGives, OrderBothWays) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(CompareDecimals(c.a.Value(), c.b.Value()), c.expected);
    EXPECT_EQ(CompareDecimals(c.b.Value(), c.a.Value()), -c.expected);
}

// Equal values may differ in form: 15 * 10^-1 and 150 * 10^-2 compare as 0, and so do the two
// signed zeros. Digits have to be aligned first, as 12 exceeds 11.9 although 119 is the longer
// string. The last pair differs in the 18th digit, which a double would not show.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareDecimalsGives,
    ::testing::Values(CompareCase{{false, "15", -1}, {false, "150", -2}, 0},
                      CompareCase{{true, "2", 0}, {false, "1", 0}, -1},
                      CompareCase{{true, "", 0}, {false, "", 0}, 0},
                      CompareCase{{false, "1", -6001}, {false, "", 0}, 1},
                      CompareCase{{true, "1", -6001}, {false, "", 0}, -1},
                      CompareCase{{false, "12", 0}, {false, "119", -1}, 1},
                      CompareCase{{true, "12", 0}, {true, "119", -1}, -1},
                      CompareCase{{false, "1", 0}, {false, "9", -1}, 1},
                      CompareCase{{false, "100000000000000001", -17}, {false, "1", 0}, 1}));

// ---- Whole numbers -----------------------------------------------------------

TEST(BigNumber, DigitsFromDigitsAndZeros) {
    // The second member is a count of zeros to append. 1 with nine zeros equals the base, the
    // smallest number that needs a second limb. Zero, given as no digits or as 0, has an empty
    // digit string, and appended zeros leave it so.
    const struct {
        std::string digits;
        long long zeros;
        std::string expected;
    } cases[] = {
        {"123", 2, "12300"},
        {"000123", 0, "123"},
        {"1", 9, "1000000000"},
        {"1", 20, "100000000000000000000"},
        {"987654321987654321", 3, "987654321987654321000"},
        {"", 5, ""},
        {"0", 0, ""},
    };
    for (const auto& c : cases) {
        const BigNumber number(c.digits, c.zeros);
        EXPECT_EQ(number.Digits(), c.expected) << c.digits << " " << c.zeros;
        EXPECT_EQ(number.DigitCount(), c.expected.size()) << c.digits << " " << c.zeros;
        EXPECT_EQ(number.IsZero(), c.expected.empty()) << c.digits << " " << c.zeros;
    }
}

TEST(BigNumber, MultiplyAndDivideCarryAcrossLimbs) {
    BigNumber a("5", 0);
    // 5 * 999999999 is 4 * 10^9 + 999999995, so a carry of 4 spills into a new limb.
    a.Multiply(999999999);
    EXPECT_EQ(a.Digits(), "4999999995");
    BigNumber b("999999999999999999", 0);
    // Multiplying by the base shifts the number up one limb and leaves a zero limb at the bottom,
    // which Digits has to write as nine zeros.
    b.Multiply(BigNumber::kBase);
    EXPECT_EQ(b.Digits(), "999999999999999999000000000");
    b.Multiply(0);
    EXPECT_TRUE(b.IsZero());

    BigNumber c("12", 0);
    c.MultiplyByPowerOfTen(0);
    EXPECT_EQ(c.Digits(), "12");
    c.MultiplyByPowerOfTen(20);
    EXPECT_EQ(c.Digits(), "12" + std::string(20, '0'));
    BigNumber zero("", 0);
    zero.MultiplyByPowerOfTen(30);
    EXPECT_TRUE(zero.IsZero());

    BigNumber d("1", 12);
    // Division drops the remainder: 7 * 142857142857 = 999999999999, one short of 10^12. For the
    // same reason 5 / 7 below gives zero.
    d.Divide(7);
    EXPECT_EQ(d.Digits(), "142857142857");
    BigNumber e("1", 27);
    e.Divide(3);
    EXPECT_EQ(e.Digits(), std::string(27, '3'));
    BigNumber f("5", 0);
    f.Divide(7);
    EXPECT_TRUE(f.IsZero());
    BigNumber g("999999999999999999999999999", 0);
    // 10^27 - 1 over 10^9 - 1 is 10^18 + 10^9 + 1, whose three limbs are 1 each; the lower two
    // must be padded to nine digits.
    g.Divide(999999999);
    EXPECT_EQ(g.Digits(), "1000000001000000001");
}

TEST(BigNumber, AddSubtractAndCompareAcrossLimbs) {
    BigNumber a("999999999", 0);
    // The sum no longer fits one limb, so the carry has to create a new one; with 18 nines it runs
    // through two limbs first.
    a.Add(BigNumber("1", 0));
    EXPECT_EQ(a.Digits(), "1000000000");
    BigNumber b("999999999999999999", 0);
    b.Add(BigNumber("1", 0));
    EXPECT_EQ(b.Digits(), "1000000000000000000");
    BigNumber c("", 0);
    c.Add(BigNumber("42", 10));
    EXPECT_EQ(c.Digits(), "42" + std::string(10, '0'));

    BigNumber d("1", 9);
    // Each number here is at least as large as what is taken from it. The borrow from 10^9 empties
    // the top limb, which must then go; from 10^27 it runs through three zero limbs.
    d.Subtract(BigNumber("1", 0));
    EXPECT_EQ(d.Digits(), "999999999");
    BigNumber e("1", 27);
    e.Subtract(BigNumber("1", 0));
    EXPECT_EQ(e.Digits(), std::string(27, '9'));
    BigNumber f("123456789123", 0);
    f.Subtract(BigNumber("123456789123", 0));
    EXPECT_TRUE(f.IsZero());

    // Length decides first, as 10^9 exceeds 999999999 though its leading digit is smaller; at
    // equal length the last digit can still decide.
    const struct {
        BigNumber a;
        BigNumber b;
        int expected;
    } cases[] = {
        {BigNumber("1", 9), BigNumber("999999999", 0), 1},
        {BigNumber("5", 20), BigNumber("5", 20), 0},
        {BigNumber("1000000001", 0), BigNumber("1000000002", 0), -1},
        {BigNumber("", 0), BigNumber("1", 0), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BigNumber::Compare(c.a, c.b), c.expected) << c.a.Digits() << " " << c.b.Digits();
        EXPECT_EQ(BigNumber::Compare(c.b, c.a), -c.expected) << c.a.Digits() << " " << c.b.Digits();
    }
}

// Equal signs add the magnitudes; opposite signs take the smaller from the larger and keep the
// larger one's sign. So -5 + 8 gives 3, and 1 - 10^9 gives -999999999.
TEST(BigNumber, SignedSums) {
    const struct {
        bool negative_a;
        const char* a;
        bool negative_b;
        const char* b;
        bool negative;
        std::string digits;
    } cases[] = {
        {true, "5", false, "3", true, "2"},
        {true, "5", false, "8", false, "3"},
        {true, "5", true, "3", true, "8"},
        {false, "5", true, "5", false, ""},
        {false, "1000000000", true, "1", false, "999999999"},
        {false, "1", true, "1000000000", true, "999999999"},
    };
    for (const auto& c : cases) {
        SignedBigNumber sum{c.negative_a, BigNumber(c.a, 0)};
        AddSigned(sum, {c.negative_b, BigNumber(c.b, 0)});
        EXPECT_EQ(sum.magnitude.Digits(), c.digits) << c.a << " " << c.b;
        // The sign of a zero sum is left open.
        if (!c.digits.empty()) {
            EXPECT_EQ(sum.negative, c.negative) << c.a << " " << c.b;
        }
    }
}

// ---- Double-double -----------------------------------------------------------

// Within 1e-30 of the expected value (hi + lo, the nearest doubles of the
// value and of what remains), relative, or absolute where it is zero.
void ExpectClose(DoubleDouble got, DoubleDouble expected, const char* what) {
    // The difference is taken in double-double too, as 1e-30 lies far below a double's relative
    // precision of about 1e-16.
    const DoubleDouble error = got - expected;
    // A relative bound around an expected zero would itself be zero, so the error is then measured
    // against 1.
    const double scale = expected.hi == 0 ? 1 : std::fabs(expected.hi);
    EXPECT_LE(std::fabs(error.hi), 1e-30 * scale)
        << what << ": got " << got.hi << " + " << got.lo << ", error " << error.hi;
}

TEST(DoubleDouble, ArithmeticKeepsTheLowPart) {
    // 1 + 1e-20 is not a double, but is exact as a double-double.
    const DoubleDouble sum = DoubleDouble{1, 0} + DoubleDouble{1e-20, 0};
    EXPECT_EQ(sum.hi, 1.0);
    EXPECT_EQ(sum.lo, 1e-20);
    // (1 + 2^-52)^2 = 1 + 2^-51 + 2^-104, exactly.
    const double a = 1 + std::ldexp(1.0, -52);
    const DoubleDouble square = DoubleDouble{a, 0} * DoubleDouble{a, 0};
    EXPECT_EQ(square.hi, 1 + std::ldexp(1.0, -51));
    // 2^-104 lies far beyond the 53 bits that a double starting at 1 can hold, so it can survive
    // just in the low part.
    EXPECT_EQ(square.lo, std::ldexp(1.0, -104));
    ExpectClose(DoubleDouble{1, 0} / DoubleDouble{3, 0},
                {0.3333333333333333, 1.850371707708594e-17}, "1/3");
    ExpectClose(DoubleDouble{1, 0} - DoubleDouble{1, 0} / DoubleDouble{3, 0} * DoubleDouble{3, 0},
                {0, 0}, "1 - 1/3 * 3");
}

// The low part is negative where the high part was rounded up, as for e^-1. The arguments take in
// zero, both signs and results from about 1e-22 to 1e43; the last one raises 10 to a power by
// multiplying the exponent by kLn10.
TEST(DoubleDouble, ExpToThirtyDigits) {
    const struct {
        DoubleDouble x;
        DoubleDouble expected;
        const char* what;
    } cases[] = {
        {{0, 0}, {1, 0}, "e^0"},
        {{1, 0}, {2.718281828459045, 1.4456468917292502e-16}, "e^1"},
        {{-1, 0}, {0.36787944117144233, -1.2428753672788363e-17}, "e^-1"},
        {{100, 0}, {2.6881171418161356e+43, -1.6101271449201627e+27}, "e^100"},
        {{-50, 0}, {1.9287498479639178e-22, -3.7546101071240096e-39}, "e^-50"},
        {DoubleDouble{0.5, 0} * kLn10, {3.1622776601683795, -1.9078816970716603e-16}, "10^0.5"},
    };
    for (const auto& c : cases) {
        ExpectClose(Exp(c.x), c.expected, c.what);
    }
}

TEST(DoubleDouble, Log10ToThirtyDigits) {
    // 123456789012345678901234567890, exact as a double-double.
    DoubleDouble large = {0, 0};
    // Builds the number digit by digit, 1, 12, 123 and so on, since a double literal would round
    // it to 53 bits. It is below 2^97 and so fits the two parts.
    for (const char digit : std::string("123456789012345678901234567890")) {
        large = large * DoubleDouble{10, 0} + DoubleDouble{static_cast<double>(digit - '0'), 0};
    }
    const struct {
        DoubleDouble m;
        DoubleDouble expected;
        const char* what;
    } cases[] = {
        {{1, 0}, {0, 0}, "log10 1"},
        {{10, 0}, {1, 0}, "log10 10"},
        {{1e22, 0}, {22, 0}, "log10 1e22"},
        {{2, 0}, {0.3010299956639812, -2.8037281277851704e-18}, "log10 2"},
        {{7, 0}, {0.8450980400142568, 1.7965820250441286e-17}, "log10 7"},
        {large, {29.0915149772127, -2.924363794228944e-16}, "log10 1234...7890"},
    };
    for (const auto& c : cases) {
        ExpectClose(Log10(c.m), c.expected, c.what);
    }
}

// Where hi is whole, the sign of lo decides: 3 - 1e-20 has floor 2, though adding the parts as
// doubles gives 3. Negative values go down and not toward zero, so -2.5 gives -3.
TEST(DoubleDouble, FloorLooksAtTheLowPart) {
    EXPECT_EQ(FloorToInteger({3, 0}), 3);
    EXPECT_EQ(FloorToInteger({3, 1e-20}), 3);
    EXPECT_EQ(FloorToInteger({3, -1e-20}), 2);
    EXPECT_EQ(FloorToInteger({-2.5, 0}), -3);
    EXPECT_EQ(FloorToInteger({-3, 1e-20}), -3);
    EXPECT_EQ(FloorToInteger({-3, -1e-20}), -4);
}

// ---- The range grammar and its points ------------------------------------------

std::vector<std::string> AllPoints(const SweepRange& range, char separator) {
    std::vector<std::string> points;
    for (std::uint32_t i = 0; i < range.count; ++i) {
        points.push_back(SweepPoint(range, i, separator));
    }
    return points;
}

struct RangeCase {
    std::string text;
    char separator;
    std::vector<std::string> points;
};

class RangeGives : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeGives, Points) {
    const RangeCase& c = GetParam();
    SweepRange range;
    std::string problem;
    ASSERT_TRUE(ParseSweepRange(c.text, c.separator, range, problem)) << c.text << ": " << problem;
    EXPECT_EQ(range.count, c.points.size()) << c.text;
    EXPECT_EQ(AllPoints(range, c.separator), c.points) << c.text;
}

// A linear point is FROM + i * (TO - FROM) / (N - 1), so 0:1:4 gives thirds. N = 1 gives FROM
// alone, where N - 1 would be a zero divisor. Logarithmic points are even in log10: 1E-6001 to 1
// has 10^-3000.5 = 3.16227766016838E-3001 in the middle. In the row of equal bounds the 16th digit
// is exactly 5, so a logarithm slightly too low would write 1 instead of 1.00000000000001.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeGives,
    ::testing::Values(
        RangeCase{"1:2:5", '.', {"1", "1.25", "1.5", "1.75", "2"}},
        RangeCase{"0.1:0.3:3", '.', {"0.1", "0.2", "0.3"}},
        RangeCase{"2:1:3", '.', {"2", "1.5", "1"}},
        RangeCase{"0:1:4", '.', {"0", "0.333333333333333", "0.666666666666667", "1"}},
        RangeCase{"-1:1:5", '.', {"-1", "-0.5", "0", "0.5", "1"}},
        RangeCase{"1e-6:1e-5:2", '.', {"1E-6", "1E-5"}}, RangeCase{"5.5:9:1", '.', {"5.5"}},
        RangeCase{"0.123456789012345678:0.2:2", '.', {"0.123456789012346", "0.2"}},
        RangeCase{" 1 :+2.0:3", '.', {"1", "1.5", "2"}},
        RangeCase{"1,5:2:3", ',', {"1,5", "1,75", "2"}},
        RangeCase{"1:2:0000000003", '.', {"1", "1.5", "2"}},
        RangeCase{"1:2:000000000000000003", '.', {"1", "1.5", "2"}},
        RangeCase{"1:1000:4:log", '.', {"1", "10", "100", "1000"}},
        RangeCase{"1:16:5:log", '.', {"1", "2", "4", "8", "16"}},
        RangeCase{"1:10:3:log", '.', {"1", "3.16227766016838", "10"}},
        RangeCase{"1:10:3:log", ',', {"1", "3,16227766016838", "10"}},
        RangeCase{"1000:0.001:3:log", '.', {"1000", "1", "0.001"}},
        RangeCase{"1e-300:1e300:4:log", '.', {"1E-300", "1E-100", "1E100", "1E300"}},
        // Bounds that are one number keep it inside, whatever the logarithm's last digits.
        RangeCase{"1.000000000000005:1.000000000000005:3:log",
                  '.',
                  {"1.00000000000001", "1.00000000000001", "1.00000000000001"}},
        // Points below what the parser reads back are written as the zero it would give.
        RangeCase{"0." + kZeros6000 + "1:1:3:log", '.', {"0", "3.16227766016838E-3001", "1"}},
        RangeCase{"-0." + kZeros6000 + "1:0." + kZeros6000 + "1:3", '.', {"0", "0", "0"}}));

TEST(SweepRange, PointsOfTheLargestCount) {
    SweepRange range;
    std::string problem;
    // The step is 1 / 999999999 = 1.000000001000000001E-9, so point 1 differs from 1E-9 in its
    // tenth digit. Single points are asked for by index, since listing them would take a billion
    // strings.
    ASSERT_TRUE(ParseSweepRange("0:1:1000000000", '.', range, problem)) << problem;
    EXPECT_EQ(range.count, kMaxSweepPoints);
    EXPECT_EQ(SweepPoint(range, 1, '.'), "1.000000001E-9");
    EXPECT_EQ(SweepPoint(range, 500000000, '.'), "0.5000000005");
    EXPECT_EQ(SweepPoint(range, kMaxSweepPoints - 1, '.'), "1");
    ASSERT_TRUE(ParseSweepRange("1:1000:1000000000:log", '.', range, problem)) << problem;
    // 1000^(1 / 999999999) is about 1 + 6.9078E-9. The gain over 1 starts at the ninth decimal, so
    // precision lost in the logarithm or the exponential would show.
    EXPECT_EQ(SweepPoint(range, 1, '.'), "1.00000000690776");
    EXPECT_EQ(SweepPoint(range, kMaxSweepPoints - 1, '.'), "1000");
}

struct RejectCase {
    std::string text;
    std::string problem;
};

class RangeRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RangeRejects, WithItsProblem) {
    const RejectCase& c = GetParam();
    SweepRange range;
    std::string problem;
    EXPECT_FALSE(ParseSweepRange(c.text, '.', range, problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
}

const std::string kFields = "a range is FROM:TO:N or FROM:TO:N:log";
const std::string kCount = "N must be a whole number of points from 1 to 1000000000";
const std::string kAboveZero = "a logarithmic range needs FROM and TO above zero";

// The first problem is the one reported: a:b:0 names just FROM. N takes digits alone, so a blank
// fails there though it is accepted around FROM. Leading zeros do no harm in themselves;
// 01234567890 fails because its value exceeds 10^9. For a logarithm -0 counts as not above zero,
// and two negative ends are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeRejects,
    ::testing::Values(RejectCase{"1:2", kFields}, RejectCase{"", kFields},
                      RejectCase{"1:2:3:lin", kFields}, RejectCase{"1:2:3:LOG", kFields},
                      RejectCase{"1:2:3:log:x", kFields},
                      RejectCase{"a:2:3", "FROM: 'a' is not a valid floating point value"},
                      RejectCase{"a:b:0", "FROM: 'a' is not a valid floating point value"},
                      RejectCase{"1::3", "TO: '' is not a valid floating point value"},
                      RejectCase{"1:1e9999:3", "TO: '1e9999' is not a valid floating point value"},
                      RejectCase{"1:1,5:3", "TO: '1,5' is not a valid floating point value"},
                      RejectCase{"1:2:0", kCount}, RejectCase{"1:2:x", kCount},
                      RejectCase{"1:2:-3", kCount}, RejectCase{"1:2:", kCount},
                      RejectCase{"1:2: 3", kCount}, RejectCase{"1:2:1000000001", kCount},
                      RejectCase{"1:2:01234567890", kCount}, RejectCase{"0:10:3:log", kAboveZero},
                      RejectCase{"-1:10:3:log", kAboveZero}, RejectCase{"10:-0:3:log", kAboveZero},
                      RejectCase{"-10:-1:3:log", kAboveZero},
                      RejectCase{"0." + std::string(20000, '0') + "1:1:3",
                                 "FROM and TO lie too far apart in magnitude for a linear range"}));

TEST(SweepRange, FarApartBoundsAreFineOnALogarithmicScale) {
    SweepRange range;
    std::string problem;
    // The gap of 20001 powers of ten is no obstacle here: logarithms of the bounds stay small
    // numbers, and no common exponent is needed.
    EXPECT_TRUE(ParseSweepRange("0." + std::string(20000, '0') + "1:1:3:log", '.', range, problem));
    // Written over one exponent, a linear range's bounds take at most 12000 digits.
    const std::string tiny = "0." + std::string(7999, '0') + "1";  // 1E-8000
    // Over the exponent -8000, 1e3999 is a 1 followed by 11999 zeros, which makes 12000 digits,
    // the longest accepted. 1e4000 takes one more and fails.
    EXPECT_TRUE(ParseSweepRange(tiny + ":1e3999:3", '.', range, problem)) << problem;
    EXPECT_FALSE(ParseSweepRange(tiny + ":1e4000:3", '.', range, problem));
    EXPECT_FALSE(ParseSweepRange("-1e4000:" + tiny + ":3", '.', range, problem));
}

// The colon alone decides, so even a malformed range such as ":" counts as a range text.
TEST(SweepRange, RangeTextsHoldAColon) {
    EXPECT_TRUE(IsRangeText("1:2:3"));
    EXPECT_TRUE(IsRangeText(":"));
    EXPECT_FALSE(IsRangeText("12"));
    EXPECT_FALSE(IsRangeText(""));
}

// ---- The shared range syntax ----------------------------------------------

// An end reader of integers, that records what it was asked: "n" is no
// number, any other text its value.
struct EndLog {
    std::vector<std::string> asked;

    // The reader holds a pointer to this log, so the log must outlive it. std::stoi skips leading
    // blanks but throws on a text without a number, so the ends that get read in these tests are
    // integers or "n".
    RangeEndReader Reader() {
        return [this](RangeEnd end, std::string_view text) {
            asked.push_back((end == RangeEnd::kFrom ? "FROM " : "TO ") + std::string(text));
            RangeEndReading reading;
            if (text == "n") {
                reading.problem = "'n' is no number";
            } else {
                reading.above_zero = std::stoi(std::string(text)) > 0;
            }
            return reading;
        };
    }
};

struct SyntaxCase {
    std::string text;
    std::string problem;  // empty: accepted
    std::vector<std::string> asked;
};

class RangeSyntax : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(RangeSyntax, ChecksItsRulesInOrder) {
    const SyntaxCase& c = GetParam();
    EndLog log;
    RangeParts parts;
    std::string problem;
    EXPECT_EQ(ReadRange(c.text, log.Reader(), parts, problem), c.problem.empty()) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
    // The log shows how far reading got: an end absent from it was not read, because an earlier
    // rule had already failed.
    EXPECT_EQ(log.asked, c.asked) << c.text;
}

// In -1:2:0:log both N and FROM break a rule and N is reported, so the logarithm's condition comes
// last. ":::" has four fields, but the fourth is empty and not log, so it fails on shape.
INSTANTIATE_TEST_SUITE_P(
    Texts, RangeSyntax,
    ::testing::Values(SyntaxCase{"1:2:3", "", {"FROM 1", "TO 2"}},
                      SyntaxCase{"1:2:3:log", "", {"FROM 1", "TO 2"}},
                      // The shape first: no end is read.
                      SyntaxCase{"1:2", kFields, {}}, SyntaxCase{"n:2:3:lin", kFields, {}},
                      SyntaxCase{"1:2:3:log:", kFields, {}},
                      SyntaxCase{"1:2:3:4:5:6:7", kFields, {}}, SyntaxCase{":::", kFields, {}},
                      // Then FROM, TO, N and the logarithm's ends, each after the others.
                      SyntaxCase{"n:n:0:log", "FROM: 'n' is no number", {"FROM n"}},
                      SyntaxCase{"-1:n:0:log", "TO: 'n' is no number", {"FROM -1", "TO n"}},
                      SyntaxCase{"-1:2:0:log", kCount, {"FROM -1", "TO 2"}},
                      SyntaxCase{"-1:2:3:log", kAboveZero, {"FROM -1", "TO 2"}},
                      SyntaxCase{"2:0:3:log", kAboveZero, {"FROM 2", "TO 0"}},
                      SyntaxCase{"-1:0:3", "", {"FROM -1", "TO 0"}}));

TEST(RangeSyntax, GivesThePartsItRead) {
    EndLog log;
    RangeParts parts;
    std::string problem;
    ASSERT_TRUE(ReadRange(" 1:20:0050:log", log.Reader(), parts, problem)) << problem;
    // The ends are handed back as written, blank included, while the count becomes a number, so
    // 0050 gives 50.
    EXPECT_EQ(parts.from, " 1");
    EXPECT_EQ(parts.to, "20");
    EXPECT_EQ(parts.count, 50u);
    EXPECT_TRUE(parts.logarithmic);
    // The same parts object is used again, so a range without log must reset logarithmic to false
    // and not leave the earlier true.
    ASSERT_TRUE(ReadRange("5:5:1000000000", log.Reader(), parts, problem)) << problem;
    EXPECT_EQ(parts.count, kMaxRangePoints);
    EXPECT_FALSE(parts.logarithmic);
}

// Both bounds are inclusive. A sign, a point, an exponent or a blank means no value, and so does
// the 32-digit number, which must be refused and not wrap round into the range.
TEST(ReadWholeNumber, DigitsAloneWithinTheBounds) {
    EXPECT_EQ(ReadWholeNumber("7", 1, 10), 7u);
    EXPECT_EQ(ReadWholeNumber("0007", 1, 10), 7u);
    EXPECT_EQ(ReadWholeNumber("10", 1, 10), 10u);
    EXPECT_EQ(ReadWholeNumber("2", 2, 1000000), 2u);
    EXPECT_EQ(ReadWholeNumber("1000000000", 1, kMaxRangePoints), kMaxRangePoints);
    for (const char* text : {"", "0", "11", "+7", "-7", "7.0", "1e1", " 7", "7 ", "x",
                             "99999999999999999999999999999999"}) {
        EXPECT_FALSE(ReadWholeNumber(text, 1, 10).has_value()) << text;
    }
}

// ---- Design's double points ----------------------------------------------

TEST(DoubleRangePoints, LinearAndLogarithmicWithExactEnds) {
    const auto points = [](DoubleRange range) {
        std::vector<double> all;
        for (std::uint32_t i = 0; i < range.count; ++i) {
            all.push_back(RangePoint(range, i));
        }
        return all;
    };
    // These points are exact in binary, so plain equality holds. Further down, -1.5e308 to 1.5e308
    // has a span of 3e308, above the largest double, so the middle must be reached without an
    // infinite TO - FROM.
    EXPECT_EQ(points({1, 2, 5, false}), (std::vector<double>{1, 1.25, 1.5, 1.75, 2}));
    EXPECT_EQ(points({2, 1, 3, false}), (std::vector<double>{2, 1.5, 1}));
    // The middle is written as the expression FROM + (TO - FROM) / 2 because 0.1 and 0.3 are not
    // exact doubles, and the literal 0.2 could differ in the last bit.
    EXPECT_EQ(points({0.1, 0.3, 3, false}), (std::vector<double>{0.1, 0.1 + (0.3 - 0.1) / 2, 0.3}));
    EXPECT_EQ(points({5, 9, 1, false}), (std::vector<double>{5}));
    EXPECT_EQ(points({5, 9, 1, true}), (std::vector<double>{5}));
    // Ends of opposite signs whose span overflows.
    EXPECT_EQ(points({-1.5e308, 1.5e308, 3, false}), (std::vector<double>{-1.5e308, 0, 1.5e308}));
    const std::vector<double> decades = points({1e-4, 0.1, 4, true});
    ASSERT_EQ(decades.size(), 4u);
    // The ends must be FROM and TO to the last bit, which a trip through logarithms need not give
    // back. Inner points get a relative tolerance of 1e-14.
    EXPECT_EQ(decades.front(), 1e-4);
    EXPECT_EQ(decades.back(), 0.1);
    EXPECT_NEAR(decades[1], 1e-3, 1e-3 * 1e-14);
    EXPECT_NEAR(decades[2], 1e-2, 1e-2 * 1e-14);
    const std::vector<double> falling = points({1000, 1, 4, true});
    EXPECT_NEAR(falling[1], 100, 100 * 1e-14);
    EXPECT_NEAR(falling[2], 10, 10 * 1e-14);
}

// ---- Output helpers ----------------------------------------------------------

TEST(CsvColumnName, KeyAndUnitInAscii) {
    EXPECT_EQ(CsvColumnName("load_voltage_average", "V"), "load_voltage_average_V");
    EXPECT_EQ(CsvColumnName("transformer_rating", "VA"), "transformer_rating_VA");
    // Two code points look alike and both mean the ohm, so both must give the same name; spelling
    // out the bytes keeps them apart here.
    EXPECT_EQ(CsvColumnName("res", "\xCE\xA9"), "res_ohm");      // Ω GREEK CAPITAL OMEGA
    EXPECT_EQ(CsvColumnName("res", "\xE2\x84\xA6"), "res_ohm");  // Ω OHM SIGN
    EXPECT_EQ(CsvColumnName("diode_conduction_angle", "\xC2\xB0"), "diode_conduction_angle_deg");
    EXPECT_EQ(CsvColumnName("efficiency", ""), "efficiency");
}

// A count of bytes or characters would misalign columns: 负载电压 is 12 bytes and 4 characters in
// UTF-8 but takes 8 columns, and Vdr电压 takes 3 + 4 = 7.
TEST(DisplayWidth, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(DisplayWidth("V"), 1u);
    EXPECT_EQ(DisplayWidth("负载电压"), 8u);
    EXPECT_EQ(DisplayWidth("Vdr电压"), 7u);
    // The design's units: one column each.
    EXPECT_EQ(DisplayWidth("4.7 kΩ"), 6u);
    EXPECT_EQ(DisplayWidth("2.2 µF"), 6u);
    EXPECT_EQ(DisplayWidth("36.91°"), 6u);
    // The accent adds no column of its own, while the invalid byte below still counts as one, so
    // the width stays defined for text that is not UTF-8.
    EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1u);  // e and a combining acute accent
    EXPECT_EQ(DisplayWidth("\xFF"), 1u);       // a byte of no sequence
}

}  // namespace
}  // namespace korvan::rectcalc

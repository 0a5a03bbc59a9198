#include "numeric_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace korvan {
namespace {

// Sets the decimal separator for one test and restores '.' afterwards.
class SeparatorTest : public ::testing::Test {
  protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    void TearDown() override { SetDecimalSeparator('.'); }
};

struct AcceptCase {
    const char* text;
    long double expected;
};

class ParseAccepts : public SeparatorTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(ParseAccepts, GivesValue) {
    const AcceptCase& c = GetParam();
    const long double value = ParseInputValue(c.text).Native();
    EXPECT_EQ(value, c.expected) << "text: '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAccepts,
    ::testing::Values(AcceptCase{"220", 220.0L}, AcceptCase{" 0.7 ", 0.7L}, AcceptCase{"+5", 5.0L},
                      AcceptCase{".5", 0.5L}, AcceptCase{"5.", 5.0L}, AcceptCase{"1e3", 1000.0L},
                      AcceptCase{"1E+3", 1000.0L}, AcceptCase{"2.5e-3", 0.0025L},
                      AcceptCase{".", 0.0L}, AcceptCase{"-.", 0.0L}, AcceptCase{".e5", 0.0L},
                      AcceptCase{"1e", 1.0L}, AcceptCase{"1e-", 1.0L}, AcceptCase{"00012", 12.0L},
                      AcceptCase{"1e0000000005", 100000.0L}, AcceptCase{"   -6.25   ", -6.25L},
                      // 19 significant digits and |k| <= 27: one rounding of the exact value.
                      AcceptCase{"1234567890123456789", 1234567890123456789.0L},
                      AcceptCase{"0.1", 0.1L}, AcceptCase{"12345678.9e-20", 12345678.9e-20L}));

TEST_F(SeparatorTest, NegativeZeroKeepsItsSign) {
    const long double value = ParseInputValue("-0").Native();
    EXPECT_EQ(value, 0.0L);
    EXPECT_TRUE(std::signbit(value));
}

TEST_F(SeparatorTest, TinyTextsBecomeSubnormalOrZeroWithoutError) {
    EXPECT_EQ(ParseInputValue("1e-400").ToDouble(), 0.0);
    const double subnormal = ParseInputValue("1e-320").ToDouble();
    EXPECT_GT(subnormal, 0.0);
    EXPECT_LT(subnormal, DBL_MIN);
}

struct RejectCase {
    std::string text;
};

class ParseRejects : public SeparatorTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(ParseRejects, WithQuotedText) {
    const std::string& text = GetParam().text;
    try {
        ParseInputValue(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + text + "' is not a valid floating point value");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRejects,
    ::testing::Values(RejectCase{""}, RejectCase{"   "}, RejectCase{"abc"}, RejectCase{"5V"},
                      RejectCase{"1,000"}, RejectCase{"1 000"}, RejectCase{"0x1A"},
                      RejectCase{"1.2.3"}, RejectCase{"- 5"}, RejectCase{"+-5"}, RejectCase{"e5"},
                      RejectCase{"1 e2"}, RejectCase{"1e 2"}, RejectCase{"\t5"},
                      RejectCase{"\xEF\xBC\x92\xEF\xBC\x92\xEF\xBC\x90"},  // full-width 220
                      RejectCase{"1e9999"}, RejectCase{"1e4933"}, RejectCase{"-"},
                      RejectCase{std::string("5\0", 2)}, RejectCase{"5\n"}));

TEST_F(SeparatorTest, AccumulatorOverflowRejectsEvenWhenScaleWouldMakeZero) {
    // 5000 digits overflow the accumulator; e-499 and the fraction would scale
    // the value towards zero, but the overflow has already happened.
    const std::string digits(5000, '9');
    EXPECT_THROW(ParseInputValue(digits), EConvertError);
    EXPECT_THROW(ParseInputValue("0." + digits), EConvertError);
    EXPECT_THROW(ParseInputValue(digits + "e-499"), EConvertError);
    // Leading zeros add nothing to the accumulator, so they never overflow.
    EXPECT_EQ(ParseInputValue(std::string(100000, '0') + "7").Native(), 7.0L);
}

TEST_F(SeparatorTest, MegabytesOfDigitsAreRejectedWithTheWholeText) {
    const std::string text(3 << 20, '1');
    try {
        ParseInputValue(text);
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + text + "' is not a valid floating point value");
    }
}

TEST_F(SeparatorTest, LargeExponentsScaleByThreeRoundedFactors) {
    // k = 1000 = 8 + 32 * 15 + 512: three roundings, not one.
    EXPECT_EQ(ParseInputValue("1e1000").Native(), ((1.0L * 1e8L) * 1e480L) * 1e512L);
    // k = 4932 = 4 + 32 * 10 + 512 * 9.
    EXPECT_EQ(ParseInputValue("1e4932").Native(), ((1.0L * 1e4L) * 1e320L) * 1e4608L);
    // k = -499 = -(19 + 32 * 15): division by the factors in the same order.
    EXPECT_EQ(ParseInputValue("1e-499").Native(), (1.0L / 1e19L) / 1e480L);
    EXPECT_EQ(ParseInputValue("1e400").Native(), ((1.0L * 1e16L) * 1e384L));
}

TEST_F(SeparatorTest, ScaleBeyondTheFactorsGivesZero) {
    // 4700 fraction digits and e-499: -k >= 5120 gives zero, keeping the sign.
    const std::string tiny = "0." + std::string(4700, '0') + "1e-499";
    EXPECT_EQ(ParseInputValue(tiny).Native(), 0.0L);
    EXPECT_TRUE(std::signbit(ParseInputValue("-" + tiny).Native()));
}

TEST_F(SeparatorTest, CommaSeparator) {
    SetDecimalSeparator(',');
    EXPECT_EQ(ParseInputValue("2,5").Native(), 2.5L);
    EXPECT_THROW(ParseInputValue("2.5"), EConvertError);
    EXPECT_EQ(FormatResultValue(2.5), "2,5");
    EXPECT_EQ(FormatResultValue(-0.00000015), "-1,5E-7");
}

TEST_F(SeparatorTest, LongTextsFollowTheStepwiseRoundings) {
    // 25 digits: the accumulator rounds at each digit after the 19th, so the
    // result is the stepwise value, which here differs from one rounding.
    long double stepwise = 0.0L;
    for (char c : std::string("1234567890123456789012345")) {
        stepwise = stepwise * 10.0L;
        stepwise = stepwise + static_cast<long double>(c - '0');
    }
    EXPECT_EQ(ParseInputValue("1234567890123456789012345").Native(), stepwise);
    // k = -40: divided by 10^8 and then by 10^32, each rounded.
    const long double scaled = (7.0L / 1e8L) / 1e32L;
    EXPECT_EQ(ParseInputValue("7e-40").Native(), scaled);
}

struct FormatCase {
    long double value;
    const char* expected;
};

class FormatGives : public SeparatorTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatGives, Text) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatResultValue(Extended::FromNative(c.value)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatGives,
    ::testing::Values(FormatCase{0.0L, "0"}, FormatCase{-0.0L, "0"}, FormatCase{220.0L, "220"},
                      FormatCase{-2.0L, "-2"}, FormatCase{0.5L, "0.5"}, FormatCase{2.385, "2.385"},
                      FormatCase{1.0 / 3.0, "0.333333333333333"},
                      FormatCase{2.0 / 3.0, "0.666666666666667"}, FormatCase{0.1 + 0.2, "0.3"},
                      FormatCase{0.0001, "0.0001"}, FormatCase{0.00012345, "0.00012345"},
                      FormatCase{0.00015, "0.00015"}, FormatCase{0.00005, "5E-5"},
                      FormatCase{0.00001, "1E-5"}, FormatCase{-0.00000015, "-1.5E-7"},
                      FormatCase{0x1.a36e2eb1c432cp-14 /* largest double below 0.0001 */, "0.0001"},
                      FormatCase{1e14, "100000000000000"},
                      FormatCase{999999999999999.0, "999999999999999"},
                      FormatCase{999999999999999.5, "1E15"}, FormatCase{1e15, "1E15"},
                      FormatCase{1e16, "1E16"}, FormatCase{1e100, "1E100"},
                      FormatCase{1234567890123456.0, "1.23456789012346E15"},
                      FormatCase{123456789012345.67, "123456789012346"},
                      FormatCase{100000000000000.5, "100000000000001"},
                      FormatCase{152.0 / 311.0, "0.488745980707396"},
                      FormatCase{581811.9209871965, "581811.920987197"},
                      FormatCase{DBL_MAX, "1.79769313486232E308"},
                      FormatCase{4.9406564584124654e-324, "4.94065645841247E-324"},
                      // Extended-only ranges, and values below the normal extended range.
                      FormatCase{LDBL_MAX, "1.18973149535723E4932"},
                      FormatCase{-LDBL_MAX, "-1.18973149535723E4932"},
                      FormatCase{LDBL_MIN, "3.36210314311209E-4932"}, FormatCase{LDBL_MIN / 2, "0"},
                      FormatCase{LDBL_TRUE_MIN, "0"}, FormatCase{10.0L, "10"},
                      FormatCase{-123456789.0L, "-123456789"},
                      // Digit carry out of the first digit.
                      FormatCase{9.9999999999999995, "10"}, FormatCase{0.99999999999999995, "1"}));

TEST_F(SeparatorTest, InfinityAndNaNHaveTexts) {
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(FormatResultValue(Extended::FromNative(inf)), "INF");
    EXPECT_EQ(FormatResultValue(Extended::FromNative(-inf)), "-INF");
    EXPECT_EQ(FormatResultValue(Extended::FromNative(std::nanl(""))), "NAN");
}

// The decimal exponent estimate from the binary exponent is one too high for
// some tiny values; capped at the exact exponent, every double in that band
// prints its 15 leading digits. A value 10^D * (1 - tiny) would print with
// one digit too few if the cap were estimated rather than exact.
TEST_F(SeparatorTest, ExactDecimalExponentForTinyDoubles) {
    // The largest double below 1e-205 and 1e-264.
    EXPECT_EQ(FormatResultValue(std::nextafter(1e-205, 0.0)), "1E-205");
    EXPECT_EQ(FormatResultValue(std::nextafter(1e-264, 0.0)), "1E-264");
    EXPECT_EQ(FormatResultValue(1.2345678901234567e-230), "1.23456789012346E-230");
    EXPECT_EQ(FormatResultValue(9.8765432109876543e-250), "9.87654321098765E-250");
}

TEST_F(SeparatorTest, ResultTextsAreShortAndRoundTripThroughTheParser) {
    // Every double printed and parsed again comes back within 15 digits.
    const double samples[] = {DBL_MAX,  DBL_MIN,      4.9406564584124654e-324, 1e-300, 123.456,
                              -9.87e-7, 6.02214076e23};
    for (double sample : samples) {
        const std::string text = FormatResultValue(sample);
        EXPECT_LE(text.size(), 23u);
        const long double back = ParseInputValue(text).Native();
        EXPECT_NEAR(static_cast<double>(back / sample), 1.0, 1e-14) << text;
    }
    EXPECT_EQ(FormatResultValue(Extended::FromNative(-LDBL_MIN * 3.3L)).size(), 23u);
}

TEST(DecimalSeparator, ReadFromTheLocaleEnvironment) {
    // The C locale always has '.', whatever the machine's language.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(ReadLocaleDecimalSeparator(), '.');
    // An unknown locale cannot be read and falls back to '.'.
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(ReadLocaleDecimalSeparator(), '.');
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace korvan

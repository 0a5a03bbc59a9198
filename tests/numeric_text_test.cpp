/*
 * Pins down how number texts are parsed, split, laid out and formatted, down to the last bit and
 * the last character. Most checks are tables of cases, each fed to a parameterised test that
 * compares a whole result with a whole expectation. Expected numbers are built from single
 * Extended operations or raw encodings, so a test fixes the sequence of roundings and not just a
 * close value. Formatted texts are also parsed back to tie the two directions together, and the
 * last test reads the separator from the process environment, which it changes and then clears.
 */
#include "numeric_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "powers_of_ten.h"

namespace korvan {
namespace {

// n / d rounded once to extended precision: the nearest extended value of a
// decimal whose digits and power of ten are exact doubles.
Extended Ratio(double n, double d) {
    // Both arguments widen to extended without loss, so the division is the only rounding. A
    // literal such as 0.1 would carry the 53-bit error of a double into the expected value, while
    // Ratio(1, 10) does not.
    return Extended::Divide(n, d);
}

// The first argument holds the sign in its top bit and a 15-bit exponent biased by 16383; the
// significand has an explicit integer bit. For 0x403B the exponent is 16443 - 16383 = 60, so the
// value is the significand divided by 2^3, which for 0x891087A3EF4C08A8 is 1234567890123456789.
Extended Encoded(std::uint16_t sign_and_exponent, std::uint64_t significand) {
    return Extended::FromEncoding(sign_and_exponent, significand);
}

// The table entries are already rounded to 64 bits, so expectations must use these same encodings
// and not powers computed afresh.
Extended Factor(const PowerOfTenEncoding& power) {
    return Encoded(power.sign_and_exponent, power.significand);
}

// 0x7FFE is the highest exponent field of a finite value, as 0x7FFF marks infinity and NaN. Below,
// field 1 with only the integer bit set is 2^-16382, the last value before the subnormals.
const Extended kLargest = Encoded(0x7FFE, 0xFFFFFFFFFFFFFFFF);
const Extended kSmallestNormal = Encoded(0x0001, 0x8000000000000000);

class NumericTextTest : public ::testing::Test {};

struct AcceptCase {
    const char* text;
    Extended expected;
};

class ParseAccepts : public NumericTextTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(ParseAccepts, GivesValue) {
    const AcceptCase& c = GetParam();
    const Extended value = ParseInputValue(c.text, '.');
    // Comparing the two encoding fields demands identical bits. It also tells "-." (negative zero)
    // from "." (positive zero), which a numeric equality need not do.
    EXPECT_EQ(value.SignAndExponent(), c.expected.SignAndExponent()) << "text: '" << c.text << "'";
    EXPECT_EQ(value.Significand(), c.expected.Significand()) << "text: '" << c.text << "'";
}

// Digits may be missing on either side of the separator or on both, and an exponent mark without
// digits counts as exponent 0. Fraction digits lower the power of ten: "12345678.9e-20" is
// 123456789 with k = -1 - 20 = -21, hence one division by 1e21.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAccepts,
    ::testing::Values(AcceptCase{"220", 220.0}, AcceptCase{" 0.7 ", Ratio(7, 10)},
                      AcceptCase{"+5", 5.0}, AcceptCase{".5", 0.5}, AcceptCase{"5.", 5.0},
                      AcceptCase{"1e3", 1000.0}, AcceptCase{"1E+3", 1000.0},
                      AcceptCase{"2.5e-3", Ratio(25, 10000)}, AcceptCase{".", 0.0},
                      AcceptCase{"-.", -0.0}, AcceptCase{".e5", 0.0}, AcceptCase{"1e", 1.0},
                      AcceptCase{"1e-", 1.0}, AcceptCase{"00012", 12.0},
                      AcceptCase{"1e0000000005", 100000.0}, AcceptCase{"   -6.25   ", -6.25},
                      // 19 significant digits and |k| <= 27: one rounding of the exact value.
                      AcceptCase{"1234567890123456789", Encoded(0x403B, 0x891087A3EF4C08A8)},
                      AcceptCase{"0.1", Ratio(1, 10)},
                      AcceptCase{"12345678.9e-20", Ratio(123456789, 1e21)}));

// The sign survives parsing although the magnitude is zero; it is the formatter that drops it,
// printing -0.0 as "0".
TEST_F(NumericTextTest, NegativeZeroKeepsItsSign) {
    const Extended value = ParseInputValue("-0", '.');
    EXPECT_TRUE(value.IsZero());
    EXPECT_TRUE(value.IsNegative());
}

TEST_F(NumericTextTest, TinyTextsBecomeSubnormalOrZeroWithoutError) {
    EXPECT_EQ(ParseInputValue("1e-400", '.').ToDouble(), 0.0);
    const double subnormal = ParseInputValue("1e-320", '.').ToDouble();
    EXPECT_GT(subnormal, 0.0);
    EXPECT_LT(subnormal, DBL_MIN);
}

// The text is a std::string and not a C string so that a case can hold an embedded NUL, which
// counts as a character and makes "5\0" invalid.
struct RejectCase {
    std::string text;
};

class ParseRejects : public NumericTextTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(ParseRejects, WithQuotedText) {
    const std::string& text = GetParam().text;
    try {
        ParseInputValue(text, '.');
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
        // The quoted text is the input as given, with its outer spaces kept: "   " is quoted with
        // all three.
        EXPECT_EQ(error.Message(), "'" + text + "' is not a valid floating point value");
    }
}

// Only spaces are skipped, and only at the two ends, so a tab, a line feed or a space inside the
// number is refused. "1e4933" is different: its form is valid, but it exceeds the largest extended
// value, about 1.19E4932, and that overflow is reported as the same conversion error.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRejects,
    ::testing::Values(RejectCase{""}, RejectCase{"   "}, RejectCase{"abc"}, RejectCase{"5V"},
                      RejectCase{"1,000"}, RejectCase{"1 000"}, RejectCase{"0x1A"},
                      RejectCase{"1.2.3"}, RejectCase{"- 5"}, RejectCase{"+-5"}, RejectCase{"e5"},
                      RejectCase{"1 e2"}, RejectCase{"1e 2"}, RejectCase{"\t5"},
                      RejectCase{"\xEF\xBC\x92\xEF\xBC\x92\xEF\xBC\x90"},  // full-width 220
                      RejectCase{"1e9999"}, RejectCase{"1e4933"}, RejectCase{"-"},
                      RejectCase{std::string("5\0", 2)}, RejectCase{"5\n"}));

TEST_F(NumericTextTest, AccumulatorOverflowRejectsEvenWhenScaleWouldMakeZero) {
    // 5000 digits overflow the accumulator; e-499 and the fraction would scale
    // the value towards zero, but the overflow has already happened.
    const std::string digits(5000, '9');
    // The digits alone amount to nearly 1E5000, beyond the extended range.
    EXPECT_THROW(ParseInputValue(digits, '.'), EConvertError);
    // Fraction digits go into the same accumulator as whole digits, so this fails although its
    // value is just below 1.
    EXPECT_THROW(ParseInputValue("0." + digits, '.'), EConvertError);
    // The exact value, about 1E4501, would fit, but the exponent is applied only after all digits
    // are gathered.
    EXPECT_THROW(ParseInputValue(digits + "e-499", '.'), EConvertError);
    // Leading zeros add nothing to the accumulator, so they never overflow.
    EXPECT_EQ(ParseInputValue(std::string(100000, '0') + "7", '.'), Extended(7.0));
}

TEST_F(NumericTextTest, MegabytesOfDigitsAreRejectedWithTheWholeText) {
    // 3 << 20 is 3145728 digits. The whole message is compared, so shortening the quoted text for
    // long inputs would fail here.
    const std::string text(3 << 20, '1');
    try {
        ParseInputValue(text, '.');
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + text + "' is not a valid floating point value");
    }
}

TEST_F(NumericTextTest, LargeExponentsScaleByThreeRoundedFactors) {
    // k = 1000 = 8 + 32 * 15 + 512: three roundings, not one.
    const auto times = [](Extended a, const PowerOfTenEncoding& power) {
        return Extended::Multiply(a, Factor(power));
    };
    // Negative powers divide by the positive factor. Multiplying by a reciprocal would add a
    // rounding of its own, since 10^-n has no exact binary form, and could change the last bit.
    const auto over = [](Extended a, const PowerOfTenEncoding& power) {
        return Extended::Divide(a, Factor(power));
    };
    EXPECT_EQ(
        ParseInputValue("1e1000", '.'),
        times(times(times(1.0, kPowersOfTenUnits[8]), kPowersOfTenBy32[15]), kPowersOfTenBy512[1]));
    // k = 4932 = 4 + 32 * 10 + 512 * 9.
    EXPECT_EQ(
        ParseInputValue("1e4932", '.'),
        times(times(times(1.0, kPowersOfTenUnits[4]), kPowersOfTenBy32[10]), kPowersOfTenBy512[9]));
    // k = -499 = -(19 + 32 * 15): division by the factors in the same order.
    EXPECT_EQ(ParseInputValue("1e-499", '.'),
              over(over(1.0, kPowersOfTenUnits[19]), kPowersOfTenBy32[15]));
    // 400 = 16 + 32 * 12 leaves nothing for the 512 table, so two factors are enough.
    EXPECT_EQ(ParseInputValue("1e400", '.'),
              times(times(1.0, kPowersOfTenUnits[16]), kPowersOfTenBy32[12]));
}

TEST_F(NumericTextTest, ScaleBeyondTheFactorsGivesZero) {
    // 4700 fraction digits and e-499: -k >= 5120 gives zero, keeping the sign.
    const std::string tiny = "0." + std::string(4700, '0') + "1e-499";
    // The 1 is the 4701st fraction digit, so k = -4701 - 499 = -5200. Since 5200 is at least 512 *
    // 10 = 5120, the result is zero; the exact 1E-5200 is below the smallest extended subnormal
    // anyway.
    EXPECT_TRUE(ParseInputValue(tiny, '.').IsZero());
    EXPECT_FALSE(ParseInputValue(tiny, '.').IsNegative());
    EXPECT_TRUE(ParseInputValue("-" + tiny, '.').IsZero());
    EXPECT_TRUE(ParseInputValue("-" + tiny, '.').IsNegative());
}

TEST_F(NumericTextTest, CommaSeparator) {
    EXPECT_EQ(ParseInputValue("2,5", ','), Extended(2.5));
    // With a comma as separator the point has no meaning at all: it is neither an alternative
    // separator nor a grouping mark.
    EXPECT_THROW(ParseInputValue("2.5", ','), EConvertError);
    EXPECT_EQ(FormatResultValue(2.5, ','), "2,5");
    EXPECT_EQ(FormatResultValue(-0.00000015, ','), "-1,5E-7");
}

TEST_F(NumericTextTest, LongTextsFollowTheStepwiseRoundings) {
    // 25 digits: the accumulator rounds at each digit after the 19th, so the
    // result is the stepwise value.
    Extended stepwise = 0.0;
    // Multiplying by ten and adding the digit are two separate operations, each able to round once
    // the value outgrows 64 bits. Converting the 25-digit integer in one rounding may therefore
    // differ in the last bit, and changing the parser to do so would break this expectation.
    for (char c : std::string("1234567890123456789012345")) {
        stepwise = Extended::Multiply(stepwise, 10.0);
        stepwise = Extended::UncheckedAdd(stepwise, static_cast<double>(c - '0'));
    }
    EXPECT_EQ(ParseInputValue("1234567890123456789012345", '.'), stepwise);
    // k = -40: divided by 10^8 and then by 10^32, each rounded.
    const Extended scaled = Extended::Divide(Extended::Divide(7.0, Factor(kPowersOfTenUnits[8])),
                                             Factor(kPowersOfTenBy32[1]));
    EXPECT_EQ(ParseInputValue("7e-40", '.'), scaled);
}

struct FormatCase {
    Extended value;
    const char* expected;
};

class FormatGives : public NumericTextTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatGives, Text) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatResultValue(c.value, '.'), c.expected);
}

// Values are rounded to 15 significant digits, trailing zeros are dropped, and only then is the
// layout chosen: 999999999999999.5 carries to 1E15, and the double just below 0.0001 prints as
// "0.0001". Ties go away from zero, so 100000000000000.5 ends in 1 where rounding half to even
// would end in 0. Subnormal extended values print as "0", without a sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatGives,
    ::testing::Values(FormatCase{0.0, "0"}, FormatCase{-0.0, "0"}, FormatCase{220.0, "220"},
                      FormatCase{-2.0, "-2"}, FormatCase{0.5, "0.5"}, FormatCase{2.385, "2.385"},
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
                      FormatCase{kLargest, "1.18973149535723E4932"},
                      FormatCase{kLargest.Negated(), "-1.18973149535723E4932"},
                      FormatCase{kSmallestNormal, "3.36210314311209E-4932"},
                      FormatCase{Encoded(0x0000, 0x4000000000000000), "0"},
                      FormatCase{Encoded(0x8000, 0x0000000000000001), "0"}, FormatCase{10.0, "10"},
                      FormatCase{-123456789.0, "-123456789"},
                      // Digit carry out of the first digit.
                      FormatCase{9.9999999999999995, "10"}, FormatCase{0.99999999999999995, "1"}));

TEST_F(NumericTextTest, InfinityAndNaNHaveTexts) {
    EXPECT_EQ(FormatResultValue(Encoded(0x7FFF, 0x8000000000000000), '.'), "INF");
    EXPECT_EQ(FormatResultValue(Encoded(0xFFFF, 0x8000000000000000), '.'), "-INF");
    // A further significand bit below the integer bit makes this a NaN instead of an infinity. Its
    // sign bit is set too, yet the text has no minus.
    EXPECT_EQ(FormatResultValue(Encoded(0xFFFF, 0xC000000000000000), '.'), "NAN");
}

// The decimal exponent estimate from the binary exponent is one too high for
// some tiny values; capped at the exact exponent, every double in that band
// prints its 15 leading digits. A value 10^D * (1 - tiny) would print with
// one digit too few if the cap were estimated rather than exact.
TEST_F(NumericTextTest, ExactDecimalExponentForTinyDoubles) {
    // The largest double below 1e-205 and 1e-264.
    EXPECT_EQ(FormatResultValue(std::nextafter(1e-205, 0.0), '.'), "1E-205");
    EXPECT_EQ(FormatResultValue(std::nextafter(1e-264, 0.0), '.'), "1E-264");
    // The 16th digit decides the rounding: here it is 6, so the 15th goes up from 5 to 6, while in
    // the next case it is 4 and the 15th stays.
    EXPECT_EQ(FormatResultValue(1.2345678901234567e-230, '.'), "1.23456789012346E-230");
    EXPECT_EQ(FormatResultValue(9.8765432109876543e-250, '.'), "9.87654321098765E-250");
}

TEST_F(NumericTextTest, ResultTextsAreShortAndRoundTripThroughTheParser) {
    // Every double printed and parsed again comes back within 15 digits.
    const double samples[] = {DBL_MAX,  DBL_MIN,      4.9406564584124654e-324, 1e-300, 123.456,
                              -9.87e-7, 6.02214076e23};
    for (double sample : samples) {
        const std::string text = FormatResultValue(sample, '.');
        // The longest text has a sign, one digit, the separator, 14 more digits, "E-" and four
        // exponent digits: 1 + 1 + 1 + 14 + 2 + 4 = 23.
        EXPECT_LE(text.size(), 23u);
        const Extended back = ParseInputValue(text, '.');
        // A ratio suits samples from 1E-324 to 1E308, and rounding to 15 digits shifts it by at
        // most about 5e-15. The division stays in extended precision because DBL_MAX prints as
        // 1.79769313486232E308, slightly above DBL_MAX, and would overflow as a double.
        EXPECT_NEAR(Extended::Divide(back, sample).ToDouble(), 1.0, 1e-14) << text;
    }
    // The product is about -1.10949403722699E-4931. Its 15th digit is not zero, so nothing is
    // trimmed and the length limit is reached exactly.
    EXPECT_EQ(FormatResultValue(Extended::Multiply(kSmallestNormal.Negated(), 3.3), '.').size(),
              23u);
}

// The parts keep the digits as written, including leading and trailing zeros, and the exponent is
// the written one, not lowered by the fraction length: " -12.50e3 " gives "12", "50" and 3.
struct SplitCase {
    const char* text;
    char separator;
    bool negative;
    const char* whole;
    const char* fraction;
    int exponent;
};

class SplitGives : public NumericTextTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitGives, Parts) {
    const SplitCase& c = GetParam();
    const std::optional<NumberTextParts> parts = SplitNumberText(c.text, c.separator);
    // An assertion that ends the test here is needed, because the lines after it dereference the
    // optional.
    ASSERT_TRUE(parts.has_value()) << c.text;
    EXPECT_EQ(parts->negative, c.negative) << c.text;
    EXPECT_EQ(parts->whole, c.whole) << c.text;
    EXPECT_EQ(parts->fraction, c.fraction) << c.text;
    EXPECT_EQ(parts->exponent, c.exponent) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitGives,
                         ::testing::Values(SplitCase{" -12.50e3 ", '.', true, "12", "50", 3},
                                           SplitCase{".5", '.', false, "", "5", 0},
                                           SplitCase{"5.", '.', false, "5", "", 0},
                                           SplitCase{"+007.0700", '.', false, "007", "0700", 0},
                                           SplitCase{"-.", '.', true, "", "", 0},
                                           SplitCase{"1e", '.', false, "1", "", 0},
                                           SplitCase{"1E-", '.', false, "1", "", 0},
                                           SplitCase{"1e-4999", '.', false, "1", "", -4999},
                                           SplitCase{"1e+000499", '.', false, "1", "", 499},
                                           // Beyond the extended range, but inside the grammar.
                                           SplitCase{"1e4933", '.', false, "1", "", 4933},
                                           SplitCase{"1,5", ',', false, "1", "5", 0}));

TEST_F(NumericTextTest, SplitRejectsWhatTheParserRejectsByItsGrammar) {
    // The written exponent may reach 4999, so "1e5000" fails by grammar in both functions.
    // "1e4933" is absent from this list because splitting accepts it and only the conversion
    // overflows.
    for (const char* text : {"", "   ", "abc", "1,5", "e5", "+", "- 5", "1.2.3", "0x1A", "1e9999",
                             "1e5000", "1 000"}) {
        EXPECT_FALSE(SplitNumberText(text, '.').has_value()) << text;
        EXPECT_THROW(ParseInputValue(text, '.'), EConvertError) << text;
    }
    EXPECT_FALSE(SplitNumberText("0.7", ',').has_value());
}

// The value is 0.DIGITS times 10^exponent: "2385" with exponent 1 is 2.385, and "5" with exponent
// 0 is 0.5.
struct LayOutCase {
    bool negative;
    std::string digits;
    long long exponent;
    char separator;
    std::string expected;
};

class LayOutGives : public NumericTextTest, public ::testing::WithParamInterface<LayOutCase> {};

TEST_P(LayOutGives, Text) {
    const LayOutCase& c = GetParam();
    EXPECT_EQ(LayOutDecimal(c.negative, c.digits, c.exponent, c.separator), c.expected);
}

const std::string kFortyDigits = "1234567890123456789012345678901234567891";

// Exponents from -3 to 15 give plain notation, padded with zeros where needed ("12" with 5 is
// 12000). Outside that range the scientific form shows exponent - 1, because its point follows the
// first digit: 16 gives E15 and -4 gives E-5. No digits are rounded away and no numeric range
// applies, so 1E-6001 is fine.
INSTANTIATE_TEST_SUITE_P(
    Decimals, LayOutGives,
    ::testing::Values(
        LayOutCase{false, "5", 0, '.', "0.5"}, LayOutCase{false, "1", -3, '.', "0.0001"},
        LayOutCase{false, "5", -4, '.', "5E-5"}, LayOutCase{true, "15", -6, '.', "-1.5E-7"},
        LayOutCase{false, "2385", 1, '.', "2.385"}, LayOutCase{false, "2385", 1, ',', "2,385"},
        LayOutCase{false, "123", 2, '.', "12.3"}, LayOutCase{false, "12", 5, '.', "12000"},
        LayOutCase{false, "1", 15, '.', "100000000000000"}, LayOutCase{false, "1", 16, '.', "1E15"},
        LayOutCase{false, "123456789012346", 16, '.', "1.23456789012346E15"},
        LayOutCase{true, "2", 1, '.', "-2"}, LayOutCase{false, "1", -6000, '.', "1E-6001"},
        LayOutCase{true, "118973149535723", 4933, ',', "-1,18973149535723E4932"},
        // More digits than a result has take the same layout.
        LayOutCase{false, kFortyDigits, 2, '.', "12." + kFortyDigits.substr(2)},
        LayOutCase{true, kFortyDigits, 20, '.', "-1." + kFortyDigits.substr(1) + "E19"}));

TEST(DecimalSeparator, ReadFromTheLocaleEnvironment) {
    // The C locale always has '.', whatever the machine's language.
    setenv("LC_ALL", "C", 1);
    // LC_ALL takes precedence over LANG and the other LC_ variables, so setting it alone is enough
    // to make the result independent of the machine.
    EXPECT_EQ(ReadLocaleDecimalSeparator(), '.');
    // An unknown locale cannot be read and falls back to '.'.
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(ReadLocaleDecimalSeparator(), '.');
    // The variable belongs to the whole process, and leaving the unknown locale in place would
    // affect whatever reads it later.
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace korvan

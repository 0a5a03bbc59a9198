/*
 * Checks the rectifier calculation at three depths: the finished report lines, the figures that
 * match those lines, and the numeric results before they become text. Input texts go in with a
 * decimal separator and the outcome is compared character by character, so a change in rounding,
 * formula order or formatting shows up as a changed digit. Two tables drive the bulk of the cases,
 * one of inputs with expected values and one of inputs with the error they raise. The remaining
 * tests look at what the text hides: signs of zero, extended precision and the stored factors.
 */
#include "rectifier.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "numeric_text.h"

namespace korvan {
namespace {

using Lines = std::vector<std::string>;

// Copies the report into a vector so that it compares with a brace list in one EXPECT_EQ. The
// separator applies to reading and writing alike. Errors pass straight through, which the
// EXPECT_THROW on this helper relies on.
Lines Report(TRectifierKind kind, const char* drop, const char* volt, const char* res,
             char separator = '.') {
    const TRectifierReport report = BuildRectifierReport(kind, drop, volt, res, separator);
    return Lines(report.begin(), report.end());
}

class RectifierTest : public ::testing::Test {};

// Traced: (6 - 0.7) * 0.45 gives 2.385 V, over 8 gives 0.298125 A, their product is 0.711028125 W,
// and 3.09 times that is the rating. The reverse voltage comes from the full input, 1.41 * 6 =
// 8.46, without taking off the drop.
TEST_F(RectifierTest, HalfWaveDefaultReport) {
    EXPECT_EQ(
        Report(TRectifierKind::rkSinglePhaseHalfWave, "0.7", "6", "8"),
        (Lines{"****计算结果****", "负载电压:2.385V", "负载电流:0.298125A", "负载功率:0.711028125W",
               "波纹系数:1.21", "脉动系数:1.57", "二极管承受最大反向电压Vdr:8.46V",
               "二极管平均电流:0.298125A", "整流变压器平均计算容量Pt:2.19707690625VA"}));
}

// Value texts of lines 2, 3, 4, 7, 8 and 9, with the fixed lines 5 and 6.
struct ReportCase {
    TRectifierKind kind;
    const char* drop;
    const char* volt;
    const char* res;
    // Order matters, since ExpectedLines pairs by position: load voltage, load current, load
    // power, reverse voltage, diode current, transformer rating.
    const char* values[6];
    // A whole line with its label, unlike the bare numbers in values, because it depends on the
    // kind and not on the inputs.
    const char* ripple;
    const char* pulsation;
};

// The labels are written out again here instead of being taken from the code under test, so a
// changed label makes the comparison fail.
Lines ExpectedLines(const ReportCase& c) {
    return {"****计算结果****",
            std::string("负载电压:") + c.values[0] + "V",
            std::string("负载电流:") + c.values[1] + "A",
            std::string("负载功率:") + c.values[2] + "W",
            c.ripple,
            c.pulsation,
            std::string("二极管承受最大反向电压Vdr:") + c.values[3] + "V",
            std::string("二极管平均电流:") + c.values[4] + "A",
            std::string("整流变压器平均计算容量Pt:") + c.values[5] + "VA"};
}

// RectifierTest already derives from testing::Test, and TestWithParam would bring in a second copy
// of that base; WithParamInterface adds just the parameter.
class ReportValues : public RectifierTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportValues, Lines) {
    const ReportCase& c = GetParam();
    EXPECT_EQ(Report(c.kind, c.drop, c.volt, c.res), ExpectedLines(c));
}

constexpr const char* kRipple121 = "波纹系数:1.21";
constexpr const char* kPulse157 = "脉动系数:1.57";
constexpr const char* kRipple067 = "波纹系数:0.67";
constexpr const char* kPulse0484 = "脉动系数:0.484";

// Each kind applies its own factors to the same steps. For the three-phase bridge, 219.3 * 2.34 =
// 513.162 V, over 100 is 5.13162 A, a third of that is 1.71054 A per diode, and 1.05 times the
// power is the rating.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportValues,
    ::testing::Values(
        // The defaults of the other four pages.
        ReportCase{TRectifierKind::rkSinglePhaseFullWave,
                   "0.7",
                   "6",
                   "8",
                   {"4.77", "0.59625", "2.8441125", "16.98", "0.59625", "4.2092865"},
                   kRipple067,
                   kPulse0484},
        ReportCase{TRectifierKind::rkSinglePhaseBridge,
                   "0.7",
                   "6",
                   "8",
                   {"4.77", "0.59625", "2.8441125", "8.46", "0.298125", "3.7542285"},
                   kRipple067,
                   kPulse0484},
        ReportCase{TRectifierKind::rkThreePhaseHalfWave,
                   "0.7",
                   "220",
                   "100",
                   {"256.581", "2.56581", "658.33809561", "539", "0.85527", "908.5065719418"},
                   kRipple067,
                   kPulse0484},
        ReportCase{TRectifierKind::rkThreePhaseBridge,
                   "0.7",
                   "220",
                   "100",
                   {"513.162", "5.13162", "2633.35238244", "539", "1.71054", "2765.020001562"},
                   "波纹系数:0.06",
                   "脉动系数:0.042"},
        // The difference of the inputs stays extended.
        ReportCase{TRectifierKind::rkSinglePhaseHalfWave,
                   "0.7",
                   "6",
                   "7",
                   {"2.385", "0.340714285714286", "0.812603571428572", "8.46", "0.340714285714286",
                    "2.51094503571429"},
                   kRipple121,
                   kPulse157},
        ReportCase{TRectifierKind::rkThreePhaseHalfWave,
                   "0.7",
                   "220",
                   "7",
                   {"256.581", "36.6544285714286", "9404.82993728571", "539", "12.2181428571429",
                    "12978.6653134543"},
                   kRipple067,
                   kPulse0484},
        // The rating comes from the extended product, not the rounded power.
        ReportCase{TRectifierKind::rkSinglePhaseBridge,
                   "0.7",
                   "1",
                   "1",
                   {"0.27", "0.27", "0.0729", "1.41", "0.135", "0.0962280000000001"},
                   kRipple067,
                   kPulse0484},
        // The 18-digit scaled integer shows in the last digit.
        ReportCase{TRectifierKind::rkSinglePhaseHalfWave,
                   "1.4",
                   "1.5",
                   "8",
                   {"0.045", "0.00562500000000001", "0.000253125", "2.115", "0.00562500000000001",
                    "0.000782156250000001"},
                   kRipple121,
                   kPulse157},
        // Scientific notation below 0.0001.
        ReportCase{TRectifierKind::rkSinglePhaseHalfWave,
                   "0.7",
                   "6",
                   "100000",
                   {"2.385", "2.385E-5", "5.688225E-5", "8.46", "2.385E-5", "0.0001757661525"},
                   kRipple121,
                   kPulse157},
        ReportCase{TRectifierKind::rkSinglePhaseHalfWave,
                   "0.7",
                   "6",
                   "1000000",
                   {"2.385", "2.385E-6", "5.688225E-6", "8.46", "2.385E-6", "1.757661525E-5"},
                   kRipple121,
                   kPulse157},
        // No physics checks: signs follow from the formulas.
        ReportCase{TRectifierKind::rkSinglePhaseHalfWave,
                   "7",
                   "6",
                   "8",
                   {"-0.45", "-0.05625", "0.0253125", "8.46", "-0.05625", "0.078215625"},
                   kRipple121,
                   kPulse157},
        ReportCase{TRectifierKind::rkSinglePhaseHalfWave,
                   "0.7",
                   "6",
                   "-8",
                   {"2.385", "-0.298125", "-0.711028125", "8.46", "-0.298125", "-2.19707690625"},
                   kRipple121,
                   kPulse157},
        // Zero load voltage; with a negative resistance the zeros are negative
        // and still print without a sign.
        ReportCase{TRectifierKind::rkSinglePhaseBridge,
                   "6",
                   "6",
                   "8",
                   {"0", "0", "0", "8.46", "0", "0"},
                   kRipple067,
                   kPulse0484},
        ReportCase{TRectifierKind::rkSinglePhaseBridge,
                   "6",
                   "6",
                   "-8",
                   {"0", "0", "0", "8.46", "0", "0"},
                   kRipple067,
                   kPulse0484}));

// 6 - 6 is +0 and dividing it by -8 gives -0, which the report prints as a plain 0. Together with
// the text case above, this pins down that the sign is dropped while writing, not while computing.
TEST_F(RectifierTest, NegativeZeroResultsAreNegative) {
    const TRectifierResults results =
        ComputeRectifierResults(TRectifierKind::rkSinglePhaseBridge, {6, 6, -8});
    EXPECT_TRUE(std::signbit(results.LoadCurrent));
    EXPECT_TRUE(results.DiodeCurrent.IsZero());
    EXPECT_TRUE(results.DiodeCurrent.IsNegative());
}

TEST_F(RectifierTest, DiodeCurrentStaysExtended) {
    // One third of the load current is not rounded to double.
    const TRectifierResults results =
        ComputeRectifierResults(TRectifierKind::rkThreePhaseHalfWave, {0.7, 220, 7});
    // Uses the same double factor and the load current from results, so equality demands the
    // identical extended value and not a nearby one.
    const Extended expected = Extended::Multiply(1.0 / 3.0, results.LoadCurrent);
    EXPECT_EQ(results.DiodeCurrent, expected);
    // Keeps the test from passing vacuously: with a resistance of 7 the product has bits below a
    // double's 53, so a round trip through double changes it. An input whose product fits a double
    // would make this line fail.
    EXPECT_NE(results.DiodeCurrent, Extended(expected.ToDouble()));
}

struct ErrorCase {
    TRectifierKind kind;
    const char* drop;
    const char* volt;
    const char* res;
    const char* class_name;
    const char* message;
};

class ReportErrors : public RectifierTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ReportErrors, FirstErrorWins) {
    const ErrorCase& c = GetParam();
    try {
        // The result is dropped, since the throw is what counts; should the call return, FAIL ends
        // the test with a message.
        BuildRectifierReport(c.kind, c.drop, c.volt, c.res, '.');
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.ClassName(), c.class_name);
        EXPECT_EQ(error.Message(), c.message);
    }
}

// A nonzero load voltage over 0 is a division by zero, whereas 6 - 6 = 0 makes it 0 / 0, an
// invalid operation. For 1E-320 the current would be about 4.8E320, above the double limit near
// 1.8E308. In the last row the difference of 2E308 is beyond a double, but 0.45 of it is 9E307 and
// fits, so the overflow comes with the power.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportErrors,
    ::testing::Values(ErrorCase{TRectifierKind::rkSinglePhaseHalfWave, "0.7", "6", "0",
                                "EZeroDivide", "Floating point division by zero"},
                      ErrorCase{TRectifierKind::rkThreePhaseBridge, "0.7", "220", "0",
                                "EZeroDivide", "Floating point division by zero"},
                      ErrorCase{TRectifierKind::rkSinglePhaseBridge, "6", "6", "0", "EInvalidOp",
                                "Invalid floating point operation"},
                      // Texts are examined in order; only the first rejected text is reported.
                      ErrorCase{TRectifierKind::rkSinglePhaseFullWave, "", "abc", "8",
                                "EConvertError", "'' is not a valid floating point value"},
                      ErrorCase{TRectifierKind::rkSinglePhaseFullWave, "0.7", "x", "y",
                                "EConvertError", "'x' is not a valid floating point value"},
                      // An overflow on rounding to double comes before the next text is read.
                      ErrorCase{TRectifierKind::rkSinglePhaseBridge, "0.7", "1E400", "abc",
                                "EOverflow", "Floating point overflow"},
                      ErrorCase{TRectifierKind::rkSinglePhaseBridge, "1E400", "abc", "abc",
                                "EOverflow", "Floating point overflow"},
                      // A resistance that underflows to zero fails as a zero resistance, and
                      // a subnormal one overflows the load current.
                      ErrorCase{TRectifierKind::rkSinglePhaseBridge, "0.7", "6", "1E-400",
                                "EZeroDivide", "Floating point division by zero"},
                      ErrorCase{TRectifierKind::rkSinglePhaseBridge, "0.7", "6", "1E-320",
                                "EOverflow", "Floating point overflow"},
                      // Only the rating overflows; it is still raised before any line.
                      ErrorCase{TRectifierKind::rkSinglePhaseHalfWave, "0.7", "2.3E154", "1",
                                "EOverflow", "Floating point overflow"},
                      ErrorCase{TRectifierKind::rkSinglePhaseHalfWave, "0.7", "1E308", "1",
                                "EOverflow", "Floating point overflow"},
                      ErrorCase{TRectifierKind::rkSinglePhaseHalfWave, "-1E308", "1E308", "1",
                                "EOverflow", "Floating point overflow"}));

// With a resistance of 1 the power is the square of the load voltage: 0.45 * 2.3E154 is 1.035E154,
// its square about 1.071E308, still a double, while 3.09 times that is about 3.31E308.
TEST_F(RectifierTest, RatingOverflowWhenEverythingElseFits) {
    const TRectifierInputs inputs{0.7, 2.3e154, 1};
    // Load voltage, current, power and reverse voltage all fit in a double...
    const double load_voltage =
        Extended::Multiply(Extended::Subtract(2.3e154, 0.7), 0.45).ToDouble();
    // The product is compared as an Extended, so the check itself cannot overflow; 1.79e308 is
    // slightly below the largest double.
    EXPECT_LT(Extended::Multiply(load_voltage, load_voltage), Extended(1.79e308));
    // ...but the rating, 3.09 times the power, does not.
    EXPECT_THROW(ComputeRectifierResults(TRectifierKind::rkSinglePhaseHalfWave, inputs), EOverflow);
}

TEST_F(RectifierTest, CommaSeparatorInAndOut) {
    const Lines lines = Report(TRectifierKind::rkSinglePhaseHalfWave, "0,7", "6", "8", ',');
    // Index 0 is the heading, so the load voltage is at 1.
    EXPECT_EQ(lines[1], "负载电压:2,385V");
    EXPECT_THROW(Report(TRectifierKind::rkSinglePhaseHalfWave, "0.7", "6", "8", ','),
                 EConvertError);
}

TEST_F(RectifierTest, FiguresAreTheReportsTexts) {
    const TRectifierFigures figures =
        BuildRectifierFigures(TRectifierKind::rkThreePhaseBridge, "0,7", "220", "100", ',');
    EXPECT_EQ(FigureOf(figures, TRectifierQuantity::rqLoadVoltage).Text, "513,162");
    EXPECT_EQ(FigureOf(figures, TRectifierQuantity::rqRippleFactor).Text,
              "0.06");  // fixed line, always "."
    EXPECT_EQ(FigureOf(figures, TRectifierQuantity::rqPulsationFactor).Text, "0.042");
    EXPECT_EQ(FigureOf(figures, TRectifierQuantity::rqDiodeCurrent).Text, "1,71054");
    EXPECT_EQ(FigureOf(figures, TRectifierQuantity::rqTransformerRating).Unit, "VA");
    const TRectifierReport report =
        BuildRectifierReport(TRectifierKind::rkThreePhaseBridge, "0,7", "220", "100", ',');
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const TRectifierFigure& figure = figures[i];
        EXPECT_EQ(std::string(figure.Label) + figure.Text + std::string(figure.Unit),
                  report[i + 1]);
    }
    EXPECT_THROW(BuildRectifierFigures(TRectifierKind::rkThreePhaseBridge, "0,7", "220", "0", ','),
                 EZeroDivide);
}

TEST(CoefficientTable, FactorsAreTheNearestDoubles) {
    // One third is the nearest double, 0x1.5555555555555p-2, not the nearest
    // extended value (whose significand would continue with 5s).
    const Extended third = CoefficientsOf(TRectifierKind::rkThreePhaseHalfWave).DiodeCurrentFactor;
    // An extended exponent is stored with 16383 added: 0x3FFD is 16381, so the power is 2^-2, and
    // 1.333... * 2^-2 is one third. The clear top bit means positive.
    EXPECT_EQ(third.SignAndExponent(), 0x3FFD);
    // A double's 53 significant bits end within the 8 of A800, leaving the low 11 bits zero. A
    // third rounded to extended precision would fill them and end in AAAB.
    EXPECT_EQ(third.Significand(), 0xAAAAAAAAAAAAA800u);
    EXPECT_EQ(CoefficientsOf(TRectifierKind::rkSinglePhaseFullWave).DiodeCurrentFactor,
              Extended(1.0));
    EXPECT_EQ(CoefficientsOf(TRectifierKind::rkSinglePhaseBridge).DiodeCurrentFactor,
              Extended(0.5));
    EXPECT_EQ(CoefficientsOf(TRectifierKind::rkSinglePhaseHalfWave).TransformerFactor, 3.09);
}

}  // namespace
}  // namespace korvan

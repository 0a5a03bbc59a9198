#include <gtest/gtest.h>

#include <cfloat>

#include "extended.h"
#include "numeric_text.h"

namespace korvan {
namespace {

TEST(Arithmetic, DivisionFaults) {
    try {
        Extended::Divide(1.0, 0.0);
        FAIL();
    } catch (const EZeroDivide& error) {
        EXPECT_EQ(error.Message(), "Floating point division by zero");
    }
    EXPECT_THROW(Extended::Divide(-1.0, 0.0), EZeroDivide);
    EXPECT_THROW(Extended::Divide(1.0, -0.0), EZeroDivide);
    try {
        Extended::Divide(0.0, 0.0);
        FAIL();
    } catch (const EInvalidOp& error) {
        EXPECT_EQ(error.Message(), "Invalid floating point operation");
    }
    // A subnormal divisor is no fault.
    EXPECT_NO_THROW(Extended::Divide(1.0, 4.9406564584124654e-324));
}

TEST(Arithmetic, FaultsAreMathErrors) {
    EXPECT_THROW(Extended::Divide(0.0, 0.0), EMathError);
    EXPECT_THROW(Extended::Divide(1.0, 0.0), EExternal);
    EXPECT_THROW(Extended::Divide(1.0, 0.0), Exception);
    EXPECT_STREQ(EOverflow().ClassName(), "EOverflow");
}

TEST(Arithmetic, OverflowOnRoundingToDoubleLeavesTheTargetUnchanged) {
    double target = 42.0;
    const Extended huge = Extended::FromNative(1e400L);
    try {
        target = huge.ToDouble();
        FAIL();
    } catch (const EOverflow& error) {
        EXPECT_EQ(error.Message(), "Floating point overflow");
    }
    EXPECT_EQ(target, 42.0);
    EXPECT_THROW(Extended::FromNative(-1e309L).ToDouble(), EOverflow);
    // Just above DBL_MAX but rounding down to it is no overflow.
    EXPECT_EQ(Extended::FromNative(static_cast<long double>(DBL_MAX) * (1 + 0x1p-60L)).ToDouble(),
              DBL_MAX);
}

TEST(Arithmetic, UnderflowIsSilent) {
    EXPECT_EQ(Extended::FromNative(1e-400L).ToDouble(), 0.0);
    const double subnormal = Extended::FromNative(1e-320L).ToDouble();
    EXPECT_GT(subnormal, 0.0);
    EXPECT_LT(subnormal, DBL_MIN);
    EXPECT_NO_THROW(Extended::Multiply(Extended::FromNative(LDBL_MIN), 1e-10));
}

TEST(Arithmetic, ExtendedOverflowIsRaisedByTheOperation) {
    const Extended big = Extended::FromNative(LDBL_MAX);
    EXPECT_THROW(Extended::Multiply(big, 2.0), EOverflow);
    EXPECT_THROW(Extended::Subtract(big, big.Negated()), EOverflow);
    EXPECT_THROW(Extended::Divide(big, 0.5), EOverflow);
}

TEST(Arithmetic, OperationsRoundToExtendedNotDouble) {
    // 0.1 - 0.7 in extended precision keeps bits that a double difference loses.
    const Extended difference = Extended::Subtract(6.0, 0.7);
    EXPECT_NE(difference.Native(), static_cast<long double>(6.0 - 0.7));
    EXPECT_EQ(difference.Native(), 6.0L - static_cast<long double>(0.7));
}

TEST(Arithmetic, ParsingLeavesNoFaultBehind) {
    // An overflowing text is a conversion error, never an arithmetic one.
    EXPECT_THROW(ParseInputValue("1e4933"), EConvertError);
    EXPECT_NO_THROW(Extended::Divide(1.0, 3.0));
}

}  // namespace
}  // namespace korvan

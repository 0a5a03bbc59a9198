#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <ostream>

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
    const Extended huge = ScaleByPowerOfTen(1.0, 400);
    try {
        target = huge.ToDouble();
        FAIL();
    } catch (const EOverflow& error) {
        EXPECT_EQ(error.Message(), "Floating point overflow");
    }
    EXPECT_EQ(target, 42.0);
    EXPECT_THROW(ScaleByPowerOfTen(-1.0, 309).ToDouble(), EOverflow);
    // Just above DBL_MAX but rounding down to it is no overflow; half an ulp
    // above it rounds to 2^1024, which is.
    EXPECT_EQ(Extended::FromEncoding(0x43FE, 0xFFFFFFFFFFFFF801).ToDouble(), DBL_MAX);
    EXPECT_EQ(Extended::FromEncoding(0x43FE, 0xFFFFFFFFFFFFFBFF).ToDouble(), DBL_MAX);
    EXPECT_THROW(Extended::FromEncoding(0x43FE, 0xFFFFFFFFFFFFFC00).ToDouble(), EOverflow);
}

TEST(Arithmetic, UnderflowIsSilent) {
    EXPECT_EQ(ScaleByPowerOfTen(1.0, -400).ToDouble(), 0.0);
    const double subnormal = ScaleByPowerOfTen(1.0, -320).ToDouble();
    EXPECT_GT(subnormal, 0.0);
    EXPECT_LT(subnormal, DBL_MIN);
    const Extended smallest_normal = Extended::FromEncoding(0x0001, 0x8000000000000000);
    EXPECT_NO_THROW(Extended::Multiply(smallest_normal, 1e-10));
}

TEST(Arithmetic, ExtendedOverflowIsRaisedByTheOperation) {
    const Extended big = Extended::FromEncoding(0x7FFE, 0xFFFFFFFFFFFFFFFF);
    EXPECT_THROW(Extended::Multiply(big, 2.0), EOverflow);
    EXPECT_THROW(Extended::Subtract(big, big.Negated()), EOverflow);
    EXPECT_THROW(Extended::Divide(big, 0.5), EOverflow);
}

TEST(Arithmetic, OperationsRoundToExtendedNotDouble) {
    // 6 - 0.7 in extended precision keeps bits that a double difference loses.
    const Extended difference = Extended::Subtract(6.0, 0.7);
    EXPECT_NE(difference, Extended(6.0 - 0.7));
    // 0.7 is 0x1.6666666666666p-1; 6 minus it needs 55 significant bits.
    EXPECT_EQ(difference.SignAndExponent(), 0x4001);
    EXPECT_EQ(difference.Significand(), 0xA999999999999A00u);
}

// The floating-point state a caller may have set: the raised exception
// flags, the rounding mode, and the control words where the processor has
// them (precision and masks of the x87 unit, masks and modes of SSE, the
// AArch64 control register).
struct FloatingPointState {
    int flags = 0;
    int rounding = 0;
    unsigned x87_control = 0;
    unsigned sse_control = 0;
    unsigned long long fpcr = 0;
    bool operator==(const FloatingPointState&) const = default;
};

FloatingPointState ReadFloatingPointState() {
    FloatingPointState state;
    state.flags = std::fetestexcept(FE_ALL_EXCEPT);
    state.rounding = std::fegetround();
#if defined(__i386__) || defined(__x86_64__)
    unsigned short x87 = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    state.x87_control = x87;
#endif
#if defined(__SSE__)
    unsigned mxcsr = 0;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    state.sse_control = mxcsr & ~0x3Fu;  // without its flags, which flags above holds
#endif
#if defined(__aarch64__)
    __asm__ volatile("mrs %0, fpcr" : "=r"(state.fpcr));
#endif
    return state;
}

std::ostream& operator<<(std::ostream& out, const FloatingPointState& state) {
    return out << std::hex << "flags 0x" << state.flags << ", rounding 0x" << state.rounding
               << ", x87 control 0x" << state.x87_control << ", SSE control 0x" << state.sse_control
               << ", FPCR 0x" << state.fpcr;
}

TEST(Arithmetic, OperationsLeaveTheFloatingPointStateAsTheyFindIt) {
    // Every flag already raised, as a caller's earlier arithmetic may leave
    // them: faults come from operands and results, so the flags neither turn
    // into errors nor get cleared or tested away, and no control word changes.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_ALL_EXCEPT);
    const FloatingPointState before = ReadFloatingPointState();
    ASSERT_EQ(before.flags, FE_ALL_EXCEPT);

    EXPECT_EQ(FormatResultValue(Extended::Divide(1.0, 3.0), '.'), "0.333333333333333");
    EXPECT_EQ(FormatResultValue(Extended::Subtract(6.0, 0.7), '.'), "5.3");
    // 1e600 is in the extended range; rounded to double it overflows.
    EXPECT_THROW(Extended::Multiply(1e300, 1e300).ToDouble(), EOverflow);
    EXPECT_EQ(ParseInputValue("0.7", '.').ToDouble(), 0.7);
    // An overflowing text is a conversion error, never an arithmetic one.
    EXPECT_THROW(ParseInputValue("1e4933", '.'), EConvertError);
    EXPECT_THROW(Extended::Divide(1.0, 0.0), EZeroDivide);
    EXPECT_EQ(ReadFloatingPointState(), before);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace korvan

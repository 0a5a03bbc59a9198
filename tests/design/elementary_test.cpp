// The design's own elementary functions: below one ulp against a wider
// reference, and the same bits on every target (a table of results taken on
// x86-64, which the arm64, armhf and WebAssembly builds must reproduce).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

#include "elementary.h"

namespace korvan::design::elementary {
namespace {

// Hexadecimal literals spell a double's bits exactly, so no decimal rounding comes between the
// table and the comparison.
struct SineCosineBits {
    double x, sin, cos;
};
// Several rows sit next to multiples of a quarter turn, where reduction errors show most. The
// double nearest pi/2 is not pi/2 itself, so its cosine is 0x1.1a62633145c07p-54, about 6e-17, not
// 0. The two neighbouring doubles around pi/4 swap their sine and cosine.
constexpr SineCosineBits kSineCosine[] = {
    {0x1p-30, 0x1p-30, 0x1p+0},
    {0x1p-1, 0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
    {0x1.921fb54442d19p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
    {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54},
    {0x1p+1, 0x1.d18f6ead1b446p-1, -0x1.aa22657537205p-2},
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},
    {0x1.2d97c7f3321d2p+2, -0x1p+0, -0x1.a79394c9e8a0ap-53},
    {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 0x1p+0},
    {-0x1.ep+2, -0x1.e041886fcae3p-1, 0x1.62f45e66f5c2fp-2},
    {0x1.4p+3, -0x1.1689ef5f34f52p-1, -0x1.ad9ac890c6b1fp-1},
    {0x1.9p+6, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
    {0x1.63p+8, -0x1.f9bd0307d1de3p-16, -0x1.fffffffc18e4cp-1},
    {0x1.86ap+16, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da7p-1},
    {-0x1.86ap+19, 0x1.20f02e8178612p-2, 0x1.eb31f58234b5ep-1},
};

// Expm1 has a column of its own because it cannot be had from exp. In the row near 1e-10, exp - 1
// would keep only about 19 significant bits, while the expm1 value is full to the last bit.
struct ExpBits {
    double x, exp, expm1;
};
// The rows run from -745, whose exp is the smallest subnormal, to 709.7, just below overflow. From
// -40 downwards expm1 is exactly -1, since e^-40 is less than half the spacing of doubles there.
constexpr ExpBits kExp[] = {
    {-0x1.748p+9, 0x1p-1074, -0x1p+0},
    {-0x1.624p+9, 0x0.e6cf6d08897acp-1022, -0x1p+0},
    {-0x1.4p+5, 0x1.39792499b1a24p-58, -0x1p+0},
    {-0x1.4p+4, 0x1.1b48655f37267p-29, -0x1.ffffffee4b79bp-1},
    {-0x1p+0, 0x1.78b56362cef38p-2, -0x1.43a54e4e98864p-1},
    {-0x1.3333333333333p-2, 0x1.7b4c869c37c05p-1, -0x1.0966f2c7907f6p-2},
    {0x1.b7cdfd9d7bdbbp-34, 0x1.000000006df38p+0, 0x1.b7cdfd9dda4e3p-34},
    {0x1.3333333333333p-2, 0x1.599058c8c1a96p+0, 0x1.6641632306a56p-2},
    {0x1p-1, 0x1.a61298e1e069cp+0, 0x1.4c2531c3c0d38p-1},
    {0x1.62e42fefa39efp-1, 0x1p+1, 0x1p+0},
    {0x1p+0, 0x1.5bf0a8b14576ap+1, 0x1.b7e151628aed2p+0},
    {0x1.4p+3, 0x1.5829dcf95056p+14, 0x1.5825dcf95056p+14},
    {0x1.ep+5, 0x1.79dbc9dc53c66p+86, 0x1.79dbc9dc53c66p+86},
    {0x1.5ep+9, 0x1.d945df4f8ec8ep+1009, 0x1.d945df4f8ec8ep+1009},
    {0x1.62d999999999ap+9, 0x1.d75ae7a50ee14p+1023, 0x1.d75ae7a50ee14p+1023},
};

struct LogBits {
    double x, log;
};
// The rows reach from the smallest subnormal up to 1e300, with two close to 1 on either side,
// where the logarithm nearly vanishes and an absolute error that is small elsewhere would cost
// many bits.
constexpr LogBits kLog[] = {
    {0x1p-1074, -0x1.74385446d71c3p+9},
    {0x0.012688b70e62bp-1022, -0x1.64e69394d9508p+9},
    {0x1.56e1fc2f8f359p-997, -0x1.5963447f87fb5p+9},
    {0x1.0c6f7a0b5ed8dp-20, -0x1.ba18a998fffap+3},
    {0x1p-1, -0x1.62e42fefa39efp-1},
    {0x1.fffffca501acbp-1, -0x1.ad7f2b1049b9fp-24},
    {0x1.000001ad7f29bp+0, 0x1.ad7f2847b6492p-24},
    {0x1.6a09e667f3bcdp+0, 0x1.62e42fefa39fp-2},
    {0x1p+1, 0x1.62e42fefa39efp-1},
    {0x1.4p+3, 0x1.26bb1bbb55516p+1},
    {0x1.7e43c8800759cp+996, 0x1.5963447f87fb5p+9},
};

// Same bits: a wrong constant, a fused multiply-add or another reduction
// changes some of them.
TEST(Elementary, GivesTheSameBitsOnEveryTarget) {
    // Each row is also run with its argument negated: sine must change sign and cosine must not,
    // bit for bit. Sin and SinCos are held to the same column, so they cannot drift apart.
    for (const auto& c : kSineCosine) {
        EXPECT_EQ(Sin(c.x), c.sin) << std::hexfloat << c.x;
        const SineCosine both = SinCos(c.x);
        EXPECT_EQ(both.sin, c.sin) << std::hexfloat << c.x;
        EXPECT_EQ(both.cos, c.cos) << std::hexfloat << c.x;
        EXPECT_EQ(Sin(-c.x), -c.sin) << std::hexfloat << c.x;
        const SineCosine negated = SinCos(-c.x);
        EXPECT_EQ(negated.sin, -c.sin) << std::hexfloat << c.x;
        EXPECT_EQ(negated.cos, c.cos) << std::hexfloat << c.x;
    }
    for (const auto& c : kExp) {
        EXPECT_EQ(Exp(c.x), c.exp) << std::hexfloat << c.x;
        EXPECT_EQ(Expm1(c.x), c.expm1) << std::hexfloat << c.x;
    }
    for (const auto& c : kLog) {
        EXPECT_EQ(Log(c.x), c.log) << std::hexfloat << c.x;
    }
}

TEST(Elementary, SpecialArguments) {
    const double inf = INFINITY;
    // -0.0 == 0.0 is true, so only signbit can tell whether the sign of zero survives.
    EXPECT_TRUE(std::signbit(Sin(-0.0)));
    EXPECT_TRUE(std::signbit(SinCos(-0.0).sin));
    EXPECT_EQ(SinCos(-0.0).cos, 1.0);
    EXPECT_TRUE(std::isnan(Sin(inf)));
    EXPECT_TRUE(std::isnan(SinCos(-inf).sin));
    EXPECT_TRUE(std::isnan(SinCos(-inf).cos));
    EXPECT_TRUE(std::isnan(Sin(NAN)));
    EXPECT_EQ(Exp(0.0), 1.0);
    EXPECT_EQ(Exp(inf), inf);
    EXPECT_EQ(Exp(-inf), 0.0);
    // The largest finite double is about e^709.78, so 710 overflows; -746 lies below the point
    // where even the smallest subnormal rounds to zero.
    EXPECT_EQ(Exp(710.0), inf);
    EXPECT_EQ(Exp(-746.0), 0.0);
    EXPECT_TRUE(std::signbit(Expm1(-0.0)));
    EXPECT_EQ(Expm1(-inf), -1.0);
    EXPECT_EQ(Expm1(-50.0), -1.0);
    EXPECT_EQ(Expm1(inf), inf);
    EXPECT_EQ(Log(1.0), 0.0);
    EXPECT_EQ(Log(0.0), -inf);
    EXPECT_EQ(Log(inf), inf);
    EXPECT_TRUE(std::isnan(Log(-1.0)));
    EXPECT_TRUE(std::isnan(Log(NAN)));
    // Beyond the reduction's range the C library takes over.
    EXPECT_EQ(Sin(1e7), std::sin(1e7));
    // The expected value comes from the C library at run time, not from a table, because its last
    // bits may differ between targets.
    EXPECT_EQ(SinCos(1e7).cos, std::cos(1e7));
}

// Distance from the reference in ulps of the double nearest it.
double Ulps(double got, long double want) {
    // The reference must round to a finite double; at infinity the spacing below would be NaN.
    const double nearest = static_cast<double>(want);
    // The spacing is taken away from zero: for a reference near 1 it is 2^-52.
    const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
    // Subtracting in long double keeps the fraction of an ulp that a double difference would lose.
    return static_cast<double>(std::fabs(static_cast<long double>(got) - want)) / ulp;
}

// Below one ulp everywhere the design uses them, and beyond, against the C
// library's long double versions, where long double is wider than double.
TEST(Elementary, IsWithinOneUlp) {
    if (LDBL_MANT_DIG <= DBL_MANT_DIG) {
        GTEST_SKIP() << "no wider long double to compare with";
    }
    enum class Function { sin, cos, exp, expm1, log };
    struct Range {
        Function function;
        double low, high;
        // Samples evenly in the exponent, which needs positive bounds. Even sampling of 1e-12 to 1
        // would put only about one argument in a thousand below 0.001.
        bool logarithmic;
    };
    const Range ranges[] = {
        {Function::sin, -10, 10, false},
        {Function::sin, -8e5, 8e5, false},
        {Function::sin, 1e-12, 1, true},
        {Function::cos, -10, 10, false},
        {Function::cos, -8e5, 8e5, false},
        {Function::exp, -745, 709.7, false},
        {Function::exp, -2, 2, false},
        {Function::expm1, -40, 709, false},
        {Function::expm1, -2, 2, false},
        {Function::expm1, 1e-12, 1, true},
        {Function::log, 1e-300, 1e300, true},
        {Function::log, 0.5, 2, false},
        {Function::log, 0.999999, 1.000001, false},
    };
    // The fixed seed makes a run repeatable with the same standard library. All ranges draw from
    // this one generator, so adding or reordering a range changes the arguments of those after it.
    std::mt19937_64 random(20261214);
    for (const Range& range : ranges) {
        // For a logarithmic range the bounds are logarithms, and std::exp below undoes that: a
        // pick of -13.8 from -27.6 to 0 gives about 1e-6.
        std::uniform_real_distribution<double> pick(
            range.logarithmic ? std::log(range.low) : range.low,
            range.logarithmic ? std::log(range.high) : range.high);
        double worst = 0, worst_x = 0;
        for (int i = 0; i < 20000; ++i) {
            const double x = range.logarithmic ? std::exp(pick(random)) : pick(random);
            double error = 0;
            switch (range.function) {
                case Function::sin:
                    error = Ulps(Sin(x), sinl(x));
                    break;
                case Function::cos:
                    error = Ulps(SinCos(x).cos, cosl(x));
                    break;
                // Results turn subnormal below about -708.4. The sweep counts them as no error;
                // the rows for -745 and -708.5 in kExp check two of them exactly.
                case Function::exp:
                    // A subnormal result has fewer bits; its ulp is the smallest.
                    error = Exp(x) < DBL_MIN ? 0 : Ulps(Exp(x), expl(x));
                    break;
                case Function::expm1:
                    error = Ulps(Expm1(x), expm1l(x));
                    break;
                case Function::log:
                    error = Ulps(Log(x), logl(x));
                    break;
            }
            if (error > worst) {
                worst = error;
                worst_x = x;
            }
        }
        // Asserted once per range, so a failure reports the worst argument instead of thousands of
        // lines. The bound of one ulp is looser than correct rounding, which would stay within
        // half an ulp.
        EXPECT_LT(worst, 1.0) << "function " << static_cast<int>(range.function) << " on ["
                              << range.low << ", " << range.high << "] at " << std::hexfloat
                              << worst_x;
    }
}

}  // namespace
}  // namespace korvan::design::elementary

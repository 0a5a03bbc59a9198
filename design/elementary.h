// Elementary functions for the design calculation, written out in double
// arithmetic so that every build gives the same bits.
//
// The C libraries the design is built against (glibc natively, musl in the
// WebAssembly module, the MinGW runtime on Windows) each compute sin, cos,
// exp, expm1 and log to within an ulp, but not to the same ulp: a figure
// that passes through a few hundred of them then differs in its last digits
// between rectcalc and the page. These versions use only +, -, *, / and
// exact operations on the representation (scaling by powers of two,
// rounding to an integer), each of which IEEE 754 defines to the bit, so
// they give one result on every target. Whatever includes this header is
// compiled without contraction into fused multiply-adds for the same reason
// (the design library passes the option on to its users).
//
// Each function splits its argument into an exactly known part (k ln 2,
// n pi/2, the exponent) and a small rest, evaluates a polynomial on the rest,
// and carries the rounding error of the reduction as a second term where the
// result needs it. Accuracy: below one ulp over the whole range; the tests
// compare them with the C library's long double versions. Inline, as the
// solver spends much of its time in them. Sin and SinCos reduce by pi/2 in
// three parts, exact for |x| up to 2^20 pi/2 (about 1,647,000); beyond that
// they hand over to the C library, which the design never reaches (its
// angles stay within a few periods).
//
// WHERE THE NUMBERS AND THE METHOD COME FROM
//
// The coefficients, the parts of pi/2 and ln 2, the overflow and underflow
// thresholds and the high-word thresholds below are the published figures of
// fdlibm (Sun Microsystems, 1993), under the names they have there:
//   k_sin.c      S1 .. S6, the sine kernel on [-pi/4, pi/4]
//   k_cos.c      C1 .. C6, the cosine kernel
//   e_rem_pio2.c pi/2 in three parts and their tails, the limit 2^20 pi/2
//   s_sin.c, s_cos.c  the choice of kernel by quadrant
//   e_exp.c      P1 .. P5, ln 2 in two parts, the overflow and underflow limits
//   s_expm1.c    Q1 .. Q5, the 56 ln 2 limit
//   e_log.c      Lg1 .. Lg7, the split of the mantissa near sqrt 2
// The code follows those files closely: the argument reductions, the order in
// which each polynomial is evaluated and its rounding error carried, and the
// final sums are theirs, and the bits the tests pin down depend on exactly
// that order. Where FreeBSD's libm (msun, which keeps the same notice) later
// revised these files, the revision is followed: the final sum of the cosine
// kernel (w = 1 - z/2 and its rounding error), and the scaling by 2 x 2^1023
// of e^x and e^x - 1 where k is 1024. Ours are the arrangement (one reduction
// shared by sine and cosine, one reduction by ln 2 for Exp and Expm1), the
// tests of the special arguments (written with the standard classification
// functions; the results are fdlibm's) and the names of the thresholds.
// fdlibm's notice, as its terms ask:
//
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice
//   is preserved.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvan::design::elementary {

struct SineCosine {
    double sin;
    double cos;
};

namespace detail {

// The high word of a double: sign, the 11 exponent bits and the top 20 bits of
// the mantissa. Thresholds on |x| are compared on it.
inline std::uint32_t HighWord(double x) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

inline constexpr std::uint32_t kHighSignBit = 0x80000000;
inline constexpr int kHighMantissaBits = 20;
inline constexpr std::uint32_t kHighMantissaMask = (1u << kHighMantissaBits) - 1;  // 0x000fffff
inline constexpr std::uint32_t kExponentUnit = 1u << kHighMantissaBits;  // 1 in the exponent field
inline constexpr std::uint32_t kExponentFieldMask = 0x7ff;
inline constexpr int kExponentBias = 1023;

// The high word of |x|.
inline std::uint32_t AbsHighWord(double x) {
    return HighWord(x) & ~kHighSignBit;
}

// The biased exponent of |x|.
inline int ExponentField(double x) {
    return static_cast<int>((HighWord(x) >> kHighMantissaBits) & kExponentFieldMask);
}

// Thresholds on |x| as high words, compared with AbsHighWord(x). For a value
// that is not a power of two the high word is its leading 32 bits, a bound
// within about 1e-6 relative of it, as close as the methods need.
inline constexpr std::uint32_t kHighWordOfTwoToMinus54 = 0x3c900000;
inline constexpr std::uint32_t kHighWordOfTwoToMinus28 = 0x3e300000;
inline constexpr std::uint32_t kHighWordOfTwoToMinus27 = 0x3e400000;
inline constexpr std::uint32_t kHighWordOfHalfLn2 = 0x3fd62e42;         // 0.3466
inline constexpr std::uint32_t kHighWordOfHalf = 0x3fe00000;            // 0.5
inline constexpr std::uint32_t kHighWordOfQuarterPi = 0x3fe921fb;       // 0.7854
inline constexpr std::uint32_t kHighWordOfOne = 0x3ff00000;             // 1
inline constexpr std::uint32_t kHighWordOfThreeHalvesLn2 = 0x3ff0a2b2;  // 1.0397
inline constexpr std::uint32_t kHighWordOf56Ln2 = 0x4043687a;           // 38.816
inline constexpr std::uint32_t kHighWordOfTwoTo20HalfPi = 0x413921fb;   // 1,647,099

// 2^k for -1022 <= k <= 1023, exactly.
inline double TwoTo(int k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + kExponentBias) << 52);
}

constexpr double kLn2High = 6.93147180369123816490e-01;  // ln 2 to 32 bits: k * kLn2High is exact
constexpr double kLn2Low = 1.90821492927058770002e-10;   // ln 2 - kLn2High
constexpr double kInverseLn2 = 1.44269504088896338700e+00;
constexpr double kExpOverflow = 7.09782712893383973096e+02;    // above: e^x overflows
constexpr double kExpUnderflow = -7.45133219101941108420e+02;  // below: e^x rounds to 0

// sin(x) on |x| <= pi/4, x + y being the reduced argument (y the rounding
// error of the reduction, below ulp(x)/2). The polynomial is odd, degree 13.
inline double KernelSin(double x, double y, bool has_tail) {
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    if (!has_tail) {
        return x + v * (S1 + z * r);
    }
    // x + v (S1 + z r) + y cos x, cos x taken as 1 - z/2, summed from the
    // smallest terms up.
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x) on |x| <= pi/4, with the same tail y. 1 - x^2/2 is formed so that
// its rounding error is kept.
inline double KernelCos(double x, double y) {
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

struct Reduced {
    int quadrant;  // n mod 4 of x = n pi/2 + (head + tail)
    double head;
    double tail;
};

// x = n pi/2 + r with |r| <= pi/4 (a little more at the rounding edge), for
// |x| up to 2^20 pi/2, where n has at most 20 bits. pi/2 is taken in parts of
// 33 bits, so that n times a part is exact; the second and third parts are
// used only when the first subtraction cancels many bits, which the
// exponents show.
inline Reduced ReduceByHalfPi(double x) {
    constexpr double kInversePiOverTwo = 6.36619772367581382433e-01;
    constexpr double kPart1 = 1.57079632673412561417e+00;
    constexpr double kPart1Tail = 6.07710050650619224932e-11;
    constexpr double kPart2 = 6.07710050630396597660e-11;
    constexpr double kPart2Tail = 2.02226624879595063154e-21;
    constexpr double kPart3 = 2.02226624871116645580e-21;
    constexpr double kPart3Tail = 8.47842766036889956997e-32;
    // Bits lost to cancellation beyond which the next part of pi/2 is needed
    // for a full-precision head and tail.
    constexpr int kLostBitsForPart2 = 16;
    constexpr int kLostBitsForPart3 = 49;

    const bool negative = std::signbit(x);
    const double ax = negative ? -x : x;
    const int n = static_cast<int>(ax * kInversePiOverTwo + 0.5);
    const double fn = n;
    double r = ax - fn * kPart1;
    double w = fn * kPart1Tail;
    double head = r - w;
    const int exponent = ExponentField(ax);
    auto lost_bits = [&] { return exponent - ExponentField(head); };
    if (lost_bits() > kLostBitsForPart2) {
        double t = r;
        w = fn * kPart2;
        r = t - w;
        w = fn * kPart2Tail - ((t - r) - w);
        head = r - w;
        if (lost_bits() > kLostBitsForPart3) {
            t = r;
            w = fn * kPart3;
            r = t - w;
            w = fn * kPart3Tail - ((t - r) - w);
            head = r - w;
        }
    }
    const double tail = (r - head) - w;
    if (negative) {
        return {(-n) & 3, -head, -tail};
    }
    return {n & 3, head, tail};
}

struct ReducedByLn2 {
    int k;
    double hi;  // x - k ln2 = hi - lo, hi exact
    double lo;
};

// x = k ln2 + (hi - lo) for |x| > ln2/2 (hx the high word of |x|), k the
// nearest integer to x / ln2; ln2 is taken in two parts, k times the first
// exact.
inline ReducedByLn2 ReduceByLn2(double x, std::uint32_t hx, bool negative) {
    if (hx < kHighWordOfThreeHalvesLn2) {  // |x| < 3 ln2/2: k is 1 or -1
        return negative ? ReducedByLn2{-1, x + kLn2High, -kLn2Low}
                        : ReducedByLn2{1, x - kLn2High, kLn2Low};
    }
    const int k = static_cast<int>(kInverseLn2 * x + (negative ? -0.5 : 0.5));
    const double t = k;
    return {k, x - t * kLn2High, t * kLn2Low};
}

}  // namespace detail

// sin x and cos x at once, sharing one argument reduction.
inline SineCosine SinCos(double x) {
    const std::uint32_t ix = detail::AbsHighWord(x);
    if (ix <= detail::kHighWordOfQuarterPi) {
        // Below 2^-27, x is sin x rounded.
        return {ix < detail::kHighWordOfTwoToMinus27 ? x : detail::KernelSin(x, 0, false),
                detail::KernelCos(x, 0)};
    }
    if (!std::isfinite(x)) {
        return {x - x, x - x};
    }
    if (ix > detail::kHighWordOfTwoTo20HalfPi) {
        return {std::sin(x), std::cos(x)};
    }
    const detail::Reduced r = detail::ReduceByHalfPi(x);
    const double s = detail::KernelSin(r.head, r.tail, true);
    const double c = detail::KernelCos(r.head, r.tail);
    switch (r.quadrant) {
        case 0:
            return {s, c};
        case 1:
            return {c, -s};
        case 2:
            return {-s, -c};
        default:
            return {-c, s};
    }
}

inline double Sin(double x) {
    const std::uint32_t ix = detail::AbsHighWord(x);
    if (ix < detail::kHighWordOfTwoToMinus27) {  // sin x rounds to x, whose sign it keeps
        return x;
    }
    if (ix <= detail::kHighWordOfQuarterPi) {
        return detail::KernelSin(x, 0, false);
    }
    if (!std::isfinite(x)) {
        return x - x;
    }
    if (ix > detail::kHighWordOfTwoTo20HalfPi) {
        return std::sin(x);
    }
    const detail::Reduced r = detail::ReduceByHalfPi(x);
    switch (r.quadrant) {
        case 0:
            return detail::KernelSin(r.head, r.tail, true);
        case 1:
            return detail::KernelCos(r.head, r.tail);
        case 2:
            return -detail::KernelSin(r.head, r.tail, true);
        default:
            return -detail::KernelCos(r.head, r.tail);
    }
}

// e^x = 2^k e^r with x = k ln 2 + r, |r| <= ln2/2; e^r from a rational
// form 1 + 2r / (R(r^2) - r) with R fitted on that interval.
inline double Exp(double x) {
    constexpr double P1 = 1.66666666666666019037e-01;
    constexpr double P2 = -2.77777777770155933842e-03;
    constexpr double P3 = 6.61375632143793436117e-05;
    constexpr double P4 = -1.65339022054652515390e-06;
    constexpr double P5 = 4.13813679705723846039e-08;

    if (std::isnan(x)) {
        return x + x;
    }
    if (x > detail::kExpOverflow) {
        return HUGE_VAL;
    }
    if (x < detail::kExpUnderflow) {
        return 0.0;
    }
    const std::uint32_t hx = detail::AbsHighWord(x);
    const bool negative = std::signbit(x);
    double hi = 0, lo = 0;
    int k = 0;
    if (hx > detail::kHighWordOfHalfLn2) {
        const detail::ReducedByLn2 r = detail::ReduceByLn2(x, hx, negative);
        k = r.k;
        hi = r.hi;
        lo = r.lo;
        x = hi - lo;
    } else if (hx < detail::kHighWordOfTwoToMinus28) {  // e^x rounds to 1 + x
        return 1.0 + x;
    }
    const double t = x * x;
    const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    if (k == 0) {
        return 1.0 - ((x * c) / (c - 2.0) - x);
    }
    const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
    if (k >= -1021) {
        if (k == 1024) {
            return y * 2.0 * detail::TwoTo(1023);
        }
        return y * detail::TwoTo(k);
    }
    // A subnormal result: scale within the normal range, round once at the end.
    return y * detail::TwoTo(k + 1000) * detail::TwoTo(-1000);
}

// e^x - 1 = 2^k (e^r - 1) + (2^k - 1) with x = k ln 2 + r, where e^r - 1
// comes from a rational form in r that keeps its relative accuracy at small
// r, and the reduction's rounding error is carried as c: accurate where x
// is near 0, where e^x - 1 would lose its digits.
inline double Expm1(double x) {
    constexpr double Q1 = -3.33333333333331316428e-02;
    constexpr double Q2 = 1.58730158725481460165e-03;
    constexpr double Q3 = -7.93650757867487942473e-05;
    constexpr double Q4 = 4.00821782732936239552e-06;
    constexpr double Q5 = -2.01099218183624371326e-07;

    const std::uint32_t hx = detail::AbsHighWord(x);
    const bool negative = std::signbit(x);
    if (hx >= detail::kHighWordOf56Ln2) {
        if (!std::isfinite(x)) {
            if (std::isnan(x)) {
                return x + x;
            }
            return negative ? -1.0 : x;
        }
        if (x > detail::kExpOverflow) {
            return HUGE_VAL;
        }
        if (negative) {
            return -1.0;  // e^x is below half an ulp of 1
        }
    }
    double c = 0;
    int k = 0;
    if (hx > detail::kHighWordOfHalfLn2) {
        const detail::ReducedByLn2 r = detail::ReduceByLn2(x, hx, negative);
        k = r.k;
        x = r.hi - r.lo;
        c = (r.hi - x) - r.lo;
    } else if (hx < detail::kHighWordOfTwoToMinus54) {  // e^x - 1 rounds to x
        return x;
    }
    const double hfx = 0.5 * x;
    const double hxs = x * hfx;
    const double r1 = 1.0 + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
    double t = 3.0 - r1 * hfx;
    double e = hxs * ((r1 - t) / (6.0 - x * t));
    if (k == 0) {
        return x - (x * e - hxs);
    }
    e = x * (e - c) - c;
    e -= hxs;
    if (k == -1) {
        return 0.5 * (x - e) - 0.5;
    }
    if (k == 1) {
        if (x < -0.25) {
            return -2.0 * (e - (x + 0.5));
        }
        return 1.0 + 2.0 * (x - e);
    }
    if (k <= -2 || k > 56) {
        double y = 1.0 - (e - x);
        y = k == 1024 ? y * 2.0 * detail::TwoTo(1023) : y * detail::TwoTo(k);
        return y - 1.0;
    }
    double y = 0;
    if (k < 20) {
        t = 1.0 - detail::TwoTo(-k);  // exact: k ones after the binary point
        y = t - (e - x);
    } else {
        t = detail::TwoTo(-k);
        y = x - (e + t);
        y += 1.0;
    }
    return y * detail::TwoTo(k);
}

// ln x = k ln 2 + ln(1 + f) with x = 2^k (1 + f), 1 + f in [sqrt(2)/2, sqrt(2));
// ln(1 + f) = 2s + s R(s^2) with s = f / (2 + f), and the f^2/2 term kept apart
// where that is more accurate.
inline double Log(double x) {
    constexpr double Lg1 = 6.666666666666735130e-01;
    constexpr double Lg2 = 3.999999999940941908e-01;
    constexpr double Lg3 = 2.857142874366239149e-01;
    constexpr double Lg4 = 2.222219843214978396e-01;
    constexpr double Lg5 = 1.818357216161805012e-01;
    constexpr double Lg6 = 1.531383769920937332e-01;
    constexpr double Lg7 = 1.479819860511658591e-01;
    // The top 20 bits of a mantissa: about sqrt 2 (1.41421), where the
    // mantissa is halved to keep 1 + f below sqrt 2; and 1.38 and 1.42,
    // between which |f| is at its largest (0.29 to 0.41) and f^2/2 is kept apart.
    constexpr std::uint32_t kMantissaOfSqrt2 = 0x6a09c;
    constexpr std::uint32_t kMantissaOf1_38 = 0x6147a;
    constexpr std::uint32_t kMantissaOf1_42 = 0x6b851;

    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int k = 0;
    if (std::isnan(x)) {
        return x + x;
    }
    if (x == 0) {
        return -HUGE_VAL;
    }
    if (x < 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::isinf(x)) {
        return x;
    }
    if ((bits >> 52) == 0) {  // subnormal: scale into the normal range
        x *= 0x1p54;
        k -= 54;
        bits = std::bit_cast<std::uint64_t>(x);
    }
    const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    k += static_cast<int>(high >> detail::kHighMantissaBits) - detail::kExponentBias;
    const std::uint32_t hx = high & detail::kHighMantissaMask;
    // 1 + f: the mantissa under the exponent of 1, or of 1/2 (one more in k)
    // from sqrt 2 on.
    const bool halved = hx >= kMantissaOfSqrt2;
    const std::uint32_t exponent = halved ? detail::kHighWordOfHalf : detail::kHighWordOfOne;
    bits = (static_cast<std::uint64_t>(hx | exponent) << 32) | (bits & 0xffffffffu);
    x = std::bit_cast<double>(bits);
    k += halved ? 1 : 0;
    const double f = x - 1.0;
    const double dk = k;
    // The top mantissa bits 0, 0xfffff or 0xffffe: -2^-20 <= f < 2^-20.
    if (((hx + 2) & detail::kHighMantissaMask) < 3) {
        if (f == 0) {
            return k == 0 ? 0.0 : dk * detail::kLn2High + dk * detail::kLn2Low;
        }
        const double r = f * f * (0.5 - 0.33333333333333333 * f);
        return k == 0 ? f - r : dk * detail::kLn2High - ((r - dk * detail::kLn2Low) - f);
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double r = t2 + t1;
    if (hx >= kMantissaOf1_38 && hx <= kMantissaOf1_42) {
        const double hfsq = 0.5 * f * f;
        if (k == 0) {
            return f - (hfsq - s * (hfsq + r));
        }
        return dk * detail::kLn2High - ((hfsq - (s * (hfsq + r) + dk * detail::kLn2Low)) - f);
    }
    if (k == 0) {
        return f - s * (f - r);
    }
    return dk * detail::kLn2High - ((s * (f - r) - dk * detail::kLn2Low) - f);
}

}  // namespace korvan::design::elementary

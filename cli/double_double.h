// Double-double numbers, for the points of a logarithmic sweep range: a value
// hi + lo held in two IEEE doubles, |lo| at most half an ulp of hi, about 106
// bits (some 32 decimal digits). Only double additions, multiplications and
// divisions are used, so the digits do not depend on the platform's long
// double, nor on its mathematical library beyond a first guess that Newton
// steps then correct. The operations must not be contracted into fused
// multiply-adds (the project builds with -ffp-contract=off).
//   {1, 0} / {3, 0}          -> 0.33333333333333333333333333333333...
//   Exp({1, 0})              -> 2.7182818284590452353602874713527...
//   Log10({2, 0})            -> 0.30102999566398119521373889472449...
//   Exp({0.5, 0} * kLn10)    -> 3.1622776601683793319988935444327... (10^0.5)
//   FloorToInteger({3, -1e-20}) -> 2
// Results carry about 30 correct digits; the tests hold them to that.
#pragma once

namespace korvan::rectcalc {

struct DoubleDouble {
    double hi = 0;
    double lo = 0;
};

namespace double_double_detail {

// a + b exactly, as the rounded sum and its error.
inline DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The same for |a| >= |b|.
inline DoubleDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as high + low, each with at most 26 significant bits.
inline void Split(double a, double& high, double& low) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double t = kSplitter * a;
    high = t - (t - a);
    low = a - high;
}

// a * b exactly, as the rounded product and its error.
inline DoubleDouble TwoProduct(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

}  // namespace double_double_detail

inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    using namespace double_double_detail;
    DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

inline DoubleDouble operator-(DoubleDouble a) {
    return {-a.hi, -a.lo};
}

inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) {
    return a + -b;
}

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    DoubleDouble p = double_double_detail::TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return double_double_detail::QuickTwoSum(p.hi, p.lo);
}

inline DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
    const double q1 = a.hi / b.hi;
    DoubleDouble r = a - b * DoubleDouble{q1, 0};
    const double q2 = r.hi / b.hi;
    r = r - b * DoubleDouble{q2, 0};
    const double q3 = r.hi / b.hi;
    return double_double_detail::QuickTwoSum(q1, q2) + DoubleDouble{q3, 0};
}

inline constexpr DoubleDouble kLn2 = {0.6931471805599453, 2.3190468138462996e-17};
inline constexpr DoubleDouble kLn10 = {2.302585092994046, -2.1707562233822494e-16};

// e^x, for |x| below a few hundred.
DoubleDouble Exp(DoubleDouble x);

// log10 of m, for m from 1 up to about 1e36.
DoubleDouble Log10(DoubleDouble m);

// The largest whole number not above a, for |a| below 2^53.
long long FloorToInteger(DoubleDouble a);

}  // namespace korvan::rectcalc

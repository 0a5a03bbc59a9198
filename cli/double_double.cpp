#include "double_double.h"

#include <cmath>

namespace korvan::rectcalc {

// x = k ln2 + r; e^r from its series on r / 1024, squared ten times, then
// scaled by 2^k.
DoubleDouble Exp(DoubleDouble x) {
    constexpr int kHalvings = 10;
    const double k = std::floor(x.hi / kLn2.hi + 0.5);
    DoubleDouble r = x - kLn2 * DoubleDouble{k, 0};  // |r| <= about 0.35
    r = {std::ldexp(r.hi, -kHalvings), std::ldexp(r.lo, -kHalvings)};
    DoubleDouble sum = {0, 0};  // e^r - 1, which keeps its small terms precise
    DoubleDouble term = {1, 0};
    for (int n = 1; n < 30; ++n) {
        term = term * r / DoubleDouble{static_cast<double>(n), 0};
        sum = sum + term;
        if (std::fabs(term.hi) < 1e-36) {
            break;
        }
    }
    // (e^r - 1) doubled up: e^2r - 1 = (e^r - 1) * (e^r - 1 + 2).
    for (int i = 0; i < kHalvings; ++i) {
        sum = sum * (sum + DoubleDouble{2, 0});
    }
    sum = sum + DoubleDouble{1, 0};
    const int power = static_cast<int>(k);
    return {std::ldexp(sum.hi, power), std::ldexp(sum.lo, power)};
}

// Newton steps on 10^y = m from the double logarithm.
DoubleDouble Log10(DoubleDouble m) {
    DoubleDouble y = {std::log10(m.hi), 0};
    for (int i = 0; i < 3; ++i) {
        const DoubleDouble power = Exp(-y * kLn10);  // 10^-y
        const DoubleDouble ratio = m * power - DoubleDouble{1, 0};
        y = y + ratio / kLn10;
    }
    return y;
}

long long FloorToInteger(DoubleDouble a) {
    double f = std::floor(a.hi);
    if (f == a.hi && a.lo < 0) {
        f -= 1;
    }
    return static_cast<long long>(f);
}

}  // namespace korvan::rectcalc

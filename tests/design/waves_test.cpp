// The closed forms under the solver: integrals against Gauss-Legendre
// quadrature, the first-crossing search and the maximum search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "waves.h"

namespace korvan::design::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Gauss-Legendre nodes and weights on [-1, 1], by Newton's method on P_n.
struct Rule {
    std::vector<double> x, w;
};

Rule GaussLegendre(int n) {
    Rule r;
    for (int i = 1; i <= n; ++i) {
        double x = std::cos(kPi * (i - 0.25) / (n + 0.5));
        double dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            const double dx = p1 / dp;
            x -= dx;
            if (std::fabs(dx) < 1e-16) {
                break;
            }
        }
        r.x.push_back(x);
        r.w.push_back(2 / ((1 - x * x) * dp * dp));
    }
    return r;
}

double Evaluate(const Wave& f, double theta0, double mu, double theta) {
    return Value(f, At(Base{theta0, mu}, theta));
}

// Composite Gauss-Legendre of f g over [theta0, theta0 + h] with `parts`
// equal parts, each of them split again at 1/mu, 2/mu, 4/mu, ... from its
// start while inside, so that the exponential's layer is resolved.
double Quadrature(const Wave& f, const Wave& g, double theta0, double h, double mu,
                  const Rule& rule, int parts) {
    std::vector<double> cuts = {0, h};
    if (mu > 0) {
        for (double u = 1 / mu; u < h; u *= 2) {
            cuts.push_back(u);
        }
    }
    for (int p = 1; p < parts; ++p) {
        cuts.push_back(h * p / parts);
    }
    std::sort(cuts.begin(), cuts.end());
    double sum = 0;
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        const double a = theta0 + cuts[c], b = theta0 + cuts[c + 1];
        const double half = (b - a) / 2, mid = (a + b) / 2;
        for (std::size_t i = 0; i < rule.x.size(); ++i) {
            const double t = mid + half * rule.x[i];
            sum += half * rule.w[i] * Evaluate(f, theta0, mu, t) * Evaluate(g, theta0, mu, t);
        }
    }
    return sum;
}

double Quadrature1(const Wave& f, double theta0, double h, double mu, const Rule& rule, int parts) {
    return Quadrature(f, Constant(1), theta0, h, mu, rule, parts);
}

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    }

  private:
    std::mt19937_64 engine_;
};

TEST(Integrals, QuadratureConvergesToTheClosedForms) {
    Random r(3);
    const Rule rule = GaussLegendre(20);
    for (double mu : {0.0, 1e-9, 1e-3, 0.3, 5.0, 200.0, 1e6}) {
        for (int trial = 0; trial < 20; ++trial) {
            const Wave f{r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2),
                         mu == 0 ? 0 : r.Uniform(-2, 2)};
            const Wave g{r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2),
                         mu == 0 ? 0 : r.Uniform(-2, 2)};
            const double theta0 = r.Uniform(-1, 7);
            const double h = r.Uniform(1e-3, 2 * kPi);
            const Integrals in = Integrate(theta0, h, mu);
            const double exact = IntegrateProduct(in, f, g);
            const double exact1 = IntegrateWave(in, f);
            // A bound of the integrand's size, for a relative measure.
            auto norm = [](const Wave& w) {
                return std::fabs(w.s) + std::fabs(w.c) + std::fabs(w.k) + 2 * std::fabs(w.x);
            };
            const double size = h * norm(f) * norm(g);
            double previous = INFINITY;
            for (int parts : {1, 2, 4, 8}) {
                const double error =
                    std::fabs(Quadrature(f, g, theta0, h, mu, rule, parts) - exact);
                EXPECT_LE(error, std::max(previous, 1e-14 * size))
                    << "mu " << mu << " parts " << parts;
                previous = error;
            }
            EXPECT_LE(previous, 1e-13 * size) << "mu " << mu;
            EXPECT_LE(std::fabs(Quadrature1(f, theta0, h, mu, rule, 8) - exact1), 1e-13 * size);
        }
    }
}

// With a large time constant the exponential's share is tiny and nearly
// cancels the constant: X = exp(-mu u) - 1 keeps the square's digits.
TEST(Integrals, SmallDecayKeepsTheSquareOfADifference) {
    const double mu = 1e-7, h = 2.0, theta0 = 0.5;
    // v = 10 exp(-mu u) less its mean over the piece, as the ripple integral forms it.
    const Wave v{0, 0, 10, 10};
    const Integrals in = Integrate(theta0, h, mu);
    const double mean = IntegrateWave(in, v) / h;
    const Wave dv = v - Constant(mean);
    const double got = IntegrateProduct(in, dv, dv);
    // exp(-mu u) ~ 1 - mu u: v - mean ~ -10 mu (u - h/2), whose square integrates
    // to 100 mu^2 h^3 / 12 (next term relatively mu h).
    const double want = 100 * mu * mu * h * h * h / 12;
    EXPECT_NEAR(got, want, 1e-6 * want);
}

TEST(FirstDrop, FindsANarrowDipAndItsRoot) {
    // k - cos(theta - 2) = -sin(2) sin(theta) - cos(2) cos(theta) + k: with
    // k = 1 + 1e-6 it never falls below zero; with k = 1 - 1e-6 it dips below
    // for |theta - 2| < acos(1 - 1e-6), about 1.4e-3 rad.
    const Wave above{-std::sin(2.0), -std::cos(2.0), 1 + 1e-6, 0};
    const Wave dip{-std::sin(2.0), -std::cos(2.0), 1 - 1e-6, 0};
    const Base base{0, 0};
    Point at;
    EXPECT_FALSE(FirstDrop(above, base, At(base, 0), At(base, 6), 1e-13, 1e-13, at));
    ASSERT_TRUE(FirstDrop(dip, base, At(base, 0), At(base, 6), 1e-13, 1e-13, at));
    EXPECT_NEAR(at.theta, 2 - std::acos(1 - 1e-6), 1e-12);
    EXPECT_NEAR(Value(dip, at), 0, 1e-15);
}

TEST(FirstDrop, FindsTheFirstOfSeveralCrossings) {
    // sin(theta) + 0.3 + 0.9 (exp(-50 theta) - 1): 0.3 at the start, below zero
    // within a tenth of a radian as the exponential dies, above again after
    // asin(0.6), below again before pi - asin(0.6).
    const double mu = 50;
    const Base base{0, mu};
    const Wave f{1, 0, 0.3, 0.9};
    Point at;
    ASSERT_TRUE(FirstDrop(f, base, At(base, 0), At(base, 6), 1e-13, 1e-13, at));
    double first = NAN;
    for (int i = 1; i <= 600000; ++i) {
        const double t = 6.0 * i / 600000;
        if (Value(f, At(base, t)) < 0) {
            first = t;
            break;
        }
    }
    EXPECT_LT(first, 0.1);
    EXPECT_NEAR(at.theta, first, 2e-5);
    EXPECT_NEAR(Value(f, at), 0, 1e-14);
    // From the middle of the positive stretch the next crossing is the sine's.
    ASSERT_TRUE(FirstDrop(f, base, At(base, 1.5), At(base, 6), 1e-13, 1e-13, at));
    EXPECT_NEAR(at.theta, kPi - std::asin(0.6), 1e-12);
}

TEST(MaxOver, FindsInteriorMaximaAndEnds) {
    Random r(17);
    for (int trial = 0; trial < 200; ++trial) {
        const double mu = trial % 3 == 0 ? 0 : r.Uniform(0.01, 100);
        const Base base{r.Uniform(0, 3), mu};
        const Wave f{r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2),
                     mu == 0 ? 0 : r.Uniform(-3, 3)};
        const double a = base.theta0, b = a + r.Uniform(0.01, 6.2);
        const double got = MaxOver(f, base, At(base, a), At(base, b), -INFINITY);
        double scan = -INFINITY;
        for (int i = 0; i <= 20000; ++i) {
            scan = std::max(scan, Value(f, At(base, a + (b - a) * i / 20000)));
        }
        EXPECT_GE(got, scan - 1e-13);
        EXPECT_LE(got, scan + 1e-6);  // the grid misses the top by its spacing squared
        // Unchanged when below a given best.
        EXPECT_EQ(MaxOver(f, base, At(base, a), At(base, b), got + 1), got + 1);
    }
}

// A piece whose exponential dies out far faster than 1e-9 rad (a tiny
// capacitor charged through a tiny resistance): the current jumps from its
// start value to the sinusoid within a few 1e-11 rad, then follows it down.
// The peak right after the jump must be found, and the bounds and values of
// the slope, whose constant and exponential are huge and cancel, must keep
// the sinusoid.
TEST(FastTransient, PeakBoundsAndRootAfterTheJump) {
    const Base base{0.6968603430927699, 2.76e10};
    const Wave current{4.82011e-07, 2.35429e-06, -2.11477e-06, -2.11477e-06};
    const Point a = At(base, base.theta0);
    const Point b = At(base, 1.7727423096769066);
    // After the jump the value is the sinusoid alone; its largest value on
    // the piece is at the start, where the sinusoid falls.
    const double sinusoid = current.s * a.sn + current.c * a.cs;
    EXPECT_NEAR(MaxOver(current, base, a, b, 0.0), sinusoid, 1e-9 * sinusoid);
    // The slope: about +5.8e4 at the start, the sinusoid's (negative) after.
    const Wave slope = Derivative(current, base.mu);
    const double after = current.s * b.cs - current.c * b.sn;
    EXPECT_NEAR(Value(slope, b), after, 1e-12 * std::fabs(after));
    const Range r = Bounds(slope, base.mu, a, b);
    EXPECT_LE(r.lo, after);
    EXPECT_GE(r.hi, Value(slope, a));
    // The slope's root is where the jump's slope has died to the sinusoid's,
    // some 25 decay lengths in: not the start, where Newton's step from the
    // jump is below the last place of theta.
    const Point root = Root(slope, base, a, Value(slope, a), b, Value(slope, b));
    EXPECT_GT(root.theta - a.theta, 10 / base.mu);
    EXPECT_LT(root.theta - a.theta, 1e-8);
    EXPECT_NEAR(Value(current, root), sinusoid, 1e-9 * sinusoid);
}

// With no narrowest width given, a search still ends within its fixed
// stack: spans are split no finer than 2^-48 of the piece.
TEST(FirstDrop, SplitsNoFinerThanItsStackHolds) {
    // A touch of -tol at one point: the bounds cannot clear the spans around
    // it, so the search splits them down to its narrowest width.
    const Wave touch{-std::sin(2.0), -std::cos(2.0), 1 - 1e-13, 0};
    const Base base{0, 0};
    Point at;
    EXPECT_NO_THROW(FirstDrop(touch, base, At(base, 0), At(base, 6), 1e-13, 0, at));
}

}  // namespace
}  // namespace korvan::design::detail

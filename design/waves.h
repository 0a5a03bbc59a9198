// The closed forms the solver works with, in the phase angle theta = w t.
//
// Between two switching events every voltage and current of the circuit is a
// Wave: s sin(theta) + c cos(theta) + k + x X(theta), where
// X(theta) = exp(-mu (theta - theta0)) - 1 = expm1(-mu u) with u = theta -
// theta0 measured from the start of the piece and mu the piece's decay rate
// per radian. Writing the exponential as exp - 1 keeps the constant and the
// exponential's share small where they nearly cancel (a large capacitor), so
// that integrals of squares keep their digits.
//
// Internal to the library; the tests use it to check the integrals against
// Gauss-Legendre quadrature and the root and extremum searches.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "design.h"
#include "elementary.h"

namespace korvan::design::detail {

struct Wave {
    double s = 0;  // sin(theta)
    double c = 0;  // cos(theta)
    double k = 0;  // constant
    double x = 0;  // expm1(-mu (theta - theta0))

    friend Wave operator+(const Wave& a, const Wave& b) {
        return {a.s + b.s, a.c + b.c, a.k + b.k, a.x + b.x};
    }
    friend Wave operator-(const Wave& a, const Wave& b) {
        return {a.s - b.s, a.c - b.c, a.k - b.k, a.x - b.x};
    }
    friend Wave operator*(double f, const Wave& a) { return {f * a.s, f * a.c, f * a.k, f * a.x}; }
    friend Wave operator-(const Wave& a) { return {-a.s, -a.c, -a.k, -a.x}; }
};

// The sinusoid a sin(theta) + b cos(theta) as a Wave.
inline Wave Sinusoid(double a, double b) {
    return {a, b, 0, 0};
}
inline Wave Constant(double k) {
    return {0, 0, k, 0};
}

// A piece's time base: its start and decay rate.
struct Base {
    double theta0 = 0;
    double mu = 0;  // 0: no exponential in this piece
};

// The basis functions at one angle. Trivial, so that the search stacks below
// cost nothing to set up.
struct Point {
    double theta;
    double sn;
    double cs;
    double xm;  // expm1(-mu (theta - theta0))
};

inline Point At(const Base& base, double theta) {
    Point p{};
    p.theta = theta;
    const elementary::SineCosine sc = elementary::SinCos(theta);
    p.sn = sc.sin;
    p.cs = sc.cos;
    p.xm = base.mu == 0 ? 0.0 : elementary::Expm1(-base.mu * (theta - base.theta0));
    return p;
}

// The constant and the exponential are added first: in the slope of a piece
// whose exponential dies out fast both are large and cancel, and the
// sinusoid added to either would be lost.
inline double Value(const Wave& w, const Point& p) {
    return w.s * p.sn + w.c * p.cs + (w.k + w.x * p.xm);
}

// d/dtheta as a Wave of the same base: the derivative of x expm1(-mu u) is
// -x mu (1 + expm1(-mu u)).
inline Wave Derivative(const Wave& w, double mu) {
    return {-w.c, w.s, -w.x * mu, -w.x * mu};
}

inline double Slope(const Wave& w, double mu, const Point& p) {
    return w.s * p.cs - w.c * p.sn - w.x * mu * (1 + p.xm);
}

// Lower and upper bounds of a Wave over [a, b] (a < b), from its values at the
// ends: the sinusoid's exact range (over less than half a turn it has at most
// one turning point, found from the signs of its slope at the ends), the
// monotone exponential at the ends, and a curvature bound around the chord.
struct Range {
    double lo;
    double hi;
};

inline Range Bounds(const Wave& w, double mu, const Point& a, const Point& b) {
    const double amplitude = std::sqrt(w.s * w.s + w.c * w.c);
    const double sa = w.s * a.sn + w.c * a.cs;  // sinusoid at a and b
    const double sb = w.s * b.sn + w.c * b.cs;
    const double da = w.s * a.cs - w.c * a.sn;  // its slope at a and b
    const double db = w.s * b.cs - w.c * b.sn;
    const double width = b.theta - a.theta;
    double smin = std::min(sa, sb);
    double smax = std::max(sa, sb);
    if (width >= 3.0) {  // below pi, with a margin for the rounding of the ends
        smin = -amplitude;
        smax = amplitude;
    } else {
        if (da < 0 && db > 0) {
            smin = -amplitude;
        }
        if (da > 0 && db < 0) {
            smax = amplitude;
        }
    }
    const double ea = w.x * a.xm;
    const double eb = w.x * b.xm;
    Range r{smin + (w.k + std::min(ea, eb)), smax + (w.k + std::max(ea, eb))};
    // Curvature: f'' = -sinusoid + x mu^2 (1 + X) lies in [curv_lo, curv_hi].
    // Around the chord f is within the largest curvature of the wrong sign
    // times width^2 / 8; from each end, within its slope and curvature
    // (which clears a piece whose margin starts at zero and grows).
    const double fa = sa + (w.k + ea);
    const double fb = sb + (w.k + eb);
    const double xmu = w.x * mu;
    const double xmu2 = xmu * mu;
    const double ga = da - xmu * (1 + a.xm);  // slopes at the ends
    const double gb = db - xmu * (1 + b.xm);
    const double curv_hi = -smin + std::max(xmu2 * (1 + a.xm), xmu2 * (1 + b.xm));
    const double curv_lo = -smax + std::min(xmu2 * (1 + a.xm), xmu2 * (1 + b.xm));
    if (std::isfinite(curv_hi) && std::isfinite(curv_lo) && std::isfinite(ga) &&
        std::isfinite(gb)) {
        const double up = std::max(0.0, curv_hi);
        const double down = std::min(0.0, curv_lo);
        const double w2 = width * width;
        r.lo = std::max({r.lo, std::min(fa, fb) - up * w2 / 8,
                         fa + std::min(0.0, ga * width + down * w2 / 2),
                         fb + std::min(0.0, -gb * width + down * w2 / 2)});
        r.hi = std::min({r.hi, std::max(fa, fb) - down * w2 / 8,
                         fa + std::max(0.0, ga * width + up * w2 / 2),
                         fb + std::max(0.0, -gb * width + up * w2 / 2)});
    }
    return r;
}

// The root of f in [a, b], f(a) > 0 > f(b), f monotone there: Halley steps on
// the closed form's slope and curvature, kept inside the shrinking bracket
// (bisection when a step leaves it), until a step is a few units in the last
// place of theta (or below `width`). They start from `guess` where it lies
// inside the bracket, else from the end nearer to zero.
inline Point Root(const Wave& f, const Base& base, Point a, double fa, Point b, double fb,
                  double width = 0, double guess = 0) {
    const double eps = 4 * std::numeric_limits<double>::epsilon() *
                       std::max(std::fabs(a.theta), std::fabs(b.theta));
    const double tiny = std::max(eps, width);
    Point x = fa < -fb ? a : b;
    double fx = fa < -fb ? fa : fb;
    bool at_end = true;  // x is still an end of the bracket given
    if (guess > a.theta && guess < b.theta) {
        at_end = false;
        x = At(base, guess);
        fx = Value(f, x);
        if (fx == 0) {
            return x;
        }
        if (fx > 0) {
            a = x;
            fa = fx;
        } else {
            b = x;
            fb = fx;
        }
    }
    for (int i = 0; i < 200; ++i) {
        const double span = b.theta - a.theta;
        if (span <= tiny) {
            break;
        }
        const double g = Slope(f, base.mu, x);
        // Halley's step: Newton's corrected for the curvature, which the
        // closed form gives as cheaply as the slope.
        const double curvature = -(f.s * x.sn + f.c * x.cs) + f.x * base.mu * base.mu * (1 + x.xm);
        const double newton = fx / g;
        const double denominator = 1 - 0.5 * newton * curvature / g;
        double step = denominator > 0.5 && denominator < 2 ? newton / denominator : newton;
        bool probe = false;
        if (std::fabs(step) <= tiny) {
            if (!at_end) {
                return x;
            }
            // At an end of the bracket given the slope may be that of an
            // exponential that dies out within the last place of theta (a
            // piece's start with a time constant below that): the root is
            // within tiny of the end only if f changes sign there.
            step = x.theta == a.theta ? -tiny : tiny;
            probe = true;
        }
        at_end = false;
        double t = x.theta - step;
        if (!(t > a.theta && t < b.theta)) {
            t = a.theta + span / 2;
        }
        const Point p = At(base, t);
        const double fp = Value(f, p);
        if (fp == 0 || (!probe && std::fabs(t - x.theta) <= tiny) ||
            (probe && (fp > 0) != (fx > 0))) {
            return p;
        }
        if (fp > 0) {
            a = p;
            fa = fp;
        } else {
            b = p;
            fb = fp;
        }
        x = p;
        fx = fp;
    }
    return fa <= -fb ? a : b;
}

// Whether f stays at or above -tol over [a, b] by its bounds: first the
// sinusoid's range from the ends when it has no minimum inside, the cheap
// and common case, then the full Bounds.
inline bool Clears(const Wave& w, double mu, const Point& a, const Point& b, double fa, double fb,
                   double tol) {
    if (std::min(fa, fb) < -tol) {
        return false;
    }
    if (b.theta - a.theta < 3.0) {
        const double da = w.s * a.cs - w.c * a.sn;
        const double db = w.s * b.cs - w.c * b.sn;
        if (!(da < 0 && db > 0)) {
            const double ea = w.x * a.xm, eb = w.x * b.xm;
            const double sa = w.s * a.sn + w.c * a.cs, sb = w.s * b.sn + w.c * b.cs;
            if (std::min(sa, sb) + (w.k + std::min(ea, eb)) >= -tol) {
                return true;
            }
        }
    }
    return Bounds(w, mu, a, b).lo >= -tol;
}

// The searches below split [a, b] in halves, keeping the halves still to be
// looked at on a stack of kSpanStack. A span is split only while wider than
// the narrowest width, at least (b - a) / 2^48 and 8 units in the last place
// of theta: the midpoint then lies strictly inside, each half is at most
// half the span plus half a unit in the last place, and so no span deeper
// than 49 halvings is split, while the stack holds at most one span per
// level plus the one being split. A full stack is a fault of this code:
// Push throws rather than write past it.
inline constexpr int kSpanStack = 64;

inline double NarrowestSplit(const Point& a, const Point& b, double min_width) {
    return std::max({min_width, 0x1p-48 * (b.theta - a.theta),
                     8 * std::numeric_limits<double>::epsilon() *
                         std::max(std::fabs(a.theta), std::fabs(b.theta))});
}

template <class Span>
inline void Push(Span (&stack)[kSpanStack], int& top, const Span& span) {
    if (top >= kSpanStack) {
        throw DesignError(DesignErrorKind::solver_bound, std::nullopt,
                          "the solver did not settle: a search split its interval beyond its "
                          "bound (please report these inputs)");
    }
    stack[top++] = span;
}

// The first angle in [a, b] at which f, not below -tol at a, falls below -tol:
// the root of f = 0 just before it (or a itself when f(a) <= 0). Sub-intervals
// are cleared by their lower bound; a dip narrower than min_width that the
// bounds cannot clear is passed over. Returns false when f stays above -tol.
// `guess`, where not 0, is where the root is expected.
inline bool FirstDrop(const Wave& f, const Base& base, const Point& a, const Point& b, double tol,
                      double min_width, Point& at, double guess = 0) {
    struct Span {
        Point l, r;
        double fl, fr;
    };
    Span stack[kSpanStack];
    int top = 0;
    const double fa = Value(f, a);
    if (fa < -tol) {
        at = a;
        return true;
    }
    const double narrowest = NarrowestSplit(a, b, min_width);
    Push(stack, top, Span{a, b, fa, Value(f, b)});
    const Wave slope = Derivative(f, base.mu);
    while (top > 0) {
        const Span s = stack[--top];
        const double width = s.r.theta - s.l.theta;
        if (s.fr < -tol) {
            // The first fall is in here: everything to the left is cleared.
            const bool falling = Bounds(slope, base.mu, s.l, s.r).hi < 0;
            if (falling || width <= narrowest) {
                if (s.fl <= 0) {
                    at = s.l;
                } else {
                    at = Root(f, base, s.l, s.fl, s.r, s.fr, 0, falling ? guess : 0);
                }
                return true;
            }
        } else {
            if (!(width > narrowest) || Clears(f, base.mu, s.l, s.r, s.fl, s.fr, tol)) {
                continue;
            }
        }
        const Point m = At(base, s.l.theta + width / 2);
        const double fm = Value(f, m);
        Push(stack, top, Span{m, s.r, fm, s.fr});  // right half after the left
        Push(stack, top, Span{s.l, m, s.fl, fm});
    }
    return false;
}

// The largest value of f over [a, b], if above `best`; otherwise `best`.
// With `where`, the angle of a larger value found is stored there (left as
// it was when `best` stays).
// Interior maxima are the roots of the slope, found by Root (Halley steps in
// the bracket) to 1e-9 rad, or 1e-6 of the exponential's decay length where
// that is shorter (a peak at the end of a fast transient): the value is then
// exact to second order.
inline double MaxOver(const Wave& f, const Base& base, const Point& a, const Point& b, double best,
                      double* where = nullptr) {
    // Keeps the larger value and, where asked, the angle it is at.
    const auto keep = [&](double value, const Point& at) {
        if (value > best) {
            best = value;
            if (where != nullptr) {
                *where = at.theta;
            }
        }
    };
    struct Span {
        Point l, r;
    };
    Span stack[kSpanStack];
    int top = 0;
    const double resolution = base.mu > 1e3 ? 1e-6 / base.mu : 1e-9;
    const double narrowest = NarrowestSplit(a, b, resolution);
    Push(stack, top, Span{a, b});
    keep(Value(f, a), a);
    keep(Value(f, b), b);
    const Wave slope = Derivative(f, base.mu);
    const Wave curve = Derivative(slope, base.mu);
    while (top > 0) {
        const Span s = stack[--top];
        const double width = s.r.theta - s.l.theta;
        if (!(width > 0) || Bounds(f, base.mu, s.l, s.r).hi <= best) {
            continue;
        }
        const Range g = Bounds(slope, base.mu, s.l, s.r);
        if (g.hi <= 0 || g.lo >= 0) {
            continue;  // monotone: the ends are counted
        }
        const double gl = Value(slope, s.l);
        const double gr = Value(slope, s.r);
        if (gl > 0 && gr < 0 && Bounds(curve, base.mu, s.l, s.r).hi < 0) {
            const Point p = Root(slope, base, s.l, gl, s.r, gr, resolution);
            keep(Value(f, p), p);
            continue;
        }
        const Point m = At(base, s.l.theta + width / 2);
        keep(Value(f, m), m);
        if (width <= narrowest) {
            continue;
        }
        Push(stack, top, Span{m, s.r});
        Push(stack, top, Span{s.l, m});
    }
    return best;
}

// Integrals over one whole piece, theta from theta0 to theta0 + h, of the
// products of the basis functions: sin^2, cos^2, sin cos, sin, cos, 1,
// X sin, X cos, X, X^2.
struct Integrals {
    double ss, cc, sc, s, c, one, xs, xc, x, xx;
};

// (z + expm1(-z)) / z and the integral of X^2 over [0, h] divided by h, for
// z = mu h, by their series where the closed forms would cancel.
inline double Q1(double z) {
    if (z < 0.5) {
        double term = 1, sum = 0;
        for (int n = 1; n < 30; ++n) {
            term *= -z / (n + 1);  // (-z)^n / (n+1)!
            sum -= term;
            if (std::fabs(term) < 1e-18 * std::fabs(sum)) {
                break;
            }
        }
        return sum;
    }
    return (z + elementary::Expm1(-z)) / z;
}

inline double Q2(double z) {
    if (z < 0.5) {
        // sum over n >= 2 of (2^n - 2) (-z)^n / (n+1)!
        double power = -z, fact = 2, pow2 = 2, sum = 0;  // (-z)^1, 2!, 2^1
        for (int n = 2; n < 40; ++n) {
            power *= -z;
            fact *= n + 1;
            pow2 *= 2;
            const double term = (pow2 - 2) * power / fact;
            sum += term;
            if (std::fabs(term) < 1e-18 * std::fabs(sum)) {
                break;
            }
        }
        return sum;
    }
    return -elementary::Expm1(-2 * z) / (2 * z) + 2 * elementary::Expm1(-z) / z + 1;
}

inline Integrals Integrate(double theta0, double h, double mu) {
    Integrals in{};
    const double mid = theta0 + h / 2;
    const double sh2 = elementary::Sin(h / 2);
    const elementary::SineCosine at_h = elementary::SinCos(h);
    const double sh = at_h.sin;
    const elementary::SineCosine at_mid = elementary::SinCos(mid);
    const elementary::SineCosine at_m2 = elementary::SinCos(2 * mid);
    in.one = h;
    in.s = 2 * at_mid.sin * sh2;
    in.c = 2 * at_mid.cos * sh2;
    in.ss = h / 2 - at_m2.cos * sh / 2;
    in.cc = h / 2 + at_m2.cos * sh / 2;
    in.sc = at_m2.sin * sh / 2;
    if (mu == 0) {
        return in;
    }
    const double z = mu * h;
    in.x = -h * Q1(z);
    in.xx = h * Q2(z);
    // J = integral over [0, h] of (exp(-mu u) - 1) exp(i u) du
    //   = -N (1 - i mu) / (1 + mu^2),  N = i e^{ih} expm1(-z) + mu (e^{ih} - 1),
    // then X sin and X cos are the imaginary and real parts of e^{i theta0} J.
    const double ch = at_h.cos;
    const double em = elementary::Expm1(-z);
    const double eh_re_m1 = -2 * sh2 * sh2;  // cos h - 1 without cancellation
    const double n_re = -sh * em + mu * eh_re_m1;
    const double n_im = ch * em + mu * sh;
    const double d = 1 / (1 + mu * mu);
    const double j_re = -(n_re + mu * n_im) * d;
    const double j_im = -(n_im - mu * n_re) * d;
    const elementary::SineCosine at_0 = elementary::SinCos(theta0);
    const double s0 = at_0.sin, c0 = at_0.cos;
    in.xc = c0 * j_re - s0 * j_im;
    in.xs = s0 * j_re + c0 * j_im;
    return in;
}

// The integral over the piece of f g.
inline double IntegrateProduct(const Integrals& in, const Wave& f, const Wave& g) {
    return f.s * g.s * in.ss + f.c * g.c * in.cc + (f.s * g.c + f.c * g.s) * in.sc +
           (f.s * g.k + f.k * g.s) * in.s + (f.c * g.k + f.k * g.c) * in.c + f.k * g.k * in.one +
           (f.s * g.x + f.x * g.s) * in.xs + (f.c * g.x + f.x * g.c) * in.xc +
           (f.k * g.x + f.x * g.k) * in.x + f.x * g.x * in.xx;
}

inline double IntegrateWave(const Integrals& in, const Wave& f) {
    return f.s * in.s + f.c * in.c + f.k * in.one + f.x * in.x;
}

}  // namespace korvan::design::detail

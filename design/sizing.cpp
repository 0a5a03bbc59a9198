// Sizing: the capacitor for a ripple target, the E12 value above it, and the
// secondary voltage for a load voltage target.
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "decimal.h"
#include "design.h"
#include "elementary.h"
#include "value_text.h"

namespace korvan::design {

namespace {

constexpr int kMaxSizingSteps = 200;
constexpr double kLargestCapacitor = 1e6;  // F

[[noreturn]] void Fail(DesignErrorKind kind, std::optional<Field> field, std::string detail) {
    throw DesignError(kind, field, std::move(detail));
}

void CheckTarget(double value, Field field) {
    if (!std::isfinite(value) || !(value > 0)) {
        Fail(DesignErrorKind::out_of_range, field,
             "must be greater than 0, not " + FormatPlain(value));
    }
}

double RippleAt(Inputs in, double cap) {
    in.cap = cap;
    return Solve(in).figures.ripple_peak_to_peak;
}

}  // namespace

double NextE12(double value) {
    if (!std::isfinite(value) || !(value > 0)) {
        Fail(DesignErrorKind::out_of_range, std::nullopt,
             "E12: the value must be a positive number, not " + FormatPlain(value));
    }
    static constexpr std::array<const char*, 12> kSeries = {"10", "12", "15", "18", "22", "27",
                                                            "33", "39", "47", "56", "68", "82"};
    // Only where the search starts: it looks a decade either side.
    const long long decade = static_cast<long long>(std::floor(std::log10(value)));
    // Each candidate is the double nearest its decimal value, as typed.
    for (long long d = decade - 1; d <= decade + 1; ++d) {
        for (const char* m : kSeries) {
            const double candidate = detail::DecimalToDouble(false, m, d - 1);
            if (candidate >= value) {
                return candidate;
            }
        }
    }
    Fail(DesignErrorKind::out_of_range, std::nullopt,
         "E12: no series value at or above " + FormatPlain(value));
}

double SizeCapacitor(const Inputs& inputs, double ripple) {
    CheckTarget(ripple, Field::ripple);
    Inputs in = inputs;
    in.cap = 0;
    Validate(in);
    if (RippleAt(in, 0) <= ripple) {
        return 0;
    }
    // A first guess from the ideal smoothing formula, then a bracket in log C.
    const double peak = std::sqrt(2.0) * in.volt;
    double c = peak / in.res / (PulseCount(in.circuit) * in.freq * ripple);
    double lo = 0, hi = 0;  // ripple(lo) > target >= ripple(hi)
    double r_lo = 0, r_hi = 0;
    const double r = RippleAt(in, c);
    if (r > ripple) {
        lo = c;
        r_lo = r;
        for (int i = 0;; ++i) {
            c *= 4;
            if (c > kLargestCapacitor || i > kMaxSizingSteps) {
                Fail(DesignErrorKind::impossible, Field::ripple,
                     "the target " + FormatPlain(ripple) + " V needs a capacitor beyond 1e6 F");
            }
            const double rc = RippleAt(in, c);
            if (rc <= ripple) {
                hi = c;
                r_hi = rc;
                break;
            }
            lo = c;
            r_lo = rc;
        }
    } else {
        hi = c;
        r_hi = r;
        for (int i = 0;; ++i) {
            c /= 4;
            const double rc = RippleAt(in, c);
            if (rc > ripple) {
                lo = c;
                r_lo = rc;
                break;
            }
            hi = c;
            r_hi = rc;
            if (i > kMaxSizingSteps) {
                return hi;
            }
        }
    }
    // Illinois on log(ripple) - log(target) against log C, which is nearly
    // straight; the upper end always meets the target.
    using elementary::Exp;
    using elementary::Log;
    const double target = Log(ripple);
    double x_lo = Log(lo), x_hi = Log(hi);
    double f_lo = Log(r_lo) - target, f_hi = Log(r_hi) - target;
    int side = 0;
    for (int i = 0; i < kMaxSizingSteps; ++i) {
        if (x_hi - x_lo <= 1e-12) {
            return Exp(x_hi) >= hi ? Exp(x_hi) : hi;
        }
        double x = (x_lo * f_hi - x_hi * f_lo) / (f_hi - f_lo);
        if (!(x > x_lo && x < x_hi)) {
            x = (x_lo + x_hi) / 2;
        }
        const double cx = Exp(x);
        const double rx = RippleAt(in, cx);
        const double fx = Log(rx) - target;
        if (rx <= ripple) {
            x_hi = x;
            f_hi = fx;
            hi = cx;
            if (side == 1) {
                f_lo /= 2;
            }
            side = 1;
        } else {
            x_lo = x;
            f_lo = fx;
            if (side == -1) {
                f_hi /= 2;
            }
            side = -1;
        }
    }
    Fail(DesignErrorKind::solver_bound, Field::ripple,
         "the capacitor for the target " + FormatPlain(ripple) +
             " V was not found within the step bound");
}

Answer Design(const Request& request) {
    Answer answer;
    Inputs& in = answer.inputs;
    in.circuit = request.circuit;
    in.freq = request.freq;
    in.drop = request.drop;
    in.diode_resistance = request.diode_resistance;
    in.winding_resistance = request.winding_resistance;
    in.res = request.res;
    const int voltages =
        (request.volt ? 1 : 0) + (request.line_volt ? 1 : 0) + (request.target_voltage ? 1 : 0);
    if (voltages != 1) {
        Fail(DesignErrorKind::out_of_range, std::nullopt,
             voltages == 0 ? "volt, line_volt, target_voltage: give one of them"
                           : "volt, line_volt, target_voltage: give only one of them");
    }
    if (request.cap && request.ripple) {
        Fail(DesignErrorKind::out_of_range, std::nullopt,
             "cap, ripple: give one of them, not both");
    }
    if (!request.cap && !request.ripple) {
        Fail(DesignErrorKind::out_of_range, std::nullopt, "cap, ripple: give one of them");
    }
    if (request.line_volt) {
        if (!IsThreePhase(request.circuit)) {
            Fail(DesignErrorKind::out_of_range, Field::line_volt,
                 "only for the three-phase circuits; give volt");
        }
        CheckTarget(*request.line_volt, Field::line_volt);
        in.volt = *request.line_volt / std::sqrt(3.0);
    } else if (request.volt) {
        in.volt = *request.volt;
    } else {
        CheckTarget(*request.target_voltage, Field::target_voltage);
        in.volt = 1;  // checked below with the others
    }
    if (request.ripple) {
        CheckTarget(*request.ripple, Field::ripple);
    } else {
        in.cap = *request.cap;
    }
    // The value checks of every other input, with a volt that conducts.
    {
        Inputs probe = in;
        if (request.target_voltage) {
            // Any secondary that conducts: the one found is well above the drops.
            probe.volt = std::isfinite(in.drop) ? 10 * (*request.target_voltage + 2 * in.drop) : 1;
        }
        Validate(probe);
    }

    // The design at one secondary voltage: the capacitor as given or sized.
    auto at_volt = [&](double volt, Inputs& design) {
        design = in;
        design.volt = volt;
        if (request.ripple) {
            design.cap = SizeCapacitor(design, *request.ripple);
        }
        return Solve(design);
    };

    if (request.target_voltage) {
        const double target = *request.target_voltage;
        answer.volt_sized = true;
        // The load voltage cannot exceed the peak open-circuit voltage, so
        // the answer is above this.
        const double factor =
            std::sqrt(2.0) * (in.circuit == Circuit::three_phase_bridge ? std::sqrt(3.0) : 1.0);
        const double drops =
            in.drop *
            (in.circuit == Circuit::bridge || in.circuit == Circuit::three_phase_bridge ? 2 : 1);
        double lo = (target + drops) / factor;
        Inputs design;
        double f_lo = at_volt(lo, design).figures.load_voltage_average - target;
        double hi = lo;
        double f_hi = f_lo;
        for (int i = 0; f_hi < 0; ++i) {
            if (i > kMaxSizingSteps) {
                Fail(DesignErrorKind::impossible, Field::target_voltage,
                     "no secondary voltage found for " + FormatPlain(target) + " V");
            }
            lo = hi;
            f_lo = f_hi;
            hi *= 2;
            f_hi = at_volt(hi, design).figures.load_voltage_average - target;
        }
        if (f_lo >= 0) {
            hi = lo;
            f_hi = f_lo;
        }
        // Illinois on the load voltage against volt; w_lo and w_hi are the
        // weighted values it interpolates, f_lo and f_hi the true ones.
        double w_lo = f_lo, w_hi = f_hi;
        int side = 0;
        for (int i = 0; f_hi != 0 && hi - lo > 1e-15 * hi; ++i) {
            if (i > kMaxSizingSteps) {
                Fail(DesignErrorKind::solver_bound, Field::target_voltage,
                     "the secondary voltage for " + FormatPlain(target) +
                         " V was not found within the step bound");
            }
            double x = (lo * w_hi - hi * w_lo) / (w_hi - w_lo);
            if (!(x > lo && x < hi)) {
                x = (lo + hi) / 2;
            }
            const double fx = at_volt(x, design).figures.load_voltage_average - target;
            if (fx >= 0) {
                hi = x;
                f_hi = w_hi = fx;
                if (side == 1) {
                    w_lo /= 2;
                }
                side = 1;
            } else {
                lo = x;
                f_lo = w_lo = fx;
                if (side == -1) {
                    w_hi /= 2;
                }
                side = -1;
            }
            if (std::fabs(fx) <= 1e-13 * target) {
                break;
            }
        }
        const double best = std::fabs(f_lo) < std::fabs(f_hi) ? lo : hi;
        answer.solution = at_volt(best, design);
        in = design;
    } else {
        Inputs design;
        answer.solution = at_volt(in.volt, design);
        in = design;
    }
    if (request.ripple) {
        answer.cap_sized = true;
        answer.e12_cap = in.cap > 0 ? NextE12(in.cap) : 0.0;
        Inputs e12 = in;
        e12.cap = answer.e12_cap;
        answer.e12_solution = Solve(e12);
    }
    return answer;
}

}  // namespace korvan::design

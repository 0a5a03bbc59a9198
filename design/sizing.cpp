// Sizing: the capacitor for a ripple target, the E12 value above it, and the
// secondary voltage for a load voltage target.
//
// Every search is one root finder (FindRoot) on an increasing function g of
// one unknown: from a first guess, steps towards the root until g changes
// sign, then the Illinois method inside that bracket. Every step stays
// inside the supported range of the unknown, and the steps have a bound: a
// search answers, refuses a target outside what the range allows
// (out_of_range, with the range), or says that it met its bound.
#include "sizing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "circuits.h"
#include "decimal.h"
#include "design.h"
#include "elementary.h"
#include "value_text.h"

namespace korvan::design {

namespace detail {

void CheckTarget(double value, Field field) {
    if (!std::isfinite(value) || !(value > 0)) {
        throw DesignError(DesignErrorKind::out_of_range, field,
                          "must be greater than 0, not " + FormatPlain(value));
    }
}

}  // namespace detail

namespace {

using detail::CheckTarget;
using detail::Sized;

constexpr int kMaxSearchSteps = 200;
// The load voltage found for a target is within this of it (relative), or
// of its round-off.
constexpr double kVoltTolerance = 1e-13;

[[noreturn]] void Fail(DesignErrorKind kind, std::optional<Field> field, std::string detail) {
    throw DesignError(kind, field, std::move(detail));
}

// What a search looks for, for its message when it meets its step bound:
// "<what> was not found within the step bound".
struct Search {
    Field field;
    std::string what;
};

[[noreturn]] void FailSearch(const Search& search) {
    Fail(DesignErrorKind::solver_bound, search.field,
         search.what + " was not found within the step bound");
}

// How a root is looked for: the unknown stays inside [lo, hi]; steps
// towards a bracket go `overshoot` (a share) beyond the root the secant
// predicts (at first with `slope`), and at least min_step, doubled at every
// step that does not bracket (so that a limit is reached in a few dozen
// steps); the search ends once the bracket is no wider than x_tol or a value
// is within g_tol of zero (either side, or with below_too false at or above
// zero only).
struct RootSearch {
    double lo, hi;
    double slope;
    double overshoot;
    double min_step;
    double x_tol, g_tol;
    bool below_too;
};

// The root of the increasing g, from x with g(x) = gx: steps towards it
// until g changes sign, then the Illinois method in that bracket (the secant
// through its ends, the value kept at an end halved each time that end stays
// twice running, so that the bracket closes from both sides; bisection when
// the secant leaves the bracket; a secant point within x_tol / 2 of an end
// moved to x_tol / 2 from it, so that a root that close is bracketed at the
// next step). The caller keeps what it needs of the trials. Returns false
// when g keeps its sign up to the limit it heads for (tried last).
template <class G>
bool FindRoot(G&& g, double x, double gx, const RootSearch& p, const Search& search) {
    auto done = [&](double value) {
        return value == 0 || (std::fabs(value) <= p.g_tol && (p.below_too || value >= 0));
    };
    if (done(gx)) {
        return true;
    }
    // A root between x_neg, where g < 0, and x_pos, where g >= 0.
    double x_neg = x, g_neg = gx, x_pos = x, g_pos = gx;
    double min_step = p.min_step;
    double slope = p.slope;
    for (int step = 0;; ++step) {
        if (step >= kMaxSearchSteps) {
            FailSearch(search);
        }
        const double limit = gx < 0 ? p.hi : p.lo;
        if (x == limit) {
            return false;
        }
        const double move = std::max(std::fabs(gx / slope) * (1 + p.overshoot), min_step);
        min_step *= 2;
        double next = gx < 0 ? std::min(x + move, p.hi) : std::max(x - move, p.lo);
        const double gn = g(next);
        if (done(gn)) {
            return true;
        }
        if ((gn >= 0) != (gx >= 0)) {
            x_neg = gn < 0 ? next : x;
            g_neg = gn < 0 ? gn : gx;
            x_pos = gn < 0 ? x : next;
            g_pos = gn < 0 ? gx : gn;
            break;
        }
        const double secant = (gn - gx) / (next - x);
        if (secant > 0 && std::isfinite(secant)) {
            slope = secant;
        }
        x = next;
        gx = gn;
    }
    double w_neg = g_neg, w_pos = g_pos;
    int side = 0;
    // Bisection, too, once two steps running have not halved the smallest
    // |g| (where round-off rules g the secant does no better than that), and
    // again after every further such step, so that the bracket still closes
    // within a few dozen steps whatever g does.
    double smallest = std::min(std::fabs(g_neg), std::fabs(g_pos));
    int stale = 0;
    for (int step = 0; std::fabs(x_pos - x_neg) > p.x_tol; ++step) {
        if (step >= kMaxSearchSteps) {
            FailSearch(search);
        }
        const double left = std::min(x_neg, x_pos);
        const double right = std::max(x_neg, x_pos);
        double t = (x_neg * w_pos - x_pos * w_neg) / (w_pos - w_neg);
        if (!(t > left && t < right) || stale >= 2) {
            t = (left + right) / 2;
        } else if (t < left + p.x_tol / 2) {
            t = left + p.x_tol / 2;
        } else if (t > right - p.x_tol / 2) {
            t = right - p.x_tol / 2;
        }
        const double gt = g(t);
        if (done(gt)) {
            break;
        }
        if (gt >= 0) {
            x_pos = t;
            w_pos = gt;
            if (side == 1) {
                w_neg /= 2;
            }
            side = 1;
        } else {
            x_neg = t;
            w_neg = gt;
            if (side == -1) {
                w_pos /= 2;
            }
            side = -1;
        }
        if (std::fabs(gt) <= smallest / 2) {
            stale = stale >= 2 ? 1 : 0;
        } else {
            ++stale;
        }
        smallest = std::min(smallest, std::fabs(gt));
    }
    return true;
}

// The drop along a path, and the peak EMF that drives it per volt.
double PathDrop(const Inputs& in) {
    return CircuitRowOf(in.circuit).diodes_per_path * in.drop;
}
double PeakFactor(const Inputs& in) {
    return CircuitRowOf(in.circuit).peak_factor;
}

// The round-off of the load voltage figures of a design, in volts: a few
// units in the last place of the load voltage's terms, which are those of the
// peak source voltage where the drops take most of it. A search cannot
// resolve its target better than this.
double LoadRoundOff(const Inputs& in, const Figures& f) {
    const double peak = PeakFactor(in) * in.volt;
    const double open = peak - PathDrop(in);
    return 4 * std::numeric_limits<double>::epsilon() * f.load_voltage_max *
           (open > 0 ? std::max(1.0, peak / open) : 1.0);
}

// ---------------------------------------------------------------------------
// The capacitor for a ripple target: g(log C) = log(target) - log(ripple(C)),
// increasing, nearly straight with slope 1 once the capacitor smooths.

// Capacitors at or below this act as absent (the model drops a time constant
// R C below 1e-15 of a radian), so the ripple there is the resistive load's.
double AbsentCapacitor(const Inputs& in) {
    return 1e-16 / (EquivalentLoadResistance(in) * in.freq);
}

// The solution of a trial, or none where a constant-current load empties
// the capacitor between the pulses (a capacitor or a voltage too small for
// that current: the search treats it as missing the target from below).
std::optional<Solution> SolveUnlessEmptied(const Inputs& in) {
    if (in.load_current == 0) {
        return Solve(in);
    }
    if (in.cap == 0) {
        return std::nullopt;
    }
    try {
        return Solve(in);
    } catch (const DesignError& error) {
        if (error.Kind() == DesignErrorKind::impossible &&
            error.FieldAtFault() == Field::load_current) {
            return std::nullopt;
        }
        throw;
    }
}

// The largest capacitor the sizing gives, so that its E12 neighbour is
// still inside the supported range.
static_assert(kMaxSizedTimeConstant == 8e6 && kMaxSizedTimeConstant * 27 / 22 < kMaxTimeConstant);
double LargestSizedCapacitor(const Inputs& in) {
    return kMaxSizedTimeConstant / (EquivalentLoadResistance(in) * in.freq);
}

// The smallest capacitor sized for a constant current: below it the
// ripple is that of no capacitor at all, which such a load cannot have.
static_assert(kMinSizedTimeConstant == 1e-3);
double SmallestSizedCapacitor(const Inputs& in) {
    return kMinSizedTimeConstant / (EquivalentLoadResistance(in) * in.freq);
}

// The capacitors a search may try, as logarithms.
double LowestLogCapacitor(const Inputs& in) {
    return elementary::Log(in.load_current > 0 ? SmallestSizedCapacitor(in) : AbsentCapacitor(in));
}

[[noreturn]] void FailRipple(const Inputs& in, double ripple, double smallest) {
    std::string why =
        "the least ripple of the capacitors it is sized to, up to res x cap x freq = "
        "8e6, " +
        FormatValue(LargestSizedCapacitor(in), "F") + " here";
    if (in.esr > 0) {
        why += "; with the esr " + FormatValue(in.esr, "Ω") +
               " the capacitor's current makes a ripple of its own that no capacitance removes";
    }
    Fail(DesignErrorKind::out_of_range, Field::ripple,
         RangeText(smallest, INFINITY, "V", Field::ripple, why) + ", not " + FormatPlain(ripple));
}

[[noreturn]] void FailRippleMetByAll(const Inputs& in, double ripple, double largest) {
    Fail(DesignErrorKind::out_of_range, Field::ripple,
         "must be below " + FormatValue(largest, "V") +
             " (the ripple of the smallest capacitor sized for a constant current, res x cap x "
             "freq = 1e-3, " +
             FormatValue(SmallestSizedCapacitor(in), "F") +
             " here: every capacitor meets a larger target; give cap instead), not " +
             FormatPlain(ripple));
}

// What a trial of the capacitor search gives: its solution; or, sizing the
// voltage as well, that no supported volt gives the target voltage with this
// capacitor, the load voltage staying below the target (beyond -1) or above
// it (+1).
struct CapacitorTrial {
    std::optional<Solution> solution;
    int beyond = 0;
    bool emptied = false;  // a constant current emptied the capacitor: too small
    // Beyond the capacitors supported at the volt the trial found (the load
    // as a resistance, and with it the largest capacitor, moves with the
    // volt): too large to be an answer, and heading for the search's limit.
    bool over_range = false;
};

// How CapacitorFor searches: from `guess`; `jitter` the relative tolerance of
// the trials' volt where they size it too (the ripple follows it); `none`
// whether no capacitor at all might meet the target.
struct CapacitorSearch {
    double guess;
    double jitter;
    bool none;
};

// The smallest capacitor with a ripple at most `ripple` for the design `in`
// (cap ignored). solve(trial) gives the CapacitorTrial of a trial design, and
// may set its volt (sizing both); refuse(cap) throws the refusal of a target
// voltage no supported volt gives with `cap`. The capacitance returned is
// one that was tried and met the target.
template <class SolveAt, class Refuse>
Sized CapacitorFor(const Inputs& in, double ripple, const CapacitorSearch& how_to, SolveAt&& solve,
                   Refuse&& refuse) {
    using elementary::Exp;
    using elementary::Log;
    const double lo = LowestLogCapacitor(in);
    const double hi = Log(LargestSizedCapacitor(in));
    const double target = Log(ripple);
    Sized best;  // the trial that met the target with the smallest capacitor
    double best_x = INFINITY;
    double last_ripple = 0;
    int last_beyond = 0;
    std::optional<double> beyond_cap;  // the last capacitor with no volt for the target
    double round_off = 0;              // of log ripple near the target
    bool over_range = false;           // a trial beyond the capacitors its volt allows
    bool solved = false;               // some trial had a steady state
    bool emptied = false;              // some trial's capacitor the current emptied
    auto g = [&](double x) {
        Sized trial;
        trial.inputs = in;
        // At the lower limit no capacitor, but where a constant current
        // needs one: then the smallest sized.
        trial.inputs.cap = x <= lo && in.load_current == 0 ? 0.0 : Exp(x);
        CapacitorTrial result = solve(trial.inputs);
        last_beyond = result.beyond;
        if (result.emptied) {
            emptied = true;
            return -1.0;
        }
        if (result.over_range) {
            over_range = true;
            return -1.0;
        }
        if (!result.solution) {
            beyond_cap = trial.inputs.cap;
            // A capacitor too small (the target voltage out of reach) fails,
            // one too large meets; neither is an answer.
            return result.beyond < 0 ? -1.0 : 1.0;
        }
        trial.solution = std::move(*result.solution);
        solved = true;
        last_ripple = trial.solution.figures.ripple_peak_to_peak;
        round_off = LoadRoundOff(trial.inputs, trial.solution.figures) / ripple;
        // The sign from the ripples themselves, which the logarithms may
        // round to the same value.
        const bool meets = last_ripple <= ripple;
        double value = target - Log(last_ripple);
        if (meets != (value >= 0)) {
            value = meets ? 0.0 : -std::numeric_limits<double>::denorm_min();
        }
        if (meets && x < best_x) {
            best = std::move(trial);
            best_x = x;
        }
        return value;
    };
    const Search search{Field::ripple,
                        "the capacitor for the target " + FormatPlain(ripple) + " V"};
    const double x = std::clamp(Log(how_to.guess), lo, hi);
    const double gx = g(x);
    const double g_tol = round_off + 8 * how_to.jitter;
    if (how_to.none && gx >= 0 && x > lo && last_beyond == 0) {
        // Smaller capacitors to look at: none at all, when that meets the
        // target too (where the ripple hardly changes with the capacitor,
        // round-off would otherwise end the search anywhere).
        const double g0 = g(lo);
        if (g0 >= 0 && last_beyond == 0) {
            return best;
        }
    }
    // To 1e-12 in log C: within 1e-12 relative above the exact capacitance;
    // or a capacitance that meets the target by less than the round-off of
    // the ripple (a ripple far below the load voltage is the difference of
    // nearly equal figures), log C moving about as much as log ripple.
    const RootSearch how{lo, hi, 1.0, 0.1, 1e-3, 1e-12, g_tol, false};
    if (!FindRoot(g, x, gx, how, search)) {
        // The sign held up to a limit, tried last: the largest capacitor
        // fails (no volt gives the target voltage, or the ripple is above
        // the target), or no capacitor at all meets the target.
        if (last_beyond != 0) {
            refuse(*beyond_cap);
            FailSearch(search);
        }
        if (!solved && emptied) {
            // Up to the largest capacitor the current empties it.
            Fail(DesignErrorKind::impossible, Field::load_current,
                 "the supply cannot deliver " + FormatValue(in.load_current, "A") +
                     " with any capacitor sized, up to res x cap x freq = 8e6 (" +
                     FormatValue(LargestSizedCapacitor(in), "F") +
                     " here): the capacitor empties between the pulses");
        }
        if (!solved) {
            FailSearch(search);
        }
        if (over_range || !(last_ripple <= ripple)) {
            FailRipple(in, ripple, last_ripple);
        }
        if (in.load_current > 0) {
            // Down to the smallest capacitor sized, which meets the target
            // too: so does every capacitor.
            FailRippleMetByAll(in, ripple, last_ripple);
        }
        return best;
    }
    if (best_x == INFINITY) {
        // Every capacitor that met the target was one for which no volt
        // gives the target voltage.
        if (beyond_cap) {
            refuse(*beyond_cap);
        }
        FailSearch(search);
    }
    return best;
}

// The ideal smoothing capacitor for a load voltage `load` and `ripple`:
// I / (p f C) = ripple.
double IdealCapacitor(const Inputs& in, double load, double ripple) {
    const double current = (in.res > 0 ? load / in.res : 0.0) + in.load_current;
    return current / (PulseCount(in.circuit) * in.freq * ripple);
}

// ---------------------------------------------------------------------------
// The secondary voltage for a load voltage target: g(volt) =
// load_voltage_average - target, increasing, nearly straight.

// The lowest volt inside the supported ranges: kVoltRange.min, or where the
// drops reach 0.999 of the peak (just above, for the rounding of the check).
double LowestVolt(const Inputs& in) {
    const double drops = PathDrop(in) / (kMaxDropShare * PeakFactor(in)) * (1 + 1e-12);
    return std::max(kVoltRange.min, drops);
}

// A search for the secondary voltage: the design found, or which way the
// target lies outside the load voltages of the supported volts.
struct VoltageSearch {
    std::optional<Sized> sized;
    int beyond = 0;  // -1: the target is below them; +1: above
    // The load voltages at the lowest and the highest volt, where tried.
    std::optional<double> at_lowest, at_highest;
    // With a constant current: the target lies in the gap between the volts
    // at which the capacitor empties between the pulses and the lowest that
    // delivers the current, whose load voltage this is (beyond is -1).
    std::optional<double> least_delivering;
    // No supported volt delivers the constant current with this capacitor.
    bool never_delivers = false;
};

// The secondary voltage for `target` with the capacitor of `in`, searched
// from `guess` (0: from the lowest voltage that could give the target).
VoltageSearch FindVoltage(const Inputs& in, double target, double guess) {
    const double lowest = LowestVolt(in);
    const double highest = kVoltRange.max;
    VoltageSearch out;
    Sized best;
    double best_error = INFINITY;
    double last_volt = 0;
    bool emptied = false;
    auto g = [&](double volt) {
        Sized trial;
        trial.inputs = in;
        trial.inputs.volt = volt;
        last_volt = volt;
        std::optional<Solution> solution = SolveUnlessEmptied(trial.inputs);
        if (!solution) {
            emptied = true;
            // A constant current the supply cannot deliver at this volt: the
            // load voltage is as good as 0.
            if (volt == lowest) {
                out.at_lowest = 0.0;
            }
            return -target;
        }
        trial.solution = std::move(*solution);
        const double load = trial.solution.figures.load_voltage_average;
        if (volt == lowest) {
            out.at_lowest = load;
        } else if (volt == highest) {
            out.at_highest = load;
        }
        const double value = load - target;
        if (std::fabs(value) < best_error) {
            best = std::move(trial);
            best_error = std::fabs(value);
        }
        return value;
    };
    const Search search{Field::target_voltage,
                        "the secondary voltage for " + FormatPlain(target) + " V"};
    // The load voltage never reaches the peak less the drops, so the answer
    // lies above this.
    const double above = (target + PathDrop(in)) / PeakFactor(in);
    if (above >= highest) {
        out.beyond = 1;
        return out;
    }
    double x = std::clamp(std::max(guess, above), lowest, highest);
    double gx = g(x);
    double floor = lowest;
    if (emptied) {
        // With a constant current the load voltage starts with a jump at the
        // lowest volt that delivers the current (below it the capacitor
        // empties between the pulses). That volt is found first, by doubling
        // and then bisection to 1e-12 of it: a target below the load voltage
        // there has no answer, and above it the search starts there.
        double empty = x;
        double full = x;
        for (;;) {
            if (full == highest) {
                out.never_delivers = true;
                return out;
            }
            empty = full;
            full = std::min(2 * full, highest);
            emptied = false;
            gx = g(full);
            if (!emptied) {
                break;
            }
        }
        // Once the load voltage at `full` is below the target, the root lies
        // above it, where the load voltage is continuous: the search can
        // start there.
        for (int step = 0; full - empty > 1e-12 * full && gx > 0; ++step) {
            if (step >= kMaxSearchSteps) {
                FailSearch(search);
            }
            const double middle = empty + (full - empty) / 2;
            emptied = false;
            const double g_middle = g(middle);
            if (emptied) {
                empty = middle;
            } else {
                full = middle;
                gx = g_middle;
            }
        }
        x = full;
        floor = full;
    }
    // The load voltage grows about as the peak less the drops.
    const double open = PeakFactor(in) * x - PathDrop(in);
    const double slope =
        open > 0 && gx + target > 0 ? (gx + target) * PeakFactor(in) / open : PeakFactor(in);
    // To kVoltTolerance of the target (or its round-off), or 1e-15 of the
    // voltage.
    const double g_tol =
        std::max(kVoltTolerance * target, LoadRoundOff(best.inputs, best.solution.figures));
    if (floor > lowest && gx > g_tol) {
        out.beyond = -1;
        out.least_delivering = gx + target;
        return out;
    }
    const RootSearch how{floor, highest, slope, 0.01, 1e-9 * x, 1e-15 * x, g_tol, true};
    if (!FindRoot(g, x, gx, how, search)) {
        out.beyond = last_volt == highest ? 1 : -1;  // the limit it headed for
        return out;
    }
    // Above the jump the load voltage is continuous in the volt: a bracket
    // closed on anything but the target would be a fault of the search.
    if (best_error > g_tol + 1e-9 * target) {
        FailSearch(search);
    }
    out.sized = std::move(best);
    return out;
}

// The refusal of a target voltage below the least at which the supply
// delivers its constant current with the capacitor given.
[[noreturn]] void FailLeastDelivering(const Inputs& in, double target, double least) {
    Fail(DesignErrorKind::out_of_range, Field::target_voltage,
         RangeText(least, INFINITY, "V", Field::target_voltage,
                   "the least load voltage at which the supply delivers " +
                       FormatValue(in.load_current, "A") + " with cap " + FormatValue(in.cap, "F") +
                       ": at a lower secondary voltage the capacitor empties between the pulses") +
             ", not " + FormatPlain(target));
}

}  // namespace

namespace detail {

// FindVoltage's design, or the refusal of the target with the range of load
// voltages the supported volts give.
Sized VoltageFor(const Inputs& in, double target, double guess) {
    VoltageSearch found = FindVoltage(in, target, guess);
    if (found.sized) {
        return std::move(*found.sized);
    }
    if (found.least_delivering) {
        FailLeastDelivering(in, target, *found.least_delivering);
    }
    if (found.never_delivers) {
        Fail(DesignErrorKind::impossible, Field::load_current,
             "the supply cannot deliver " + FormatValue(in.load_current, "A") + " with cap " +
                 FormatValue(in.cap, "F") + " at any secondary voltage up to " +
                 FormatValue(kVoltRange.max, "V") + ": the capacitor empties between the pulses");
    }
    const double lowest = LowestVolt(in);
    const double highest = kVoltRange.max;
    auto load_at = [&](double volt) {
        Inputs at = in;
        at.volt = volt;
        const std::optional<Solution> solution = SolveUnlessEmptied(at);
        return solution ? solution->figures.load_voltage_average : 0.0;
    };
    const double low = found.at_lowest ? *found.at_lowest : load_at(lowest);
    const double high = found.at_highest ? *found.at_highest : load_at(highest);
    Fail(DesignErrorKind::out_of_range, Field::target_voltage,
         RangeText(low, high, "V", Field::target_voltage,
                   "the load voltages of volt from " + FormatValue(lowest, "V") + " to " +
                       FormatValue(highest, "V") + " here") +
             ", not " + FormatPlain(target));
}

Sized SizeVoltage(const Inputs& inputs, double target, std::optional<double> ripple) {
    CheckTarget(target, Field::target_voltage);
    if (ripple) {
        CheckTarget(*ripple, Field::ripple);
    }
    ValidateValues(inputs, false);
    if (!ripple) {
        return VoltageFor(inputs, target, 0);
    }
    // With a ripple target there are two unknowns. The search is on the
    // capacitor, each trial at the voltage that gives the target: at the
    // target voltage the ripple falls as the capacitor grows. A capacitor
    // with which no supported volt gives the target counts as too small
    // when the load voltage stays below it (a larger capacitor raises the
    // load voltage), as large enough when above. The voltage moves little
    // and smoothly with log C, so each of its searches starts from the
    // straight line through the last two.
    std::array<double, 2> log_cap{}, volt{};
    int known = 0;
    auto at_target = [&](Inputs& trial) {
        const double x = trial.cap > 0 ? elementary::Log(trial.cap) : 0.0;
        double guess = known > 0 ? volt[1] : 0.0;
        if (known > 1 && trial.cap > 0 && log_cap[0] != log_cap[1]) {
            guess += (volt[1] - volt[0]) / (log_cap[1] - log_cap[0]) * (x - log_cap[1]);
        }
        CapacitorTrial out;
        VoltageSearch found;
        try {
            found = FindVoltage(trial, target, guess);
        } catch (const DesignError& error) {
            if (error.Kind() != DesignErrorKind::out_of_range ||
                error.FieldAtFault() != Field::cap) {
                throw;
            }
            out.over_range = true;
            return out;
        }
        if (found.least_delivering || found.never_delivers) {
            out.emptied = true;  // a larger capacitor delivers the current lower down
            return out;
        }
        if (!found.sized) {
            out.beyond = -found.beyond;  // the load voltage below a target above it
            return out;
        }
        trial.volt = found.sized->inputs.volt;
        if (trial.cap > 0) {
            log_cap = {log_cap[1], x};
            volt = {volt[1], trial.volt};
            known = std::min(known + 1, 2);
        }
        out.solution = std::move(found.sized->solution);
        return out;
    };
    // Where no capacitor gives the target voltage (out of reach with the
    // largest, or above it even with none), VoltageFor refuses it with the
    // range of load voltages there.
    auto refuse = [&](double cap) {
        Inputs at = inputs;
        at.cap = cap;
        VoltageFor(at, target, 0);
    };
    // Without a capacitor the load voltage of one or two pulses falls to 0,
    // so its ripple is at least its average; three pulses keep it above
    // half of the peak (a ripple above 0.6 of the average), six above cos 30
    // degrees of it (0.14). A ripple target below those shares of the target
    // voltage needs a capacitor, and the search need not try none.
    const int pulses = PulseCount(inputs.circuit);
    const double share = pulses <= 2 ? 1.0 : pulses == 3 ? 0.5 : 0.1;
    const CapacitorSearch how_to{IdealCapacitor(inputs, target, *ripple), kVoltTolerance,
                                 *ripple >= share * target && inputs.load_current == 0};
    // The capacitors searched are bounded by the load as a resistance, which
    // with a constant current depends on the voltage: the volt whose peak
    // less the drops is the target stands in for the one each trial finds.
    Inputs bounds = inputs;
    bounds.volt = (target + PathDrop(inputs)) / PeakFactor(inputs);
    return CapacitorFor(bounds, *ripple, how_to, at_target, refuse);
}

}  // namespace detail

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
    const double guess = IdealCapacitor(in, PeakFactor(in) * in.volt - PathDrop(in), ripple);
    auto solve = [](const Inputs& trial) {
        std::optional<Solution> solution = SolveUnlessEmptied(trial);
        const bool emptied = !solution;
        return CapacitorTrial{std::move(solution), 0, emptied};
    };
    auto never = [](double) {};
    return CapacitorFor(in, ripple, CapacitorSearch{guess, 0, in.load_current == 0}, solve, never)
        .inputs.cap;
}

Inputs SizeSecondaryVoltage(const Inputs& inputs, double target, std::optional<double> ripple) {
    return detail::SizeVoltage(inputs, target, ripple).inputs;
}

}  // namespace korvan::design

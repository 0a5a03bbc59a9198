// The periodic steady state: marching piece by piece over a pulse, the
// Newton solve of the one-pulse map, and the figures and waveform.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "circuit.h"
#include "design.h"
#include "elementary.h"
#include "value_text.h"
#include "waves.h"

namespace korvan::design {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

const std::array<FigureInfo, kFigureCount> kFigureTable = {{
    {"load_voltage_average", "Load voltage, average", "V", &Figures::load_voltage_average},
    {"load_voltage_max", "Load voltage, maximum", "V", &Figures::load_voltage_max},
    {"load_voltage_min", "Load voltage, minimum", "V", &Figures::load_voltage_min},
    {"ripple_peak_to_peak", "Ripple, peak to peak", "V", &Figures::ripple_peak_to_peak},
    {"ripple_rms", "Ripple, RMS", "V", &Figures::ripple_rms},
    {"ripple_factor", "Ripple factor", "", &Figures::ripple_factor},
    {"load_current_average", "Load current, average", "A", &Figures::load_current_average},
    {"load_power", "Load power", "W", &Figures::load_power},
    {"diode_current_average", "Diode current, average", "A", &Figures::diode_current_average},
    {"diode_current_rms", "Diode current, RMS", "A", &Figures::diode_current_rms},
    {"diode_current_peak", "Diode current, peak", "A", &Figures::diode_current_peak},
    {"diode_conduction_angle", "Diode conduction angle", "°", &Figures::diode_conduction_angle},
    {"diode_reverse_voltage_peak", "Diode reverse voltage, peak", "V",
     &Figures::diode_reverse_voltage_peak},
    {"winding_current_rms", "Winding current, RMS", "A", &Figures::winding_current_rms},
    {"winding_current_peak", "Winding current, peak", "A", &Figures::winding_current_peak},
    {"transformer_rating", "Transformer rating", "VA", &Figures::transformer_rating},
    {"source_power", "Source power", "W", &Figures::source_power},
    {"power_factor", "Power factor", "", &Figures::power_factor},
    {"efficiency", "Efficiency", "", &Figures::efficiency},
}};

namespace {

[[noreturn]] void Fail(DesignErrorKind kind, std::optional<Field> field, std::string detail) {
    throw DesignError(kind, field, std::move(detail));
}

[[noreturn]] void FailValue(Field field, std::string detail) {
    Fail(DesignErrorKind::out_of_range, field, std::move(detail));
}

void CheckFinite(double value, Field field) {
    if (!std::isfinite(value)) {
        FailValue(field, "must be a finite number, not " + FormatPlain(value));
    }
}

void CheckPositive(double value, Field field) {
    CheckFinite(value, field);
    if (!(value > 0)) {
        FailValue(field, "must be greater than 0, not " + FormatPlain(value));
    }
}

void CheckNotNegative(double value, Field field) {
    CheckFinite(value, field);
    if (value < 0) {
        FailValue(field, "must not be negative, not " + FormatPlain(value));
    }
}

}  // namespace

void Validate(const Inputs& in) {
    if (static_cast<std::size_t>(in.circuit) >= kCircuitCount) {
        Fail(DesignErrorKind::out_of_range, std::nullopt, "circuit: not one of the five circuits");
    }
    CheckPositive(in.volt, Field::volt);
    CheckPositive(in.freq, Field::freq);
    CheckNotNegative(in.drop, Field::drop);
    CheckNotNegative(in.diode_resistance, Field::diode_resistance);
    CheckNotNegative(in.winding_resistance, Field::winding_resistance);
    CheckNotNegative(in.cap, Field::cap);
    CheckPositive(in.res, Field::res);
    const detail::Model m = detail::MakeModel(in);
    if (!std::isfinite(m.vm) || !std::isfinite(m.omega) || !std::isfinite(m.path_drop) ||
        !std::isfinite(m.r) || !(m.gl > 0) || !std::isfinite(m.wc) || !std::isfinite(m.scale)) {
        Fail(DesignErrorKind::out_of_range, std::nullopt,
             "the inputs are out of range: a derived value is not a finite number");
    }
    if (m.path_drop >= m.scale) {
        const bool two = m.network || in.circuit == Circuit::bridge;
        std::string path = two ? "2 x " + FormatPlain(in.drop) + " V" : FormatPlain(in.drop) + " V";
        std::string peak = m.network ? "the peak line voltage sqrt(6) x volt = "
                                     : "the peak voltage sqrt(2) x volt = ";
        Fail(DesignErrorKind::impossible, std::nullopt,
             "the diodes never conduct: the drop along a conducting path (" + path +
                 ") is at or above " + peak + FormatPlain(m.scale) + " V");
    }
}

namespace detail {
namespace {

constexpr int kMaxEventsPerPulse = 256;
constexpr int kMaxNewtonSteps = 100;

// How well a set fits the state at one angle: >= 0 when every margin is at
// least -tol (times its gain) there and each one that is at zero is not below
// -tol a moment later; otherwise the worst violation in units of the
// tolerance. The moment is 40 decay lengths of the piece's exponential
// (whose start carries the round-off of the state), at least 1e-10 and at
// most 1e-6 rad: a set that lasts less than that may be passed over, at a
// cost below 1e-6 of a radian's worth of the figures.
double Fit(const Model& m, unsigned mask, double theta, double v, Piece& piece,
           MarginSet& margins) {
    piece = MakePiece(m, mask, theta, v);
    const Point p = At(piece.base, theta);
    double worst = 0;
    if (m.wc > 0 && piece.clamped) {
        const double gap = std::fabs(Value(piece.v, p) - v);
        if (gap > m.tol_join) {
            worst = std::min(worst, -gap / m.tol_join);
        }
    }
    Margins(m, piece, margins);
    bool probed = false;
    Point later{};
    for (int i = 0; i < margins.count; ++i) {
        const double value = Value(margins.wave[i], p);
        const double tol = m.tol * margins.gain[i];
        if (value < -tol) {
            worst = std::min(worst, value / tol);
        } else if (value <= tol) {
            if (!probed) {
                const double mu = piece.base.mu;
                const double step = mu > 0 ? std::clamp(40 / mu, 1e-10, 1e-6) : 1e-6;
                later = At(piece.base, theta + step);
                probed = true;
            }
            const double next = Value(margins.wave[i], later);
            if (next < -tol) {
                worst = std::min(worst, -1 + next / tol * 1e-6);
            }
        }
    }
    return worst;
}

// The set that holds just after `theta` for the state v: `first` if it fits,
// else the best fitting of all sets.
unsigned ChooseSet(const Model& m, double theta, double v, unsigned first, Piece& piece,
                   MarginSet& margins) {
    if (Fit(m, first, theta, v, piece, margins) >= 0) {
        return first;
    }
    std::array<unsigned, 32> candidates;
    const int n = Candidates(m, candidates);
    double best_fit = -INFINITY;
    unsigned best = first;
    for (int c = 0; c < n; ++c) {
        if (candidates[c] == first) {
            continue;
        }
        const double fit = Fit(m, candidates[c], theta, v, piece, margins);
        if (fit >= 0) {
            return candidates[c];
        }
        if (fit > best_fit) {
            best_fit = fit;
            best = candidates[c];
        }
    }
    Fit(m, best, theta, v, piece, margins);
    return best;
}

// For each piece of a march, the margin that ended it and the angle where:
// searched first in the next march from a nearby state, so that the piece's
// end is known early and the other margins are cleared over a short span,
// and its root search starts from the angle it had (0 where none is known).
struct EndingMargins {
    std::array<signed char, 16> margin{};
    std::array<double, 16> theta{};
};

struct MarchResult {
    double v_end = 0;
    double decay = 0;      // sum of mu h over the pieces with a capacitor
    bool clamped = false;  // some piece tied the capacitor to the source
    int events = 0;
    unsigned first_mask = 0;
    EndingMargins ending{};
};

// Marches from theta0 to theta1 starting with the load voltage v0 (ignored
// without a capacitor), calling visit(piece, start, end) for each piece.
template <class Visit>
MarchResult March(const Model& m, double theta0, double theta1, double v0, unsigned hint,
                  const EndingMargins& ending, int max_events, Visit&& visit) {
    MarchResult out;
    double v = v0;
    if (m.wc > 0 && m.clamp) {
        // With no resistance in the paths the capacitor cannot stay below
        // what the source holds it at.
        const double open = OpenVoltage(m, theta0);
        if (v < open) {
            v = open;
            out.clamped = true;
        }
    }
    Piece piece;
    MarginSet margins;
    unsigned mask = ChooseSet(m, theta0, v, hint, piece, margins);
    out.first_mask = mask;
    double theta = theta0;
    const double min_width = 1e-14 * (theta1 - theta0);
    for (;;) {
        const Point start = At(piece.base, theta);
        Point end = At(piece.base, theta1);
        int hit = -1;
        const std::size_t piece_index = static_cast<std::size_t>(out.events);
        const bool known = piece_index < ending.margin.size();
        const int first = known ? ending.margin[piece_index] : 0;
        for (int n = 0; n < margins.count; ++n) {
            const int i = (n + first) % margins.count;
            Wave& f = margins.wave[i];
            {
                // A margin that starts below zero by no more than the
                // round-off of the state (scaled by its gain) starts at zero:
                // the diode is switching.
                const double at_start = Value(f, start);
                if (at_start < 0 && at_start >= -10 * m.tol * margins.gain[i]) {
                    f.k -= at_start;
                    f.x -= at_start;
                }
            }
            // The tolerance: the state's, or the round-off of the margin's terms.
            const double tol = std::max(
                m.tol, 1e-14 * (std::fabs(f.s) + std::fabs(f.c) + std::fabs(f.k) + std::fabs(f.x)));
            Point at{};
            const double guess = n == 0 && known ? ending.theta[piece_index] : 0;
            if (FirstDrop(f, piece.base, start, end, tol, min_width, at, guess)) {
                end = at;
                hit = i;
            }
        }
        visit(piece, start, end);
        if (piece.clamped) {
            out.clamped = true;
        } else if (m.wc > 0) {
            out.decay += piece.base.mu * (end.theta - theta);
        }
        if (piece_index < out.ending.margin.size()) {
            out.ending.margin[piece_index] = static_cast<signed char>(hit < 0 ? 0 : hit);
            out.ending.theta[piece_index] = hit < 0 ? 0 : end.theta;
        }
        if (hit < 0) {
            out.v_end = Value(piece.v, end);
            return out;
        }
        if (++out.events > max_events) {
            throw DesignError(
                DesignErrorKind::solver_bound, std::nullopt,
                "the solver did not settle: more switching events than its bound in one pulse "
                "(please report these inputs)");
        }
        v = Value(piece.v, end);
        theta = end.theta;
        mask = ChooseSet(m, theta, v, Toggle(m, mask, hit), piece, margins);
    }
}

struct Steady {
    Model model;
    double v0 = 0;
    unsigned mask0 = 0;
    EndingMargins ending{};
    int iterations = 0;
};

Steady FindSteadyState(const Inputs& in) {
    Steady st;
    st.model = MakeModel(in);
    const Model& m = st.model;
    const double pulse = 2 * kPi / m.pulses;
    auto none = [](const Piece&, const Point&, const Point&) {};
    if (m.wc == 0) {
        st.mask0 = March(m, 0, pulse, 0, 0, EndingMargins{}, kMaxEventsPerPulse, none).first_mask;
        return st;
    }
    double lo = 0;
    double hi = m.peak_open;
    if (m.clamp) {
        lo = std::max(lo, OpenVoltage(m, 0));
    }
    // First guess: the peak less the circuit's share of the ideal ripple
    // I / (p f C) (see CircuitRow::first_guess_share).
    const double share = CircuitRowOf(m.circuit).first_guess_share;
    const double ripple = m.peak_open * m.gl / m.wc * (2 * kPi / m.pulses);
    double v = hi - std::min(0.5 * hi, share * ripple);
    v = std::max(v, lo);
    unsigned hint = 0;
    EndingMargins ending{};
    double last_step = 0;
    for (int step = 1;; ++step) {
        if (step > kMaxNewtonSteps) {
            throw DesignError(
                DesignErrorKind::solver_bound, std::nullopt,
                "the solver did not settle: the periodic state was not found within its step "
                "bound (please report these inputs)");
        }
        const MarchResult r = March(m, 0, pulse, v, hint, ending, kMaxEventsPerPulse, none);
        hint = r.first_mask;
        ending = r.ending;
        const double f = r.v_end - v;  // P(v) - v, decreasing in v
        st.iterations = step;
        if (f > 0) {
            lo = v;
        } else {
            hi = v;
        }
        // 1 - P'(v): P' is exp(-decay), or 0 once the capacitor was clamped.
        const double gain = r.clamped ? 1.0 : -elementary::Expm1(-r.decay);
        // Steps below this are round-off of the closed forms; the second term
        // lets a load voltage far below the source voltage converge as well.
        const double tiny = 1e-16 * m.scale + 1e-15 * m.peak_open;
        if (std::fabs(f) <= 0.25 * tiny * gain) {
            st.v0 = v;
            st.mask0 = hint;
            st.ending = ending;
            return st;
        }
        double next = gain > 0 ? v + f / gain : (lo + hi) / 2;
        if (!(next >= lo && next <= hi)) {
            next = (lo + hi) / 2;
        }
        // Converged when the step, or the error after it that quadratic
        // convergence predicts from the last two steps, is below tiny. The
        // figures' march checks that the period closes.
        const double this_step = std::fabs(next - v);
        const bool quadratic =
            last_step > 0 && this_step < 1e-3 * last_step &&
            this_step * (this_step / (last_step * last_step)) * this_step <= 0.1 * tiny;
        if (this_step <= tiny || hi - lo <= tiny || quadratic) {
            st.v0 = next;
            st.mask0 = hint;
            st.ending = ending;
            return st;
        }
        last_step = this_step;
        v = next;
    }
}

// Sums over one pulse for the figures.
struct Sums {
    double v = 0, v2 = 0, dv2 = 0, cap_current = 0;
    double vmax = -INFINITY, vmin = INFINITY;
    double id = 0, id2 = 0, id_peak = 0, on_time = 0;
    double iw2 = 0, iw_peak = 0, power = 0;
    double reverse_peak = -INFINITY;
};

void Accumulate(const Model& m, const Piece& piece, const Point& a, const Point& b, double ref,
                Sums& s) {
    const double h = b.theta - a.theta;
    if (!(h > 0)) {
        return;
    }
    const Integrals in = Integrate(a.theta, h, piece.base.mu);
    const Wave& v = piece.v;
    s.v += IntegrateWave(in, v);
    s.v2 += IntegrateProduct(in, v, v);
    const Wave dv = v - Constant(ref);
    s.dv2 += IntegrateProduct(in, dv, dv);
    s.cap_current += IntegrateWave(in, piece.i - m.gl * v);
    s.vmax = MaxOver(v, piece.base, a, b, s.vmax);
    s.vmin = -MaxOver(-v, piece.base, a, b, -s.vmin);

    std::array<Wave, kMaxBranches> branch;
    const unsigned on = BranchCurrents(m, piece, branch);
    for (int k = 0; k < m.branches; ++k) {
        if (on & (1u << k)) {
            const double w = m.branch_weight;
            s.id += w * IntegrateWave(in, branch[k]);
            s.id2 += w * IntegrateProduct(in, branch[k], branch[k]);
            s.id_peak = MaxOver(branch[k], piece.base, a, b, s.id_peak);
            s.on_time += w * h;
        }
    }
    std::array<Wave, kMaxPaths> winding;
    WindingCurrents(m, branch, winding);
    for (int k = 0; k < m.windings; ++k) {
        s.iw2 += IntegrateProduct(in, winding[k], winding[k]);
        s.power += IntegrateProduct(in, WindingEmf(m, k), winding[k]);
        if (winding[k].s != 0 || winding[k].c != 0 || winding[k].k != 0 || winding[k].x != 0) {
            s.iw_peak = MaxOver(winding[k], piece.base, a, b, s.iw_peak);
            s.iw_peak = MaxOver(-winding[k], piece.base, a, b, s.iw_peak);
        }
    }
    std::array<Wave, kMaxBranches> reverse;
    const unsigned fixed = ReverseVoltages(m, piece, branch, reverse);
    for (int k = 0; k < m.branches; ++k) {
        if (fixed & (1u << k)) {
            s.reverse_peak = MaxOver(reverse[k], piece.base, a, b, s.reverse_peak);
        }
    }
}

}  // namespace
}  // namespace detail

Solution Solve(const Inputs& inputs) {
    using namespace detail;
    Validate(inputs);
    const Steady st = FindSteadyState(inputs);
    const Model& m = st.model;
    const double pulse = 2 * kPi / m.pulses;
    Sums s;
    const double ref = st.v0;
    const MarchResult r = March(m, 0, pulse, st.v0, st.mask0, st.ending, kMaxEventsPerPulse,
                                [&](const Piece& piece, const Point& a, const Point& b) {
                                    Accumulate(m, piece, a, b, ref, s);
                                });
    Solution sol;
    Figures& f = sol.figures;
    const double length = pulse;
    f.load_voltage_average = s.v / length;
    f.load_voltage_max = s.vmax;
    f.load_voltage_min = s.vmin + 0.0;  // never -0
    f.ripple_peak_to_peak = s.vmax - s.vmin;
    const double shift = f.load_voltage_average - ref;
    f.ripple_rms = std::sqrt(std::max(0.0, s.dv2 / length - shift * shift));
    f.load_current_average = f.load_voltage_average * m.gl;
    f.load_power = s.v2 / length * m.gl;
    f.diode_current_average = s.id / (length * m.diodes);
    f.diode_current_rms = std::sqrt(s.id2 / (length * m.diodes));
    f.diode_current_peak = s.id_peak;
    f.diode_conduction_angle = s.on_time * m.pulses / m.diodes * (180 / kPi);
    f.diode_reverse_voltage_peak = s.reverse_peak;
    f.winding_current_rms = std::sqrt(s.iw2 / (length * m.windings));
    f.winding_current_peak = s.iw_peak;
    f.transformer_rating = m.windings * m.volt * f.winding_current_rms;
    f.source_power = s.power / length;
    if (!(f.source_power > 0) || !(f.load_voltage_average > 0)) {
        throw DesignError(
            DesignErrorKind::impossible, std::nullopt,
            "the diodes never conduct: the drop along a conducting path is too close to the peak "
            "voltage that drives it for any current to flow");
    }
    f.ripple_factor = f.ripple_rms / f.load_voltage_average;
    f.power_factor = f.source_power / f.transformer_rating;
    f.efficiency = f.load_power / f.source_power;

    Diagnostics& d = sol.diagnostics;
    d.periodicity_error = m.wc > 0 ? std::fabs(r.v_end - st.v0) / f.load_voltage_max : 0.0;
    d.capacitor_current_average = s.cap_current / length;
    d.iterations = st.iterations;
    d.events = r.events;
    return sol;
}

void SampleWaveform(const Inputs& inputs, WaveformPoint* points, std::size_t count) {
    using namespace detail;
    if (count < 2) {
        throw DesignError(DesignErrorKind::out_of_range, std::nullopt,
                          "waveform: at least 2 points are needed");
    }
    Validate(inputs);
    const Steady st = FindSteadyState(inputs);
    const Model& m = st.model;
    const std::size_t n = count;
    const double step = 2 * kPi / static_cast<double>(n - 1);
    std::size_t next = 0;
    auto sample = [&](const Piece& piece, const Point&, const Point& b) {
        std::array<Wave, kMaxBranches> branch;
        std::array<Wave, kMaxPaths> winding;
        BranchCurrents(m, piece, branch);
        WindingCurrents(m, branch, winding);
        const bool last_piece = b.theta >= 2 * kPi;
        while (next < n) {
            const double theta = next + 1 == n ? 2 * kPi : static_cast<double>(next) * step;
            if (theta > b.theta || (theta == b.theta && !last_piece)) {
                break;
            }
            const Point p = At(piece.base, theta);
            WaveformPoint& out = points[next];
            out.time = theta / m.omega;
            out.load_voltage = Value(piece.v, p);
            out.diode_current = Value(branch[0], p);
            out.winding_current = Value(winding[0], p);
            out.source_voltage = {};
            for (int k = 0; k < m.windings; ++k) {
                out.source_voltage[k] = Value(WindingEmf(m, k), p);
            }
            ++next;
        }
    };
    March(m, 0, 2 * kPi, st.v0, st.mask0, st.ending, kMaxEventsPerPulse * m.pulses, sample);
}

}  // namespace korvan::design

// The supply around the rectifier: the transformer from its nameplate, the
// mains tolerance, a constant-current load and the regulator's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "design.h"
#include "seeded_random.h"

namespace korvan::design {
namespace {

using test_support::Random;

// ---- The nameplate -------------------------------------------------------------

struct NameplateCase {
    Circuit circuit;
    bool line;        // rated_line_volt rather than rated_volt
    bool va;          // rated_va rather than rated_current
    bool regulation;  // regulation rather than no_load_volt
    double rated;     // as given
    double rating;    // VA or A
    double load;      // regulation per cent or no-load volts, as given
};

// The model is an EMF at the no-load voltage behind the resistance that
// leaves the rated voltage at the winding's terminals at the rated current.
TEST(Nameplate, TheWindingGivesItsRatedVoltageAtItsRatedCurrent) {
    const NameplateCase cases[] = {
        {Circuit::bridge, false, true, true, 15, 30, 20},
        {Circuit::half_wave, false, false, false, 9, 0.5, 11.2},
        {Circuit::full_wave, false, true, true, 12, 24, 8},  // 12-0-12 V, 24 VA: 1 A each half
        {Circuit::three_phase_half_wave, false, false, true, 230, 4, 5},
        {Circuit::three_phase_bridge, true, true, false, 400, 3000, 420},
    };
    for (const NameplateCase& c : cases) {
        Request q;
        q.circuit = c.circuit;
        (c.line ? q.rated_line_volt : q.rated_volt) = c.rated;
        (c.va ? q.rated_va : q.rated_current) = c.rating;
        (c.regulation ? q.regulation : q.no_load_volt) = c.load;
        q.cap = 1e-3;
        q.res = 100;
        const Answer a = Design(q);
        SCOPED_TRACE(std::string(CircuitName(c.circuit)));
        const double to_phase = c.line ? 1 / std::sqrt(3.0) : 1.0;
        const double rated = c.rated * to_phase;
        const double no_load = c.regulation ? rated * (1 + c.load / 100) : c.load * to_phase;
        const double current = c.va ? c.rating / (WindingCount(c.circuit) * rated) : c.rating;
        EXPECT_TRUE(a.from_nameplate);
        EXPECT_NEAR(a.rated_current, current, 1e-15 * current);
        EXPECT_NEAR(a.inputs.volt, no_load, 1e-15 * no_load);
        // The terminal voltage at the rated current into a resistor.
        EXPECT_NEAR(a.inputs.volt - a.inputs.winding_resistance * current, rated, 1e-13 * rated);
        EXPECT_NEAR(a.solution.figures.transformer_load,
                    a.solution.figures.winding_current_rms / current, 1e-15);
    }
}

// A nameplate and the volt and resistance it stands for are the same design.
TEST(Nameplate, IsTheDesignOfItsEmfAndResistance) {
    Request q;
    q.circuit = Circuit::bridge;
    q.rated_volt = 15;
    q.rated_va = 30;
    q.regulation = 20;
    q.cap = 2.2e-3;
    q.load_current = 1;
    const Answer a = Design(q);
    Request same;
    same.circuit = Circuit::bridge;
    same.volt = 18;
    same.winding_resistance = 1.5;  // (18 - 15) V / 2 A
    same.cap = 2.2e-3;
    same.load_current = 1;
    const Answer b = Design(same);
    for (const FigureInfo& info : kFigureTable) {
        if (info.optional || info.start_up) {
            continue;
        }
        EXPECT_NEAR(a.solution.figures.*info.member, b.solution.figures.*info.member,
                    1e-12 * std::max(1.0, std::fabs(b.solution.figures.*info.member)))
            << info.key;
    }
    EXPECT_TRUE(std::isnan(b.solution.figures.transformer_load));
}

// ---- The constant-current load ------------------------------------------------------

Inputs CurrentLoad(Circuit circuit, double current, double cap) {
    Inputs in;
    in.circuit = circuit;
    in.volt = 12;
    in.drop = 0.7;
    in.diode_resistance = 0.02;
    in.winding_resistance = 0.3;
    in.cap = cap;
    in.load_current = current;
    return in;
}

// Between the pulses a constant current empties a capacitor along a line:
// with no resistance in the paths and a large capacitor, the ripple is the
// charge of one pulse's interval over the capacitor (less the short stretch
// where the capacitor follows the source's crest, about the square root of
// the ripple over the peak).
TEST(ConstantCurrent, RippleTendsToTheChargeOverTheCapacitor) {
    for (Circuit c : kCircuits) {
        Inputs in = CurrentLoad(c, 1.0, 1000.0);
        in.drop = 0;
        in.diode_resistance = 0;
        in.winding_resistance = 0;
        const Figures f = Solve(in).figures;
        const double ratio = f.ripple_peak_to_peak * in.cap * PulseCount(c) * in.freq;
        SCOPED_TRACE(std::string(CircuitName(c)));
        EXPECT_NEAR(ratio, 1.0, 3e-3);
        EXPECT_NEAR(f.load_current_average, 1.0, 1e-12);
        EXPECT_NEAR(f.load_power, f.load_voltage_average, 1e-12 * f.load_power);
    }
}

// A resistor far above the load voltage over the current changes nothing a
// figure shows: the current alone is the limit of the two together.
TEST(ConstantCurrent, AloneIsTheLimitOfAVeryLargeResistorBesideIt) {
    for (Circuit c : kCircuits) {
        const Inputs alone = CurrentLoad(c, 0.5, 2.2e-3);
        Inputs both = alone;
        both.res = 1e7;
        const Figures a = Solve(alone).figures;
        const Figures b = Solve(both).figures;
        SCOPED_TRACE(std::string(CircuitName(c)));
        for (const FigureInfo& info : kFigureTable) {
            if (!info.optional && !info.start_up) {
                EXPECT_NEAR(a.*info.member, b.*info.member,
                            1e-5 * std::max(1.0, std::fabs(a.*info.member)))
                    << info.key;
            }
        }
    }
}

// Energy: what the windings deliver is what the load takes plus the diodes',
// the windings' and the ESR's losses; the capacitor's current is what the diodes give
// less the load's, with no average.
void ExpectBalanced(const Inputs& in, const Figures& f) {
    const int diodes = DiodeCount(in.circuit);
    const int windings = WindingCount(in.circuit);
    const double losses =
        diodes * (in.drop * f.diode_current_average +
                  in.diode_resistance * f.diode_current_rms * f.diode_current_rms) +
        windings * in.winding_resistance * f.winding_current_rms * f.winding_current_rms +
        f.capacitor_power;
    EXPECT_NEAR(f.source_power, f.load_power + losses, 1e-9 * f.source_power);
    // Each path carries the load's whole current while it conducts; in the
    // one-phase circuits with a capacitor no two paths conduct at once, so
    // the capacitor's mean square is the paths' less the load's.
    if (!IsThreePhase(in.circuit) && in.res == 0) {
        const int paths = in.circuit == Circuit::half_wave ? 1 : 2;
        const double mean_square =
            paths * f.diode_current_rms * f.diode_current_rms - in.load_current * in.load_current;
        EXPECT_NEAR(f.capacitor_current_rms * f.capacitor_current_rms, mean_square,
                    1e-7 * mean_square);
    }
}

TEST(ConstantCurrent, RandomDesignsBalanceTheirEnergyAndCharge) {
    Random r(21);
    int solved = 0;
    for (int i = 0; i < 600; ++i) {
        Inputs in;
        in.circuit = kCircuits[static_cast<std::size_t>(r.Uniform() * kCircuitCount)];
        in.volt = r.LogUniform(3, 400);
        in.freq = r.Uniform() < 0.5 ? 50 : 60;
        in.drop = r.Uniform() * 1.2;
        in.diode_resistance = r.Uniform() < 0.2 ? 0 : r.LogUniform(1e-3, 1);
        in.winding_resistance = r.Uniform() < 0.2 ? 0 : r.LogUniform(1e-3, 10);
        in.cap = r.LogUniform(1e-5, 1e-1);
        in.res = r.Uniform() < 0.5 ? 0 : r.LogUniform(1, 1e5);
        // Up to about what the capacitor can carry between the pulses.
        const double peak = EquivalentLoadPeak(in);
        if (!(peak > 0.1 * in.volt)) {
            continue;
        }
        in.load_current = r.LogUniform(1e-3, 1) * peak * in.cap * in.freq;
        in.esr = r.Uniform() < 0.5 ? 0 : r.LogUniform(1e-4, 1);
        SCOPED_TRACE(::testing::Message()
                     << CircuitName(in.circuit) << " volt=" << in.volt << " drop=" << in.drop
                     << " rd=" << in.diode_resistance << " rw=" << in.winding_resistance
                     << " cap=" << in.cap << " res=" << in.res << " il=" << in.load_current
                     << " esr=" << in.esr);
        Solution s;
        try {
            s = Solve(in);
        } catch (const DesignError& error) {
            // Only the refusal of a current the supply cannot deliver.
            EXPECT_EQ(error.Kind(), DesignErrorKind::impossible) << error.Message();
            EXPECT_EQ(error.FieldAtFault(), Field::load_current) << error.Message();
            continue;
        }
        ++solved;
        const Figures& f = s.figures;
        // A small change of the current or of the ESR moves every figure a
        // little (where the current is not at the edge of what the supply
        // can deliver).
        for (double Inputs::*member : {&Inputs::load_current, &Inputs::esr}) {
            Inputs moved = in;
            moved.*member = in.*member == 0 ? 1e-9 : in.*member * (1 + 1e-7);
            Figures g;
            try {
                g = Solve(moved).figures;
            } catch (const DesignError& error) {
                ADD_FAILURE() << error.Message();
                continue;
            }
            for (const FigureInfo& info : kFigureTable) {
                if (!info.optional && !info.start_up) {
                    EXPECT_NEAR(g.*info.member, f.*info.member,
                                1e-4 * std::max({std::fabs(f.*info.member), f.load_current_average,
                                                 f.load_voltage_max * 1e-3}))
                        << info.key;
                }
            }
        }
        EXPECT_GE(f.load_voltage_min, 0);
        EXPECT_LE(f.load_voltage_min, f.load_voltage_average);
        EXPECT_LE(f.load_voltage_average, f.load_voltage_max);
        EXPECT_LE(f.load_voltage_max, f.no_load_voltage * (1 + 1e-12));
        EXPECT_NEAR(f.load_current_average,
                    in.load_current + (in.res > 0 ? f.load_voltage_average / in.res : 0),
                    1e-12 * f.load_current_average);
        EXPECT_NEAR(
            f.diode_current_average * DiodeCount(in.circuit) /
                (in.circuit == Circuit::bridge || in.circuit == Circuit::three_phase_bridge ? 2
                                                                                            : 1),
            f.load_current_average, 1e-6 * f.load_current_average);
        ExpectBalanced(in, f);
    }
    EXPECT_GT(solved, 300);
}

// A small change of the current moves every figure a little.
TEST(ConstantCurrent, FiguresAreContinuousInTheCurrent) {
    for (Circuit c : kCircuits) {
        for (double res : {0.0, 47.0}) {
            Inputs in = CurrentLoad(c, 0.3, 2.2e-3);
            in.res = res;
            Inputs moved = in;
            moved.load_current *= 1 + 1e-7;
            const Figures a = Solve(in).figures;
            const Figures b = Solve(moved).figures;
            for (const FigureInfo& info : kFigureTable) {
                if (!info.optional && !info.start_up) {
                    EXPECT_NEAR(a.*info.member, b.*info.member,
                                1e-5 * std::max(std::fabs(a.*info.member), 1e-3))
                        << CircuitName(c) << " " << info.key;
                }
            }
        }
    }
}

TEST(ConstantCurrent, SizesTheCapacitorAndTheVoltageAsWithAResistor) {
    for (Circuit c : kCircuits) {
        Request q;
        q.circuit = c;
        q.volt = 12;
        q.winding_resistance = 0.3;
        q.load_current = 1;
        q.ripple = 0.5;
        const Answer by_ripple = Design(q);
        SCOPED_TRACE(std::string(CircuitName(c)));
        EXPECT_LE(by_ripple.solution.figures.ripple_peak_to_peak, 0.5);
        Inputs smaller = by_ripple.inputs;
        smaller.cap *= 1 - 1e-6;
        EXPECT_GT(Solve(smaller).figures.ripple_peak_to_peak, 0.5 * (1 - 1e-9));

        Request t = q;
        t.volt.reset();
        t.target_voltage = 12;
        t.ripple.reset();
        t.cap = 4.7e-3;
        const Answer by_target = Design(t);
        EXPECT_NEAR(by_target.solution.figures.load_voltage_average, 12, 1e-9);

        // Both at once: the voltage for the target with the smallest
        // capacitor for the ripple there.
        t.cap.reset();
        t.ripple = 0.5;
        const Answer both = Design(t);
        EXPECT_NEAR(both.solution.figures.load_voltage_average, 12, 1e-9);
        EXPECT_LE(both.solution.figures.ripple_peak_to_peak, 0.5);
        EXPECT_TRUE(both.volt_sized && both.cap_sized);
    }
}

TEST(ConstantCurrent, ACurrentTheSupplyCannotDeliverIsRefused) {
    const Inputs in = CurrentLoad(Circuit::bridge, 10, 1e-4);
    try {
        Solve(in);
        ADD_FAILURE() << "solved";
    } catch (const DesignError& error) {
        EXPECT_EQ(error.Kind(), DesignErrorKind::impossible);
        EXPECT_EQ(error.Message(),
                  "load_current: the supply cannot deliver 10 A with this capacitor: the load "
                  "voltage would fall below 0 between the pulses");
    }
}

// ---- The mains and the regulator -----------------------------------------------------

TEST(Mains, LowNominalHighAreOrderedAndEachIsItsScaledDesign) {
    Random r(7);
    for (int i = 0; i < 60; ++i) {
        Request q;
        q.circuit = kCircuits[static_cast<std::size_t>(i % kCircuitCount)];
        q.volt = r.LogUniform(6, 240);
        q.winding_resistance = r.LogUniform(1e-2, 2);
        q.diode_resistance = 0.02;
        q.cap = r.LogUniform(1e-4, 1e-2);
        q.res = r.LogUniform(10, 1e3);
        if (i % 2 == 0) {
            q.load_current = 0.2 * *q.volt * *q.cap * 50;
        }
        q.mains_low = -r.Uniform() * 20;
        q.mains_high = r.Uniform() * 15;
        const Answer a = Design(q);
        ASSERT_TRUE(a.low_mains && a.high_mains);
        const Figures& low = a.low_mains->solution.figures;
        const Figures& nominal = a.solution.figures;
        const Figures& high = a.high_mains->solution.figures;
        EXPECT_LE(low.load_voltage_average, nominal.load_voltage_average);
        EXPECT_LE(nominal.load_voltage_average, high.load_voltage_average);
        EXPECT_LE(low.load_voltage_min, nominal.load_voltage_min);
        EXPECT_LE(nominal.load_voltage_min, high.load_voltage_min);
        EXPECT_EQ(a.low_mains->inputs.volt, *q.volt * (1 + *q.mains_low / 100));
        EXPECT_EQ(a.high_mains->inputs.volt, *q.volt * (1 + *q.mains_high / 100));
        const Figures direct = Solve(a.high_mains->inputs).figures;
        EXPECT_EQ(direct.load_voltage_average, high.load_voltage_average);
    }
}

TEST(Regulator, HeadroomAndDissipationFollowTheLoadVoltage) {
    Request q;
    q.circuit = Circuit::bridge;
    q.rated_volt = 15;
    q.rated_va = 30;
    q.regulation = 20;
    q.cap = 4.7e-3;
    q.load_current = 1;
    q.regulator_output = 12;
    q.mains_low = -10;
    q.mains_high = 10;
    const Answer a = Design(q);
    for (const Figures* f :
         {&a.low_mains->solution.figures, &a.solution.figures, &a.high_mains->solution.figures}) {
        EXPECT_DOUBLE_EQ(f->regulator_headroom,
                         f->load_voltage_min - 12 - kDefaultRegulatorDropout);
        EXPECT_DOUBLE_EQ(f->regulator_dissipation, (f->load_voltage_average - 12) * 1.0);
        // What the regulator passes on and what it burns is what it takes.
        EXPECT_NEAR(f->regulator_dissipation + 12 * 1.0, f->load_power, 1e-12 * f->load_power);
    }
    EXPECT_LT(a.low_mains->solution.figures.regulator_headroom,
              a.high_mains->solution.figures.regulator_headroom);
}

// ---- Texts ----------------------------------------------------------------------------

TEST(MainsTolerance, TextsOfOneOrTwoEnds) {
    const struct {
        const char* text;
        double low, high;
    } cases[] = {{"10", -10, 10},      {"10%", -10, 10}, {"-15/+10", -15, 10},
                 {"+10/-15", -15, 10}, {"-6/0", -6, 0},  {" 7.5 % / -2 ", -2, 7.5}};
    for (const auto& c : cases) {
        const MainsTolerance t = ParseMainsTolerance(c.text);
        EXPECT_EQ(t.low, c.low) << c.text;
        EXPECT_EQ(t.high, c.high) << c.text;
    }
    EXPECT_EQ(ParseMainsTolerance("-7,5/+10", ',').low, -7.5);
    for (const char* bad : {"-10", "5/10", "-5/-10", "10/", "/10", "10//5", "x"}) {
        EXPECT_THROW(ParseMainsTolerance(bad), DesignError) << bad;
    }
}

}  // namespace
}  // namespace korvan::design

namespace korvan::design {
namespace {

// ---- The capacitor's ESR ----------------------------------------------------------

// The ESR's loss is what the windings deliver beyond the load and the other
// losses; a tiny ESR is the limit of none, a larger one smooths the current.
TEST(Esr, BalancesItsLossAndTendsToNone) {
    for (Circuit c : kCircuits) {
        for (double rw : {0.0, 0.3}) {
            Inputs in;
            in.circuit = c;
            in.volt = 12;
            in.drop = 0.7;
            in.diode_resistance = rw > 0 ? 0.02 : 0.0;
            in.winding_resistance = rw;
            in.cap = 2.2e-3;
            in.res = 47;
            const Figures none = Solve(in).figures;
            SCOPED_TRACE(std::string(CircuitName(c)) + (rw > 0 ? " with resistance" : ""));
            for (double esr : {1e-9, 1e-6, 0.05, 0.5}) {
                in.esr = esr;
                const Figures f = Solve(in).figures;
                ExpectBalanced(in, f);
                EXPECT_DOUBLE_EQ(f.capacitor_power,
                                 esr * f.capacitor_current_rms * f.capacitor_current_rms);
                if (esr <= 1e-6) {
                    EXPECT_NEAR(f.load_voltage_average, none.load_voltage_average,
                                1e-5 * none.load_voltage_average);
                    EXPECT_NEAR(f.capacitor_current_rms, none.capacitor_current_rms,
                                1e-4 * none.capacitor_current_rms);
                } else {
                    EXPECT_LT(f.diode_current_peak, none.diode_current_peak) << esr;
                    EXPECT_LT(f.load_voltage_average, none.load_voltage_average) << esr;
                }
            }
        }
    }
}

// With no resistance but the ESR the charging current is the source's
// voltage less the drops and the capacitor's, over the ESR: the load's node
// follows the source while the diodes conduct, so the load voltage's
// maximum is the peak less the drops.
TEST(Esr, AloneTheLoadFollowsTheSourceWhileCharging) {
    for (Circuit c : kCircuits) {
        Inputs in;
        in.circuit = c;
        in.volt = 12;
        in.drop = 0.7;
        in.cap = 2.2e-3;
        in.res = 47;
        in.esr = 0.1;
        const Figures f = Solve(in).figures;
        EXPECT_NEAR(f.load_voltage_max, f.no_load_voltage, 1e-9 * f.no_load_voltage)
            << CircuitName(c);
        // The capacitor's voltage stays below the source's, so its charging
        // current is bounded by the peak over the ESR.
        EXPECT_LT(f.diode_current_peak * in.esr, f.no_load_voltage) << CircuitName(c);
    }
}

// ---- The switch-on ----------------------------------------------------------------

Inputs SurgeDesign(Circuit c) {
    Inputs in;
    in.circuit = c;
    in.volt = 12;
    in.drop = 0.7;
    in.diode_resistance = 0.02;
    in.winding_resistance = 0.3;
    in.cap = 4.7e-3;
    in.res = 47;
    return in;
}

// The empty capacitor is a short at the switch-on: the first current is the
// path's EMF less its drops over its resistance, largest at the crest, and
// in the three-phase bridge at a phase's crest, where one diode carries the
// other two phases' currents.
TEST(StartUp, TheSurgeIsTheCrestOverThePathsResistance) {
    for (Circuit c : kCircuits) {
        const Inputs in = SurgeDesign(c);
        const Solution steady = Solve(in);
        const StartUp s = SolveStartUp(in, steady.figures.load_voltage_min);
        const double vm = std::sqrt(2.0) * in.volt;
        const double r = in.winding_resistance + in.diode_resistance;
        double expected = 0;
        switch (c) {
            case Circuit::bridge:
                expected = (vm - 2 * in.drop) / (in.winding_resistance + 2 * in.diode_resistance);
                break;
            case Circuit::three_phase_bridge:
                // Phase 2 at -vm, phases 1 and 3 at vm / 2 in parallel.
                expected = (1.5 * vm - 2 * in.drop) / (r + r / 2);
                break;
            default:
                expected = (vm - in.drop) / r;
                break;
        }
        SCOPED_TRACE(std::string(CircuitName(c)));
        EXPECT_TRUE(s.bounded);
        EXPECT_NEAR(s.surge_current_peak, expected, 1e-6 * expected);
        EXPECT_NEAR(s.surge_phase, c == Circuit::three_phase_bridge ? 30.0 : 90.0, 1e-3);
        // No other switch-on phase gives more.
        for (int degrees = 0; degrees < 360; degrees += 15) {
            std::array<WaveformPoint, 400> points;
            SampleStartUp(in, degrees, 1, points.data(), points.size());
            for (const WaveformPoint& p : points) {
                EXPECT_LE(p.diode_current, s.surge_current_peak * (1 + 1e-9)) << degrees;
            }
        }
        // The same from a search that starts at the phase found (the
        // diode of the peak is the one whose i^2 t is given).
        const StartUp again = SolveStartUp(in, steady.figures.load_voltage_min, s.surge_phase);
        EXPECT_NEAR(again.surge_i2t, s.surge_i2t, 1e-9 * s.surge_i2t);
        // i^2 t lies between the peak's square over a moment and over the
        // whole half period.
        EXPECT_GT(s.surge_i2t, 0);
        EXPECT_LT(s.surge_i2t, expected * expected * 0.5 / in.freq);
        EXPECT_GT(s.settling_time, 0);
    }
}

// The settling time is when the troughs reach 1 % of the steady state's:
// just before it the start-up's trough is still further away.
TEST(StartUp, SettlesWhereTheTroughsReachTheSteadyState) {
    Inputs in = SurgeDesign(Circuit::bridge);
    in.winding_resistance = 3;  // a slow charge over several periods
    const Figures steady = Solve(in).figures;
    const StartUp s = SolveStartUp(in, steady.load_voltage_min);
    ASSERT_TRUE(std::isfinite(s.settling_time));
    const double periods = s.settling_time * in.freq;
    EXPECT_GT(periods, 1);
    const int count = 20001;
    std::vector<WaveformPoint> points(count);
    const int span = static_cast<int>(std::ceil(periods)) + 2;
    SampleStartUp(in, s.surge_phase, span, points.data(), points.size());
    // The load voltage after the settling time stays above 99 % of the
    // steady trough; some time before it, it was below.
    bool below_before = false;
    for (const WaveformPoint& p : points) {
        if (p.time > s.settling_time + 1e-9) {
            EXPECT_GE(p.load_voltage, 0.99 * steady.load_voltage_min * (1 - 1e-9)) << p.time;
        } else if (p.time < s.settling_time - 0.5 / in.freq) {
            below_before = below_before || p.load_voltage < 0.99 * steady.load_voltage_min;
        }
    }
    EXPECT_TRUE(below_before);
}

// The start-up's samples run from the switch-on to the end of its periods,
// the last one included, in every circuit.
TEST(StartUp, SamplesReachTheEndOfTheirPeriods) {
    for (Circuit c : kCircuits) {
        const Inputs in = SurgeDesign(c);
        for (const double phase : {0.0, 30.0, 90.0}) {
            std::array<WaveformPoint, 5> points;
            SampleStartUp(in, phase, 4, points.data(), points.size());
            EXPECT_EQ(points.front().time, 0) << CircuitName(c);
            EXPECT_NEAR(points.back().time, 4 / in.freq, 1e-15) << CircuitName(c) << phase;
            EXPECT_GT(points.back().load_voltage, 0) << CircuitName(c) << phase;
        }
    }
}

TEST(StartUp, WithoutResistanceTheSurgeIsUnboundedAndSaysSo) {
    Request q;
    q.circuit = Circuit::bridge;
    q.volt = 12;
    q.cap = 2.2e-3;
    q.res = 47;
    q.diode_ifsm = 50;
    const Answer a = Design(q);
    EXPECT_TRUE(std::isnan(a.solution.figures.surge_current_peak));
    EXPECT_TRUE(std::isnan(a.solution.figures.surge_i2t));
    EXPECT_EQ(a.solution.figures.surge_margin, 0);
    EXPECT_TRUE(std::isfinite(a.solution.figures.settling_time));
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_NE(a.notes[0].find("unbounded: give a winding or diode resistance"), std::string::npos);
    // An ESR bounds it: at the crest the empty capacitor takes the source's
    // voltage over it, the load resistor its own share.
    q.esr = 0.05;
    const Answer b = Design(q);
    EXPECT_TRUE(b.notes.empty());
    const double open = std::sqrt(2.0) * 12 - 1.4;
    EXPECT_NEAR(b.solution.figures.surge_current_peak, open / 0.05 + open / 47, 1e-9);
    EXPECT_NEAR(b.solution.figures.surge_margin, 50 / b.solution.figures.surge_current_peak, 1e-15);
}

}  // namespace
}  // namespace korvan::design

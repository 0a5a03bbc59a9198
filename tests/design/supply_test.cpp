// The supply around the rectifier: the transformer from its nameplate, the
// mains tolerance, a constant-current load and the regulator's figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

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

// A secondary sized for a target load voltage meets it at nominal mains;
// the ends scale the sized EMF, each end's answer the design solved there.
TEST(MainsTolerance, TargetVoltageIsMetAtNominalMains) {
    for (const Circuit c : kCircuits) {
        SCOPED_TRACE(std::string(CircuitName(c)));
        Request q;
        q.circuit = c;
        q.target_voltage = 12;
        q.winding_resistance = 0.3;
        q.diode_resistance = 0.02;
        q.cap = 2.2e-3;
        q.res = 47;
        q.mains_low = -15;
        q.mains_high = 10;
        const Answer a = Design(q);
        ASSERT_TRUE(a.volt_sized && a.low_mains && a.high_mains);
        EXPECT_NEAR(a.solution.figures.load_voltage_average, 12, 1e-9 * 12);
        EXPECT_EQ(a.low_mains->inputs.volt, a.inputs.volt * (1 + -15.0 / 100));
        EXPECT_EQ(a.high_mains->inputs.volt, a.inputs.volt * (1 + 10.0 / 100));
        EXPECT_LT(a.low_mains->solution.figures.load_voltage_average, 12);
        EXPECT_GT(a.high_mains->solution.figures.load_voltage_average, 12);
        EXPECT_EQ(Solve(a.low_mains->inputs).figures.load_voltage_average,
                  a.low_mains->solution.figures.load_voltage_average);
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
        const StartUp s = SolveStartUp(in, steady.figures);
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
        const StartUp again = SolveStartUp(in, steady.figures, s.surge_phase);
        EXPECT_NEAR(again.surge_i2t, s.surge_i2t, 1e-9 * s.surge_i2t);
        // i^2 t lies between the peak's square over a moment and over the
        // whole half period.
        EXPECT_GT(s.surge_i2t, 0);
        EXPECT_LT(s.surge_i2t, expected * expected * 0.5 / in.freq);
        EXPECT_GT(s.settling_time, 0);
    }
}

// After the settling time the load voltage is within 1 % of the steady
// average of the steady waveform, so its troughs are within that of the
// steady trough; well before it they were further below.
TEST(StartUp, SettlesWhereTheTroughsReachTheSteadyState) {
    Inputs in = SurgeDesign(Circuit::bridge);
    in.winding_resistance = 3;  // a slow charge over several periods
    const Figures steady = Solve(in).figures;
    const StartUp s = SolveStartUp(in, steady);
    ASSERT_TRUE(std::isfinite(s.settling_time));
    const double periods = s.settling_time * in.freq;
    EXPECT_GT(periods, 1);
    const int count = 20001;
    std::vector<WaveformPoint> points(count);
    const int span = static_cast<int>(std::ceil(periods)) + 2;
    SampleStartUp(in, s.surge_phase, span, points.data(), points.size());
    // The load voltage after the settling time stays above the steady
    // trough less the band; some time before it, it was below 99 % of it.
    const double band = kSettlingBand * steady.load_voltage_average;
    bool below_before = false;
    for (const WaveformPoint& p : points) {
        if (p.time > s.settling_time + 1e-9) {
            EXPECT_GE(p.load_voltage, (steady.load_voltage_min - band) * (1 - 1e-9)) << p.time;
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

// A start-up of the longest run sampled, at 50 and 60 Hz: every pulse is
// marched in its window of the first period, so the run's length changes
// nothing, and its last period is the steady state's (the design settles
// within a few periods).
TEST(StartUp, TheLongestRunEndsInTheSteadyState) {
    constexpr int kPeriods = 10000;
    constexpr int kPerPeriod = 20;  // instants a period
    std::vector<WaveformPoint> run(kPeriods * kPerPeriod + 1);
    std::array<WaveformPoint, kPerPeriod + 1> steady;
    for (Circuit c : kCircuits) {
        for (const double freq : {50.0, 60.0}) {
            Inputs in;
            in.circuit = c;
            in.volt = 12;
            in.freq = freq;
            in.winding_resistance = 0.5;
            in.cap = 2.2e-3;
            in.res = 20;
            SCOPED_TRACE(std::string(CircuitName(c)) + " " + std::to_string(freq));
            // Switched on at 90 degrees: the instants of each period fall
            // on the steady waveform's, 5 of its steps from the start.
            ASSERT_NO_THROW(SampleStartUp(in, 90, kPeriods, run.data(), run.size()));
            SampleWaveform(in, steady);
            EXPECT_NEAR(run.back().time, kPeriods / freq, 1e-12 * kPeriods / freq);
            const double peak = std::sqrt(2.0) * in.volt * (IsThreePhase(c) ? std::sqrt(3.0) : 1);
            for (int j = 0; j <= kPerPeriod; ++j) {
                const WaveformPoint& p = run[run.size() - 1 - kPerPeriod + j];
                const WaveformPoint& q = steady[(j + 5) % kPerPeriod];
                EXPECT_NEAR(p.load_voltage, q.load_voltage, 1e-9 * peak) << j;
                EXPECT_NEAR(p.winding_current, q.winding_current, 1e-9 * peak / in.res) << j;
                for (int k = 0; k < WindingCount(c); ++k) {
                    EXPECT_NEAR(p.source_voltage[k], q.source_voltage[k], 1e-9 * peak) << j;
                }
            }
        }
    }
}

// The start-up's diode current is that of the diode the surge is in: at the
// worst phase the switch-on meets the crest of its EMF, where the first
// sample holds the surge, and no later one exceeds it.
TEST(StartUp, TheSampledDiodeCarriesTheSurge) {
    for (Circuit c : kCircuits) {
        const Inputs in = SurgeDesign(c);
        const StartUp s = SolveStartUp(in, Solve(in).figures);
        std::vector<WaveformPoint> points(2001);
        SampleStartUp(in, s.surge_phase, 1, points.data(), points.size());
        double largest = 0;
        for (const WaveformPoint& p : points) {
            largest = std::max(largest, p.diode_current);
        }
        SCOPED_TRACE(std::string(CircuitName(c)));
        EXPECT_NEAR(points.front().diode_current, s.surge_current_peak,
                    1e-9 * s.surge_current_peak);
        EXPECT_LE(largest, s.surge_current_peak * (1 + 1e-9));
    }
}

// ---- The settling time ----------------------------------------------------------

struct SettlingCase {
    const char* name;
    Circuit circuit;
    double cap;
    double res;
    double winding_resistance;
    double esr;
    double load_current;
    int per_period;  // samples a period in the check (a multiple of 12)
};

std::ostream& operator<<(std::ostream& out, const SettlingCase& c) {
    return out << c.name;
}

Inputs SettlingDesign(const SettlingCase& c) {
    Inputs in;
    in.circuit = c.circuit;
    in.volt = 12;
    in.drop = 0.7;
    in.diode_resistance = 0.02;
    in.winding_resistance = c.winding_resistance;
    in.cap = c.cap;
    in.res = c.res;
    in.esr = c.esr;
    in.load_current = c.load_current;
    return in;
}

class Settling : public testing::TestWithParam<SettlingCase> {};

// The settling time against the start-up sampled densely from the phase
// found (a crest, a whole number of samples into the period) and the steady
// waveform at the same instants: the last sample further from it than 1 %
// of the steady average lies within a sample before the time reported, and
// none after it does (none at all where the time is 0).
TEST_P(Settling, IsTheLastInstantOutsideTheBand) {
    const SettlingCase& c = GetParam();
    const Inputs in = SettlingDesign(c);
    const Figures steady = Solve(in).figures;
    const StartUp s = SolveStartUp(in, steady);
    ASSERT_TRUE(std::isfinite(s.settling_time));
    ASSERT_GE(s.settling_time, 0);
    const int per = c.per_period;
    const double at = std::round(s.surge_phase / 360 * per);
    ASSERT_NEAR(at / per * 360, s.surge_phase, 1e-3);  // a crest: 90 or 30 degrees
    const int periods = static_cast<int>(s.settling_time * in.freq) + 2;
    std::vector<WaveformPoint> run(static_cast<std::size_t>(periods * per + 1));
    std::vector<WaveformPoint> period(static_cast<std::size_t>(per + 1));
    SampleStartUp(in, at / per * 360, periods, run.data(), run.size());
    SampleWaveform(in, period);
    const double band = kSettlingBand * steady.load_voltage_average;
    const double step = 1 / (in.freq * per);
    // The phase found is within 1e-6 rad of the crest sampled.
    const double slack = 1e-5 / (2 * 3.14159265358979 * in.freq);
    double last_outside = -1;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const WaveformPoint& p = run[i];
        const double distance = std::fabs(
            p.load_voltage - period[(i + static_cast<std::size_t>(at)) % per].load_voltage);
        if (distance > band * (1 + 1e-9)) {
            last_outside = p.time;
            EXPECT_LE(p.time, s.settling_time + slack) << "outside the band after the settling";
        }
    }
    if (s.settling_time > 0) {
        EXPECT_GE(last_outside, s.settling_time - step - slack);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Settling,
    testing::Values(
        // A time constant far below the period settles within microseconds.
        SettlingCase{"bridge_1uF", Circuit::bridge, 1e-6, 47, 0.3, 0, 0, 120000},
        SettlingCase{"bridge_2200uF", Circuit::bridge, 2.2e-3, 47, 0.3, 0, 0, 2400},
        SettlingCase{"bridge_100mF", Circuit::bridge, 0.1, 47, 0.3, 0, 0, 1200},
        SettlingCase{"half_wave", Circuit::half_wave, 4.7e-3, 47, 0.3, 0, 0, 2400},
        SettlingCase{"full_wave", Circuit::full_wave, 4.7e-3, 47, 0.3, 0, 0, 2400},
        SettlingCase{"three_phase_half_wave", Circuit::three_phase_half_wave, 4.7e-3, 47, 0.3, 0, 0,
                     2400},
        SettlingCase{"three_phase_bridge", Circuit::three_phase_bridge, 4.7e-3, 47, 0.3, 0, 0,
                     2400},
        // The ESR moves the load off the capacitor; a constant current.
        SettlingCase{"bridge_esr_current", Circuit::bridge, 2.2e-3, 47, 0.3, 0.5, 0.2, 2400},
        SettlingCase{"half_wave_current_alone", Circuit::half_wave, 4.7e-3, 0, 0.3, 0, 0.1, 2400},
        SettlingCase{"three_phase_bridge_esr_above_res", Circuit::three_phase_bridge, 2.2e-3, 2,
                     0.3, 5, 0, 2400},
        // An ESR far above the load keeps the load within the band from the
        // switch-on, while the capacitor is far from its steady voltage.
        SettlingCase{"bridge_esr_far_above_res", Circuit::bridge, 2.2e-3, 1, 0.3, 100, 0, 2400},
        // Large capacitors that settle over hundreds of periods: the pulses
        // between are followed on the interpolated one-pulse map (the
        // three-phase bridge's map changes its sets on the way).
        SettlingCase{"half_wave_1F", Circuit::half_wave, 1, 47, 0.3, 0, 0, 240},
        SettlingCase{"three_phase_bridge_1F", Circuit::three_phase_bridge, 1, 47, 0.3, 0, 0, 240},
        SettlingCase{"bridge_esr_1F", Circuit::bridge, 1, 47, 0.3, 0.5, 0, 240}),
    [](const testing::TestParamInfo<SettlingCase>& info) { return std::string(info.param.name); });

// A capacitor charged within the first piece: the start-up less the steady
// state is the piece's exponential alone, d(0) exp(-t / tau), tau the
// capacitor over the conductance of the path and the load, so it leaves the
// band at tau log(d(0) / band). The three-phase bridge's picofarad settles
// within picoseconds, and with no capacitor there is nothing to settle.
TEST(SettlingTime, OfASmallCapacitorIsItsTimeConstantsOut) {
    for (const double cap : {100e-9, 1e-6}) {
        Inputs in = SettlingDesign({"", Circuit::bridge, cap, 47, 0.3, 0, 0, 0});
        in.diode_resistance = 0;
        const Figures steady = Solve(in).figures;
        const StartUp s = SolveStartUp(in, steady);
        std::array<WaveformPoint, 5> period;  // at 0, 90, 180, 270 and 360 degrees
        SampleWaveform(in, period);
        const double tau = cap / (1 / in.winding_resistance + 1 / in.res);
        const double band = kSettlingBand * steady.load_voltage_average;
        EXPECT_NEAR(s.surge_phase, 90, 1e-3);
        EXPECT_NEAR(s.settling_time, tau * std::log(period[1].load_voltage / band),
                    1e-6 * s.settling_time)
            << cap;
    }
    Inputs in = SettlingDesign({"", Circuit::three_phase_bridge, 1e-12, 47, 0.3, 0, 0, 0});
    const StartUp picofarad = SolveStartUp(in, Solve(in).figures);
    EXPECT_GT(picofarad.settling_time, 0);
    EXPECT_LT(picofarad.settling_time, 1e-9);
    in.cap = 0;
    EXPECT_EQ(SolveStartUp(in, Solve(in).figures).settling_time, 0);
}

// The bound: a capacitor that settles within 10000 pulses has its time, one
// a little larger none (decided without marching them all), with the note.
TEST(SettlingTime, BeyondTenThousandPulsesIsNotANumber) {
    Request q;
    q.circuit = Circuit::bridge;
    q.volt = 12;
    q.drop = 0.7;
    q.diode_resistance = 0.02;
    q.winding_resistance = 0.3;
    q.res = 47;
    q.cap = 18.7;
    const Answer within = Design(q);
    const double pulses = within.solution.figures.settling_time * 50 * 2;
    EXPECT_GT(pulses, 9900);
    EXPECT_LT(pulses, 10000);
    q.cap = 19;
    const Answer beyond = Design(q);
    EXPECT_TRUE(std::isnan(beyond.solution.figures.settling_time));
    ASSERT_EQ(beyond.notes.size(), 1u);
    EXPECT_EQ(beyond.notes[0], "settling_time: " + std::string(kNotSettledText));
}

// ---- A constant current at 0 V in the start-up ------------------------------

// The peak of a path's EMF less its drops over its resistance: no diode
// current exceeds it while the load voltage is not negative. In the
// three-phase bridge one diode may carry two phases' currents: from the
// line voltages of those two, at most (3 Vm - 4 drop) / 3 r, or through one
// phase alone the line voltage's peak over two branches.
double SurgeBound(const Inputs& in) {
    const double vm = std::sqrt(2.0) * in.volt;
    const double r = in.winding_resistance + in.diode_resistance;
    switch (in.circuit) {
        case Circuit::bridge:
            return (vm - 2 * in.drop) / (in.winding_resistance + 2 * in.diode_resistance);
        case Circuit::three_phase_bridge:
            return std::max((3 * vm - 4 * in.drop) / (3 * r),
                            (std::sqrt(3.0) * vm - 2 * in.drop) / (2 * r));
        default:
            return (vm - in.drop) / r;
    }
}

// The constant current draws nothing at or below 0 V: switched on anywhere,
// with or without a resistor beside it, an ESR or any resistance in the
// paths, the start-up's load voltage never falls below 0 (within the
// margins' tolerance), and where the source is below the drops at the
// switch-on it stays at 0 until the diodes deliver the current.
TEST(StartUpSink, TheLoadVoltageNeverFallsBelowZero) {
    std::vector<WaveformPoint> points(3001);
    for (Circuit c : kCircuits) {
        for (const double res : {0.0, 47.0}) {
            for (const double esr : {0.0, 0.05}) {
                for (const double r : {0.0, 0.3}) {
                    Inputs in = SurgeDesign(c);
                    in.cap = 2.2e-3;
                    in.res = res;
                    in.esr = esr;
                    in.winding_resistance = r;
                    in.diode_resistance = r / 15;
                    in.load_current = 0.3;
                    const double scale =
                        std::sqrt(2.0) * in.volt * (c == Circuit::three_phase_bridge ? 1.8 : 1);
                    for (int degrees = 0; degrees < 360; degrees += 30) {
                        SampleStartUp(in, degrees, 3, points.data(), points.size());
                        double lowest = INFINITY;
                        for (const WaveformPoint& p : points) {
                            lowest = std::min(lowest, p.load_voltage);
                        }
                        EXPECT_GE(lowest, -1e-12 * scale)
                            << CircuitName(c) << " res " << res << " esr " << esr << " r " << r
                            << " at " << degrees;
                        // At 0 degrees every EMF that drives a path is below
                        // its drops: nothing charges the capacitor yet.
                        if (degrees == 0 && c != Circuit::three_phase_half_wave &&
                            c != Circuit::three_phase_bridge) {
                            EXPECT_EQ(points[1].load_voltage, 0) << CircuitName(c);
                        }
                    }
                }
            }
        }
    }
}

// Designs whose worst phase once came from a load voltage pulled below 0
// before the first pulse (a surge above what a path can give), and the
// switch-on designs with a constant current: the surge found is within the
// bound of a load voltage at or above 0.
TEST(StartUpSink, TheSurgeIsWithinWhatAPathCanGive) {
    struct Case {
        Circuit circuit;
        double volt, drop, diode_resistance, winding_resistance, freq, cap, load_current, res, esr;
    };
    std::vector<Case> cases = {
        {Circuit::full_wave, 2.496674372122956, 1.0140226820364666, 0.020198006326619538,
         2.6270122564164824, 425.3792876600164, 0.001876724115716696, 0.44732920557617145, 0,
         0.004196080982114538},
        {Circuit::half_wave, 1.842688884305675, 0.6373379673107198, 0, 2.084775751124523,
         404.0159426193662, 0.0024672649950549953, 0.18617159266866987, 0, 0.0028718297370215755},
        {Circuit::bridge, 5.794434556512108, 0.9387727060166935, 0.009650369824658145,
         6.359770660051799, 4631.792894736813, 2.6657775435645388e-05, 0.4789084734241798, 0, 0},
        {Circuit::three_phase_bridge, 2.0584977197594556, 0.31567364592475006, 0,
         2.5207545899645973, 5173.49682166025, 8.071330733701292e-05, 0.9286031437218343, 0, 0},
        {Circuit::half_wave, 32.488159662773924, 1.173650522849909, 0.004673980036881103,
         2.0967080798979176, 9027.95076794324, 0.00020756651310006185, 4.76674774235252, 0, 0},
    };
    for (Circuit c : kCircuits) {
        cases.push_back({c, 12, 0.7, 0.02, 0.3, 50, 2.2e-3, 0.3, 47, 0});
        cases.push_back({c, 12, 0.7, 0.02, 0.3, 1113.8, 100e-6, 0.5, 0, 0.05});
    }
    for (const Case& k : cases) {
        Inputs in;
        in.circuit = k.circuit;
        in.volt = k.volt;
        in.drop = k.drop;
        in.diode_resistance = k.diode_resistance;
        in.winding_resistance = k.winding_resistance;
        in.freq = k.freq;
        in.cap = k.cap;
        in.load_current = k.load_current;
        in.res = k.res;
        in.esr = k.esr;
        const StartUp s = SolveStartUp(in, Solve(in).figures);
        EXPECT_LE(s.surge_current_peak, SurgeBound(in) * (1 + 1e-9))
            << CircuitName(k.circuit) << " " << k.freq << " Hz, worst phase " << s.surge_phase;
    }
}

// A regulator's supply whose capacitor empties before the first pulse
// reaches it: the load voltage lies at 0 from where it falls there until the
// diode delivers the regulator's 2 A, and never below.
TEST(StartUpSink, AnEmptiedCapacitorWaitsAtZero) {
    Request q;
    q.circuit = Circuit::half_wave;
    q.rated_volt = 91.55;
    q.rated_current = 0.33;
    q.regulation = 1.13;
    q.drop = 1.19;
    q.diode_resistance = 0.16;
    q.load_current = 2;
    q.cap = 254e-6;
    q.esr = 0.028;
    const Answer a = Design(q);
    std::vector<WaveformPoint> points(3000);
    SampleStartUp(a.inputs, a.solution.figures.surge_phase, 3, points.data(), points.size());
    double lowest = INFINITY;
    int at_zero = 0;
    for (const WaveformPoint& p : points) {
        lowest = std::min(lowest, p.load_voltage);
        if (p.load_voltage == 0 && p.time > 0) {
            ++at_zero;
            // The sink takes what the diode delivers, up to its current.
            EXPECT_LE(p.diode_current, 2 * (1 + 1e-9)) << p.time;
        }
    }
    EXPECT_GE(lowest, 0);
    // Held at 0 for a while before the second pulse (near 15 ms).
    EXPECT_GT(at_zero, 5);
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

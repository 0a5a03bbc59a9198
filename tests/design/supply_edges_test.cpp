// The supply at the edges of what it can do: sizing that meets its target or
// says why not, refusals that name the inputs a derived value came from, a
// regulator above its supply, and a ripple target at both ends of the mains.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "design.h"
#include "seeded_random.h"

namespace korvan::design {
namespace {

using test_support::Random;

// The refusal of a request, or a failure naming what came instead.
struct Refusal {
    DesignErrorKind kind;
    std::optional<Field> field;
    std::string message;
};

std::optional<Refusal> RefusalOf(const Request& q) {
    try {
        Design(q);
    } catch (const DesignError& e) {
        return Refusal{e.Kind(), e.FieldAtFault(), e.Message()};
    }
    return std::nullopt;
}

Request Make(Circuit circuit, const std::function<void(Request&)>& set) {
    Request q;
    q.circuit = circuit;
    set(q);
    return q;
}

// ---- A sized answer meets its target, or the target is refused --------------

// With a constant current the load voltage jumps at the lowest volt that
// delivers the current: a target in that gap used to be answered with the
// volt at the jump, whose load voltage is far above the target.
TEST(SizedVolt, ATargetBelowTheLeastThatDeliversTheCurrentIsRefused) {
    const Request q = Make(Circuit::half_wave, [](Request& r) {
        r.drop = 1;
        r.load_current = 0.065;
        r.cap = 170e-6;
        r.target_voltage = 2.5;
    });
    const std::optional<Refusal> refusal = RefusalOf(q);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, DesignErrorKind::out_of_range);
    EXPECT_EQ(refusal->field, Field::target_voltage);
    EXPECT_EQ(refusal->message.rfind("target_voltage: must be at least 3.131", 0), 0u)
        << refusal->message;
    EXPECT_NE(refusal->message.find("delivers 65 mA with cap 170 µF"), std::string::npos);
    EXPECT_NE(refusal->message.find("not 2.5"), std::string::npos);

    // Above the jump the same design is answered, and meets its target.
    Request above = q;
    above.target_voltage = 4;
    const Answer a = Design(above);
    EXPECT_NEAR(a.solution.figures.load_voltage_average, 4, 4e-10);
}

// Random supplies with a constant current, a target voltage and a capacitor
// or a ripple: every answer meets its target; every refusal is of the
// target (or the ripple), never a solver fault.
TEST(SizedVolt, RandomConstantCurrentSuppliesMeetTheirTargetOrAreRefused) {
    Random random(2026121501);
    int answered = 0;
    for (int i = 0; i < 120; ++i) {
        Request q;
        q.circuit = kCircuits[static_cast<std::size_t>(random.Uniform() * kCircuitCount)];
        q.drop = 1.2 * random.Uniform();
        q.winding_resistance = random.LogUniform(1e-3, 10);
        q.load_current = random.LogUniform(1e-3, 2);
        if (random.Uniform() < 0.5) {
            q.res = random.LogUniform(10, 1e4);
        }
        q.target_voltage = random.LogUniform(1, 60);
        const bool ripple = random.Uniform() < 0.3;
        if (ripple) {
            q.ripple = *q.target_voltage * random.LogUniform(1e-3, 0.3);
        } else {
            q.cap = random.LogUniform(1e-5, 1e-1);
        }
        SCOPED_TRACE("case " + std::to_string(i) + ": " + std::string(CircuitName(q.circuit)) +
                     " drop " + std::to_string(q.drop) + " r " +
                     std::to_string(*q.winding_resistance) + " I " +
                     std::to_string(*q.load_current) + " res " + std::to_string(q.res.value_or(0)) +
                     " target " + std::to_string(*q.target_voltage) + " cap " +
                     std::to_string(q.cap.value_or(-1)) + " ripple " +
                     std::to_string(q.ripple.value_or(-1)));
        try {
            const Answer a = Design(q);
            ++answered;
            EXPECT_NEAR(a.solution.figures.load_voltage_average, *q.target_voltage,
                        1e-9 * *q.target_voltage);
            if (ripple) {
                EXPECT_LE(a.solution.figures.ripple_peak_to_peak, *q.ripple * (1 + 1e-9));
            }
        } catch (const DesignError& e) {
            // A target or ripple outside what the supply gives, or a current
            // that no secondary voltage delivers with that capacitor.
            const bool target =
                e.Kind() == DesignErrorKind::out_of_range &&
                (e.FieldAtFault() == Field::target_voltage || e.FieldAtFault() == Field::ripple);
            const bool current =
                e.Kind() == DesignErrorKind::impossible && e.FieldAtFault() == Field::load_current;
            EXPECT_TRUE(target || current) << e.Message();
        }
    }
    EXPECT_GT(answered, 60);
}

// Random requests over the whole winding range (up to 100 kOhm) with
// constant currents, sized or not: each is answered or refused for what it
// asks, never with a fault of the solver.
TEST(SizedVolt, RandomRequestsNeverReachASolverBound) {
    Random random(2026121502);
    for (int i = 0; i < 400; ++i) {
        Request q;
        q.circuit = kCircuits[static_cast<std::size_t>(random.Uniform() * kCircuitCount)];
        q.volt = random.LogUniform(1, 1e4);
        q.winding_resistance = random.LogUniform(1e-3, kWindingResistanceRange.max);
        q.drop = random.Uniform();
        q.diode_resistance = random.Uniform() < 0.5 ? 0 : random.LogUniform(1e-3, 10);
        if (random.Uniform() < 0.5) {
            q.res = random.LogUniform(1, 1e7);
        }
        if (random.Uniform() < 0.5 || !q.res) {
            q.load_current = random.LogUniform(1e-6, 1);
        }
        q.cap = random.LogUniform(1e-9, 1e-2);
        if (random.Uniform() < 0.3) {
            q.ripple = random.LogUniform(1e-3, 10);
            q.cap.reset();
        }
        if (random.Uniform() < 0.2) {
            q.target_voltage = random.LogUniform(1, 1000);
            q.volt.reset();
        }
        SCOPED_TRACE("case " + std::to_string(i));
        try {
            Design(q);
        } catch (const DesignError& e) {
            EXPECT_NE(e.Kind(), DesignErrorKind::solver_bound) << e.Message();
        }
    }
}

// ---- Ripple targets that no sizing can help ---------------------------------

struct RippleCase {
    const char* name;
    Request request;
    std::string starts;  // the refusal's message starts so
    std::string holds;   // and holds this
};

TEST(SizedCapacitor, RefusesRippleTargetsWithTheReason) {
    const RippleCase cases[] = {
        // A constant current with a capacitor that vanishes used to reach
        // the solver as a balance failure, or be sized at 1e-20 F.
        {"three-phase bridge, every capacitor meets 8 V",
         Make(Circuit::three_phase_bridge,
              [](Request& r) {
                  r.volt = 20;
                  r.winding_resistance = 1;
                  r.load_current = 0.1;
                  r.ripple = 8;
              }),
         "ripple: must be below 6.5", "every capacitor meets a larger target; give cap instead"},
        {"three-phase half-wave, every capacitor meets 20 V",
         Make(Circuit::three_phase_half_wave,
              [](Request& r) {
                  r.volt = 20;
                  r.load_current = 0.1;
                  r.ripple = 20;
              }),
         "ripple: must be below 14.14 V", "res x cap x freq = 1e-3"},
        // The ESR alone leaves more ripple than asked: the trial capacitors
        // used to leak out as a refusal of cap, which was not given.
        {"full-wave, the ESR's ripple",
         Make(Circuit::full_wave,
              [](Request& r) {
                  r.target_voltage = 12;
                  r.ripple = 0.1;
                  r.winding_resistance = 2;
                  r.load_current = 0.5;
                  r.esr = 0.1;
              }),
         "ripple: must be at least ", "with the esr 100 mΩ"},
    };
    for (const RippleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Refusal> refusal = RefusalOf(c.request);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->kind, DesignErrorKind::out_of_range);
        EXPECT_EQ(refusal->field, Field::ripple);
        EXPECT_EQ(refusal->message.rfind(c.starts, 0), 0u) << refusal->message;
        EXPECT_NE(refusal->message.find(c.holds), std::string::npos) << refusal->message;
    }
}

// Below what the smallest capacitor gives, a constant current's ripple is
// sized as before.
TEST(SizedCapacitor, AConstantCurrentsRippleBelowTheSmallestCapacitorsIsSized) {
    const Request q = Make(Circuit::three_phase_half_wave, [](Request& r) {
        r.volt = 20;
        r.load_current = 0.1;
        r.ripple = 2;
    });
    const Answer a = Design(q);
    EXPECT_GT(a.inputs.cap, 1e-4);
    EXPECT_LE(a.solution.figures.ripple_peak_to_peak, 2.0);
    EXPECT_GT(a.solution.figures.ripple_peak_to_peak, 2.0 * (1 - 1e-6));
}

// ---- Derived values: in range, or refused naming their inputs ----------------

TEST(DerivedValues, ARealSmallHighVoltageTransformerIsAnswered) {
    // 230 V, 1 VA, 30 % regulation: 69 V over 4.348 mA is 15.87 kOhm.
    const Answer a = Design(Make(Circuit::bridge, [](Request& r) {
        r.rated_volt = 230;
        r.rated_va = 1;
        r.regulation = 30;
        r.cap = 100e-6;
        r.load_current = 1e-3;
    }));
    EXPECT_NEAR(a.inputs.winding_resistance, 69 / (1 / 230.0), 1e-9);
    // Regulation 0 is the ideal transformer, as winding_resistance 0 is.
    const Answer ideal = Design(Make(Circuit::bridge, [](Request& r) {
        r.rated_volt = 230;
        r.rated_va = 10;
        r.regulation = 0;
        r.cap = 100e-6;
        r.load_current = 1e-3;
    }));
    EXPECT_EQ(ideal.inputs.winding_resistance, 0.0);
    EXPECT_EQ(ideal.inputs.volt, 230.0);
}

struct DerivedCase {
    const char* name;
    Request request;
    Field field;
    std::string holds;
};

TEST(DerivedValues, AreRefusedUnderTheInputsTheyCameFrom) {
    const DerivedCase cases[] = {
        {"a winding resistance beyond 100 kOhm",
         Make(Circuit::bridge,
              [](Request& r) {
                  r.rated_volt = 230;
                  r.rated_va = 0.01;
                  r.regulation = 30;
                  r.cap = 1e-6;
                  r.load_current = 1e-5;
              }),
         Field::rated_va,
         "rated_va: rated_volt, rated_va, regulation: the winding resistance they give"},
        {"a rated voltage beyond the secondary's range",
         Make(Circuit::bridge,
              [](Request& r) {
                  r.rated_volt = 1e6;
                  r.rated_va = 1;
                  r.regulation = 30;
                  r.cap = 100e-6;
                  r.load_current = 1e-3;
              }),
         Field::rated_volt, "rated_volt: rated_volt, regulation: the no-load phase voltage"},
        {"a rating whose current underflows",
         Make(Circuit::bridge,
              [](Request& r) {
                  r.rated_volt = 230;
                  r.rated_va = 5e-324;
                  r.regulation = 30;
                  r.cap = 100e-6;
                  r.load_current = 1e-3;
              }),
         Field::rated_va, "rated_va: the rated current it gives each winding"},
        {"a mains end beyond the secondary's range",
         Make(Circuit::bridge,
              [](Request& r) {
                  r.volt = 6000;
                  r.mains_low = -99.99;
                  r.mains_high = 99.99;
                  r.cap = 100e-6;
                  r.res = 1e3;
              }),
         Field::mains_tolerance,
         "mains_tolerance: at high mains (+99.99 %) the secondary voltage 6 kV becomes"},
        {"a sized volt whose mains end leaves the range",
         Make(Circuit::bridge,
              [](Request& r) {
                  r.target_voltage = 13000;
                  r.mains_low = -10;
                  r.mains_high = 10;
                  r.cap = 100e-6;
                  r.res = 1e5;
              }),
         Field::mains_tolerance, "mains_tolerance: at high mains (+10 %) the secondary voltage"},
        {"a constant current sized without a capacitor",
         Make(Circuit::bridge,
              [](Request& r) {
                  r.target_voltage = 12;
                  r.cap = 0;
                  r.load_current = 1;
              }),
         Field::load_current, "load_current: a constant current needs a capacitor"},
        // A current far beyond what 100 kOhm of winding passes used to drive
        // the march into its event bound.
        {"a current beyond what the paths pass",
         Make(Circuit::half_wave,
              [](Request& r) {
                  r.volt = 8;
                  r.winding_resistance = 1e5;
                  r.load_current = 1;
                  r.cap = 1e-6;
              }),
         Field::load_current, "load_current: the supply cannot deliver 1 A: its paths'"},
        {"and sized for a target",
         Make(Circuit::half_wave,
              [](Request& r) {
                  r.target_voltage = 5;
                  r.winding_resistance = 1e5;
                  r.load_current = 1;
                  r.cap = 1e-6;
              }),
         Field::load_current, "load_current: the supply cannot deliver 1 A with cap 1 µF at any"},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Refusal> refusal = RefusalOf(c.request);
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(IsInputFault(refusal->kind) || refusal->kind == DesignErrorKind::impossible);
        EXPECT_EQ(refusal->field, c.field) << refusal->message;
        EXPECT_EQ(refusal->message.rfind(c.holds, 0), 0u) << refusal->message;
    }
}

// ---- The regulator ----------------------------------------------------------

TEST(Regulator, AnOutputTheRectifierCannotReachIsRefused) {
    for (const double output : {15.58, 30.0, 1e300}) {
        SCOPED_TRACE(output);
        const std::optional<Refusal> refusal = RefusalOf(Make(Circuit::bridge, [&](Request& r) {
            r.volt = 12;
            r.winding_resistance = 0.3;
            r.load_current = 0.1;
            r.cap = 1e-3;
            r.regulator_output = output;
        }));
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->field, Field::regulator_output);
        EXPECT_EQ(refusal->message.rfind("regulator_output: must be below the no-load voltage", 0),
                  0u)
            << refusal->message;
    }
}

TEST(Regulator, OutOfRegulationHasNoNegativeDissipation) {
    Request q = Make(Circuit::bridge, [](Request& r) {
        r.volt = 12;
        r.winding_resistance = 0.3;
        r.load_current = 0.1;
        r.cap = 100e-6;
        r.regulator_output = 13.3;  // above the 12.57 V average, below 13.9 V at high mains
        r.mains_low = -10;
        r.mains_high = 10;
    });
    const Answer a = Design(q);
    EXPECT_TRUE(std::isnan(a.solution.figures.regulator_dissipation));
    EXPECT_TRUE(std::isnan(a.low_mains->solution.figures.regulator_dissipation));
    // At high mains the average is above the output again.
    EXPECT_GT(a.high_mains->solution.figures.regulator_dissipation, 0);
    ASSERT_FALSE(a.notes.empty());
    EXPECT_EQ(a.notes[0].rfind("regulator_dissipation: out of regulation", 0), 0u) << a.notes[0];
    bool low_noted = false;
    for (const std::string& note : a.notes) {
        low_noted = low_noted || note.rfind("regulator_dissipation at low mains:", 0) == 0;
    }
    EXPECT_TRUE(low_noted);
}

// ---- A ripple target at both ends of the mains -------------------------------

TEST(MainsSizing, TheSizedCapacitorMeetsTheRippleAtEveryEnd) {
    struct Case {
        const char* name;
        Request request;
    };
    const Case cases[] = {
        {"resistor, volt given", Make(Circuit::bridge,
                                      [](Request& r) {
                                          r.volt = 12;
                                          r.winding_resistance = 0.3;
                                          r.ripple = 0.5;
                                          r.res = 47;
                                          r.mains_low = -10;
                                          r.mains_high = 10;
                                      })},
        {"constant current, volt sized", Make(Circuit::full_wave,
                                              [](Request& r) {
                                                  r.target_voltage = 15;
                                                  r.winding_resistance = 0.5;
                                                  r.ripple = 1;
                                                  r.load_current = 0.5;
                                                  r.mains_low = -15;
                                                  r.mains_high = 10;
                                              })},
        {"three-phase bridge, resistor and current", Make(Circuit::three_phase_bridge,
                                                          [](Request& r) {
                                                              r.volt = 20;
                                                              r.winding_resistance = 0.2;
                                                              r.ripple = 0.2;
                                                              r.res = 100;
                                                              r.load_current = 1;
                                                              r.mains_low = -20;
                                                              r.mains_high = 5;
                                                          })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Request& q = c.request;
        const Answer a = Design(q);
        ASSERT_TRUE(a.low_mains && a.high_mains);
        const double ripple = *q.ripple * (1 + 1e-9);
        const double worst = std::max({a.solution.figures.ripple_peak_to_peak,
                                       a.low_mains->solution.figures.ripple_peak_to_peak,
                                       a.high_mains->solution.figures.ripple_peak_to_peak});
        EXPECT_LE(worst, ripple);
        // The end that decides is met closely: the capacitor is not larger
        // than it needs to be (a sized volt moves the ends a little after
        // they were sized).
        EXPECT_GT(worst, *q.ripple * (1 - 1e-4));
        if (q.target_voltage) {
            EXPECT_NEAR(a.solution.figures.load_voltage_average, *q.target_voltage,
                        1e-9 * *q.target_voltage);
        }
        // The E12 capacitor, at least as large, meets it at both ends too.
        EXPECT_LE(a.low_mains->e12_solution.figures.ripple_peak_to_peak, ripple);
        EXPECT_LE(a.high_mains->e12_solution.figures.ripple_peak_to_peak, ripple);
        Request e12_high = q;
        e12_high.ripple.reset();
        e12_high.target_voltage.reset();
        e12_high.volt = a.high_mains->inputs.volt;
        e12_high.mains_low.reset();
        e12_high.mains_high.reset();
        e12_high.cap = a.e12_cap;
        e12_high.winding_resistance = a.inputs.winding_resistance;
        EXPECT_EQ(Design(e12_high).solution.figures.ripple_peak_to_peak,
                  a.high_mains->e12_solution.figures.ripple_peak_to_peak);
    }
}

// ---- The worst phase, as people read it ------------------------------------

// The phase is found to 1e-6 rad; shown to 1e-4 degree, a crest the search
// finds reads as its round number ("30", not "30.000000000000004").
TEST(SurgePhase, IsTheRoundNumberOfTheCrestFound) {
    const double crest[] = {90, 90, 90, 90, 30};
    for (std::size_t k = 0; k < kCircuitCount; ++k) {
        SCOPED_TRACE(std::string(CircuitName(kCircuits[k])));
        const Answer a = Design(Make(kCircuits[k], [](Request& r) {
            r.volt = 12;
            r.winding_resistance = 0.5;
            r.cap = 2200e-6;
            r.res = 20;
        }));
        EXPECT_EQ(a.solution.figures.surge_phase, crest[k]);
    }
}

}  // namespace
}  // namespace korvan::design

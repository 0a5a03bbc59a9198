// The five circuits as piecewise-linear networks: their conducting sets, the
// closed forms of a piece with a fixed set, the diode margins that end a
// piece, and the currents and reverse voltages the figures are made of.
// Internal to the library.
#pragma once

#include <array>

#include "circuits.h"
#include "design.h"
#include "waves.h"

namespace korvan::design::detail {

// Paths (independent-path circuits) or phases (three-phase bridge).
inline constexpr int kMaxPaths = kMaxCircuitPaths;

// The conducting sets of the three-phase bridge as bit masks: bit k is the top
// diode of phase k (the one from phase k to the load's positive end), bit
// kGroupBits + k its bottom diode. A diode's bit position is also its index
// among the margins and the branches.
inline constexpr int kGroupBits = 3;  // phases, and diodes in each group
inline constexpr unsigned kGroupMask = (1u << kGroupBits) - 1;
inline constexpr int kNetworkDiodes = 2 * kGroupBits;

constexpr int TopIndex(int phase) {
    return phase;
}
constexpr int BottomIndex(int phase) {
    return kGroupBits + phase;
}
constexpr unsigned TopBit(int phase) {
    return 1u << TopIndex(phase);
}
constexpr unsigned BottomBit(int phase) {
    return 1u << BottomIndex(phase);
}
// The phases whose top (bottom) diode is in the set, as a mask of phases.
constexpr unsigned TopGroup(unsigned mask) {
    return mask & kGroupMask;
}
constexpr unsigned BottomGroup(unsigned mask) {
    return mask >> kGroupBits;
}
// The set of the top diodes of the phases in `top` and the bottom diodes of
// those in `bottom`.
constexpr unsigned MakeNetworkMask(unsigned top, unsigned bottom) {
    return top | (bottom << kGroupBits);
}

static_assert(
    [] {
        for (unsigned mask = 0; mask < (1u << kNetworkDiodes); ++mask) {
            if (MakeNetworkMask(TopGroup(mask), BottomGroup(mask)) != mask) {
                return false;
            }
        }
        for (int k = 0; k < kGroupBits; ++k) {
            if (TopGroup(TopBit(k)) != 1u << k || BottomGroup(BottomBit(k)) != 1u << k ||
                TopGroup(BottomBit(k)) != 0 || BottomGroup(TopBit(k)) != 0) {
                return false;
            }
        }
        return true;
    }(),
    "a set splits into its groups and is rebuilt from them");
static_assert(kGroupBits == CircuitRowOf(Circuit::three_phase_bridge).paths &&
              kNetworkDiodes == CircuitRowOf(Circuit::three_phase_bridge).diodes);

// The start-up's constant current draws nothing at or below 0 V: a set with
// this bit beside its diodes' holds the load's node at 0 (see MakePiece).
inline constexpr unsigned kHeldBit = 1u << kNetworkDiodes;

// Margins of one set: one per path, or one per diode of the three-phase
// bridge (six pairs of phases while nothing conducts there), and where the
// constant current stops at 0 V the load's (LoadMargin).
inline constexpr int kMaxMargins = kNetworkDiodes + 1;
// Branches whose current the figures need: paths, or the six diodes of the
// three-phase bridge.
inline constexpr int kMaxBranches = kNetworkDiodes;
static_assert([] {
    for (const CircuitRow& row : kCircuitRows) {
        if (row.branches > kMaxBranches || row.paths > kMaxPaths) {
            return false;
        }
    }
    return true;
}());

// A design in the solver's units: angle theta = w t, voltages in V, currents
// in A, conductances in S.
struct Model {
    Circuit circuit = Circuit::bridge;
    bool network = false;  // the three-phase bridge: top and bottom groups, floating star
    int paths = 1;         // paths, or phases of the three-phase bridge
    std::array<double, kMaxPaths> ea{};  // EMF of path or phase k: vm (ea sin + eb cos)
    std::array<double, kMaxPaths> eb{};
    double vm = 0;                  // peak EMF of a winding
    double vd = 0;                  // drop of one diode
    double path_drop = 0;           // drop along one path (two diodes in the bridge)
    double rd = 0;                  // slope resistance of one diode
    double rw = 0;                  // winding resistance
    double r = 0;                   // resistance of one path, or of one branch of the network
    bool clamp = false;             // r taken as zero: a conducting path clamps the capacitor
    double gl = 0;                  // load conductance (see MakeModel for load_current alone)
    double gl_resistor = 0;         // the load resistor's own conductance; 0 without one
    double il = 0;                  // constant current drawn from the load node, A
    bool linear_discharge = false;  // il without a resistor: gl is the negligible stand-in
    double esr = 0;                 // ohm in series with the capacitor
    bool sink_floor = false;        // the start-up: il stops at 0 V, the load held there
    double g_load = 0;              // the load's conductance at the peak: gl + il / peak_open;
                                    // the scale of the margins and the resistances' negligibility
    double wc = 0;                  // w C; 0 for no capacitor
    double omega = 0;               // rad/s
    double scale = 0;               // peak open-circuit voltage of a path (for tolerances)
    double peak_open = 0;           // largest load voltage a path can give: scale - path drop
    int pulses = 1;
    int windings = 1;
    int diodes = 1;
    int branches = 1;       // paths, or 6
    int branch_weight = 1;  // diodes per branch: 2 in the bridge, 1 elsewhere
    double volt = 0;        // RMS EMF of a winding, for the rating
    // Tolerances, in volts and volts per radian.
    double tol = 0;       // a margin below -tol ends a piece
    double tol_join = 0;  // the clamped capacitor must join its source within this
};

Model MakeModel(const Inputs& inputs);

// The model of the start-up from the empty capacitor: the constant current
// draws nothing at or below 0 V (sink_floor, where there is one and a
// capacitor). The steady state keeps the plain model, in which a load that
// empties the capacitor pulls its voltage below 0 and is refused.
Model MakeStartUpModel(const Inputs& inputs);

// EMF of path/phase k, and of winding k.
Wave PathEmf(const Model& m, int k);
Wave WindingEmf(const Model& m, int k);

// One piece: a conducting set from theta0 on, with the load voltage's closed form.
struct Piece {
    unsigned mask = 0;  // the conducting diodes (without kHeldBit)
    Base base;
    bool clamped = false;  // capacitor (or, with cap = 0, the load) tied to the source
    bool held = false;     // the load's node held at 0 by the constant current (kHeldBit)
    Wave v;                // load voltage
    Wave vc;               // capacitor voltage, the state (v itself without an ESR)
    Wave i;                // current into the load and the capacitor together
};

// The piece of set `mask` (its diodes, and kHeldBit) from the capacitor's
// voltage v0 at theta0. In a held set the load's node is at 0: the load
// resistor takes nothing, the sink whatever the conducting diodes deliver
// and the capacitor gives through its ESR (which then discharges it with
// the time constant esr C; without an ESR the capacitor is at 0 and takes
// nothing).
Piece MakePiece(const Model& m, unsigned mask, double theta0, double v0);

// Margins of the piece's set; returns their number. Each must stay >= 0.
// A conducting diode's margin is its current times r + res (voltage across
// its resistance, scaled up when r is small beside res), a blocking diode's
// the amount its voltage is below the drop. `gain` is 1 + res / r for the
// former (how much the scaling raises the round-off of the state in it), 1
// for the latter. With sink_floor the last margin (LoadMargin) is the load
// voltage itself, or in a held set what the sink could take beyond what it
// is given: the constant current less the diodes' and the capacitor's
// currents into the node, over the load's conductance at the peak (volts).
struct MarginSet {
    int count = 0;
    std::array<Wave, kMaxMargins> wave;
    std::array<double, kMaxMargins> gain;
};
void Margins(const Model& m, const Piece& piece, MarginSet& out);

// The index of the load's margin (after the diodes').
int LoadMargin(const Model& m);

// The set after margin `index` of `mask` crossed zero: the diode's toggled
// (a held set stays held, but for a clamped one, which the source holds
// above 0), or for the load's margin the held bit.
unsigned Toggle(const Model& m, unsigned mask, int index);

// All sets the model can have (with sink_floor each also held, but for the
// clamped conducting ones); returns their number.
int Candidates(const Model& m, std::array<unsigned, 32>& out);

// Branch currents (zero Waves for branches that do not conduct); returns the
// conducting ones as a bit mask.
unsigned BranchCurrents(const Model& m, const Piece& piece, std::array<Wave, kMaxBranches>& out);

// Winding currents from the branch currents.
void WindingCurrents(const Model& m, const std::array<Wave, kMaxBranches>& branch,
                     std::array<Wave, kMaxPaths>& out);

// Reverse voltages of the blocking branches whose reverse voltage the circuit
// fixes in this piece; returns those branches as a bit mask.
unsigned ReverseVoltages(const Model& m, const Piece& piece,
                         const std::array<Wave, kMaxBranches>& branch,
                         std::array<Wave, kMaxBranches>& out);

// Largest open-circuit load voltage any conducting set with a clamp could
// hold at theta (for r = 0: the capacitor cannot stay below it).
double OpenVoltage(const Model& m, double theta);

}  // namespace korvan::design::detail

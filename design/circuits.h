// The five circuits as data: one row of facts per circuit, in the order of
// enum Circuit. The model (circuit.cpp), the names (CircuitName and the batch
// protocol's kind names), the counts of design.h and the solver's first guess
// all read them from here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "design.h"

namespace korvan::design {

// Independent paths, or phases of the three-phase bridge.
inline constexpr int kMaxCircuitPaths = 3;

struct CircuitRow {
    Circuit circuit;
    std::string_view name;  // on the command line and in the batch protocol
    int phases;             // of the supply: 1 or 3
    int pulses;             // load voltage pulses per period
    int windings;           // windings, half-windings or phases
    int diodes;             // in the whole circuit
    int paths;              // independent paths from a winding to the load, or phases
    int diodes_per_path;    // in series along a conducting path: the path's drop in `drop`s
    int branches;           // whose current the figures need: the paths, or each diode
    int diodes_per_branch;  // in series in a branch: its resistance in `diode_resistance`s
    // EMF of path or phase k over a winding's peak: emf_sin[k] sin wt + emf_cos[k] cos wt.
    std::array<double, kMaxCircuitPaths> emf_sin;
    std::array<double, kMaxCircuitPaths> emf_cos;
    // A path's peak open-circuit EMF over a winding's peak EMF: sqrt 3 where a
    // path runs from one phase to another, else 1.
    double line_factor;
    // A path's peak open-circuit EMF over `volt`: sqrt 2 x line_factor.
    double peak_factor;
    // The solver's first guess of the load voltage at the period's start
    // (winding 1's zero crossing): the path's peak less this share of the
    // ideal ripple I / (pulses f C). The median of that share in the steady
    // state over random designs with a smoothing capacitor (R C f >= 1),
    // measured per circuit when the solver was written; it only starts the
    // Newton solve of the periodic state.
    double first_guess_share;
    bool network;  // the three-phase bridge: top and bottom diode groups, floating star point
};

namespace detail_rows {

inline constexpr double kSqrt2 = 1.4142135623730951;  // the double nearest sqrt(2)
inline constexpr double kSqrt3 = 1.7320508075688772;  // the double nearest sqrt(3)
inline constexpr double kHalfSqrt3 = 0.8660254037844386;

// The paths' EMFs: the winding; its two halves in opposition (or the
// bridge's one winding, which the second path sees reversed); three phases
// 120 degrees apart.
using Emfs = std::array<double, kMaxCircuitPaths>;
inline constexpr Emfs kOneSin = {1, 0, 0};
inline constexpr Emfs kTwoSin = {1, -1, 0};
inline constexpr Emfs kThreeSin = {1, -0.5, -0.5};
inline constexpr Emfs kThreeCos = {0, -kHalfSqrt3, kHalfSqrt3};
inline constexpr Emfs kNoCos = {0, 0, 0};

}  // namespace detail_rows

// Indexed by the enum. Columns: phases, pulses, windings, diodes, paths,
// diodes per path, branches, diodes per branch; the paths' EMFs; line and
// peak factors; first-guess share; network.
// clang-format off
inline constexpr std::array<CircuitRow, kCircuitCount> kCircuitRows = {{
    {Circuit::half_wave, "half-wave",                         1, 1, 1, 1, 1, 1, 1, 1,
     detail_rows::kOneSin, detail_rows::kNoCos,
     1, detail_rows::kSqrt2, 0.95, false},
    {Circuit::full_wave, "full-wave",                         1, 2, 2, 2, 2, 1, 2, 1,
     detail_rows::kTwoSin, detail_rows::kNoCos,
     1, detail_rows::kSqrt2, 0.75, false},
    {Circuit::bridge, "bridge",                               1, 2, 1, 4, 2, 2, 2, 2,
     detail_rows::kTwoSin, detail_rows::kNoCos,
     1, detail_rows::kSqrt2, 0.85, false},
    {Circuit::three_phase_half_wave, "three-phase-half-wave", 3, 3, 3, 3, 3, 1, 3, 1,
     detail_rows::kThreeSin, detail_rows::kThreeCos,
     1, detail_rows::kSqrt2, 0.7, false},
    {Circuit::three_phase_bridge, "three-phase-bridge",       3, 6, 3, 6, 3, 2, 6, 1,
     detail_rows::kThreeSin, detail_rows::kThreeCos,
     detail_rows::kSqrt3, detail_rows::kSqrt2 * detail_rows::kSqrt3, 1.7, true},
}};
// clang-format on

constexpr const CircuitRow& CircuitRowOf(Circuit circuit) {
    return kCircuitRows[static_cast<std::size_t>(circuit)];
}

namespace detail_rows {

constexpr bool RowsAreInEnumOrder() {
    for (std::size_t i = 0; i < kCircuitCount; ++i) {
        if (kCircuitRows[i].circuit != kCircuits[i] ||
            static_cast<std::size_t>(kCircuits[i]) != i) {
            return false;
        }
    }
    return true;
}

constexpr bool NamesAreDistinct() {
    for (std::size_t i = 0; i < kCircuitCount; ++i) {
        if (kCircuitRows[i].name.empty()) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kCircuitRows[i].name == kCircuitRows[j].name) {
                return false;
            }
        }
    }
    return true;
}

// The counts agree with each other: every diode is on one path (in the
// network a path is a phase's top and bottom diode) and in one branch; each
// path gives one pulse per period, and in the network each phase two.
constexpr bool CountsAgree(const CircuitRow& row) {
    return row.paths >= 1 && row.paths <= kMaxCircuitPaths &&
           row.windings <= static_cast<int>(kMaxWindings) &&
           row.diodes == row.paths * row.diodes_per_path &&
           row.diodes == row.branches * row.diodes_per_branch &&
           row.pulses == (row.network ? 2 : 1) * row.paths &&
           row.branches == (row.network ? row.diodes : row.paths) &&
           (row.phases == 1 || row.phases == 3) && (row.phases == 3) == (row.windings == 3) &&
           (!row.network || (row.phases == 3 && row.diodes_per_path == 2));
}

// Each path's EMF has the winding's amplitude, and with more than one path
// they sum to zero (a centre-tapped winding, or a balanced three-phase star).
constexpr bool EmfsBalance(const CircuitRow& row) {
    double sum_sin = 0, sum_cos = 0;
    for (int k = 0; k < row.paths; ++k) {
        const double square = row.emf_sin[k] * row.emf_sin[k] + row.emf_cos[k] * row.emf_cos[k];
        if (square < 1 - 1e-15 || square > 1 + 1e-15) {
            return false;
        }
        sum_sin += row.emf_sin[k];
        sum_cos += row.emf_cos[k];
    }
    for (int k = row.paths; k < kMaxCircuitPaths; ++k) {
        if (row.emf_sin[k] != 0 || row.emf_cos[k] != 0) {
            return false;
        }
    }
    return row.paths == 1 || (sum_sin == 0 && sum_cos == 0);
}

// Only the network's paths run from one phase to another; the peak factor is
// the winding's sqrt 2 times the line factor, to the bit.
constexpr bool PeaksAgree(const CircuitRow& row) {
    return row.line_factor == (row.network ? kSqrt3 : 1.0) &&
           row.peak_factor == kSqrt2 * row.line_factor && row.first_guess_share > 0;
}

constexpr bool AllRows(bool (*check)(const CircuitRow&)) {
    for (const CircuitRow& row : kCircuitRows) {
        if (!check(row)) {
            return false;
        }
    }
    return true;
}

}  // namespace detail_rows

static_assert(detail_rows::RowsAreInEnumOrder(), "row i is circuit i");
static_assert(detail_rows::NamesAreDistinct(), "every circuit has a name of its own");
static_assert(detail_rows::AllRows(detail_rows::CountsAgree));
static_assert(detail_rows::AllRows(detail_rows::EmfsBalance));
static_assert(detail_rows::AllRows(detail_rows::PeaksAgree));
static_assert(CircuitRowOf(Circuit::three_phase_bridge).network &&
                  !CircuitRowOf(Circuit::three_phase_half_wave).network,
              "the three-phase bridge alone is the network of top and bottom groups");

}  // namespace korvan::design

#include "circuit.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "elementary.h"

namespace korvan::design {

std::string_view CircuitName(Circuit circuit) {
    return CircuitRowOf(circuit).name;
}

std::optional<Circuit> CircuitFromName(std::string_view name) {
    for (const CircuitRow& row : kCircuitRows) {
        if (row.name == name) {
            return row.circuit;
        }
    }
    return std::nullopt;
}

bool IsThreePhase(Circuit circuit) {
    return CircuitRowOf(circuit).phases == 3;
}
int PulseCount(Circuit circuit) {
    return CircuitRowOf(circuit).pulses;
}
int WindingCount(Circuit circuit) {
    return CircuitRowOf(circuit).windings;
}
int DiodeCount(Circuit circuit) {
    return CircuitRowOf(circuit).diodes;
}

}  // namespace korvan::design

namespace korvan::design::detail {

namespace {

// The ordered pairs (top phase, bottom phase) that can start conduction in
// the three-phase bridge.
constexpr std::array<std::array<int, 2>, kNetworkDiodes> kPairs = {
    {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}}};

// Sets of the three-phase bridge: each phase has its top diode on, its bottom
// diode on, or neither (never both, see design.h).
constexpr int kNetworkSetCodes = 3 * 3 * 3;

int Count(unsigned bits) {
    return std::popcount(bits);
}

int Lowest(unsigned bits) {
    return std::countr_zero(bits);
}

// Mean EMF over the paths or phases in `bits`.
Wave MeanEmf(const Model& m, unsigned bits) {
    Wave sum;
    for (int k = 0; k < m.paths; ++k) {
        if (bits & (1u << k)) {
            sum = sum + PathEmf(m, k);
        }
    }
    return (1.0 / Count(bits)) * sum;
}

// The Thevenin source of a non-empty set, and its conductance (unused when
// the model clamps).
struct Source {
    Wave vth;
    double g = 0;
};

Source SourceOf(const Model& m, unsigned mask) {
    Source s;
    if (!m.network) {
        s.vth = MeanEmf(m, mask) - Constant(m.path_drop);
        s.g = Count(mask) / m.r;
    } else {
        const unsigned top = TopGroup(mask);
        const unsigned bottom = BottomGroup(mask);
        s.vth = MeanEmf(m, top) - MeanEmf(m, bottom) - Constant(2 * m.vd);
        s.g = 1 / (m.r * (1.0 / Count(top) + 1.0 / Count(bottom)));
    }
    return s;
}

// Potentials of the network, relative to the star point: x = V(P) - V(N),
// y = V(N) - V(M), for a non-empty set of the three-phase bridge.
struct StarPotentials {
    Wave x;
    Wave y;
};

StarPotentials Potentials(const Model& m, const Piece& piece) {
    const unsigned top = TopGroup(piece.mask);
    const unsigned bottom = BottomGroup(piece.mask);
    StarPotentials p;
    if (m.clamp) {
        p.x = PathEmf(m, Lowest(top)) - Constant(m.vd);
        p.y = -PathEmf(m, Lowest(bottom)) - Constant(m.vd);
    } else {
        p.x = MeanEmf(m, top) - Constant(m.vd) - (m.r / Count(top)) * piece.i;
        p.y = -MeanEmf(m, bottom) - Constant(m.vd) - (m.r / Count(bottom)) * piece.i;
    }
    return p;
}

// The clamped set's current as a margin in volts (the scale keeps its
// coefficients near the voltages').
Wave CurrentMargin(const Model& m, const Piece& piece) {
    return (1 / (m.g_load + m.wc)) * piece.i;
}

// How much the clamped set's current margin magnifies the round-off of the
// state: 1, or with an ESR the capacitor's voltage over the ESR.
double ClampedCurrentGain(const Model& m) {
    return m.esr > 0 && m.wc > 0 ? 1 + 1 / (m.esr * (m.g_load + m.wc)) : 1.0;
}

}  // namespace

Model MakeModel(const Inputs& in) {
    const CircuitRow& row = CircuitRowOf(in.circuit);
    Model m;
    m.circuit = in.circuit;
    m.network = row.network;
    m.vm = std::sqrt(2.0) * in.volt;
    m.volt = in.volt;
    m.vd = in.drop;
    m.rd = in.diode_resistance;
    m.rw = in.winding_resistance;
    m.omega = 2 * 3.14159265358979323846 * in.freq;
    m.pulses = row.pulses;
    m.windings = row.windings;
    m.diodes = row.diodes;
    m.paths = row.paths;
    m.ea = row.emf_sin;
    m.eb = row.emf_cos;
    // A path's drop is that of its diodes in series (a top and a bottom one
    // in the network); a branch's resistance, that of its winding and its
    // diodes (in the network a branch is one diode).
    m.path_drop = row.diodes_per_path * m.vd;
    m.r = m.rw + row.diodes_per_branch * m.rd;
    m.scale = row.line_factor * m.vm;
    m.branches = row.branches;
    m.branch_weight = row.diodes_per_branch;
    m.peak_open = m.scale - m.path_drop;
    // A constant current load without a resistor discharges the capacitor
    // along a straight line. The closed forms hold it as the limit of an
    // exponential: a conductance 1e-20 of the current's at the peak, whose
    // decay over a period (below 1e-19) and whose current (1e-20 of the
    // load's) are beneath round-off, and whose expm1 is the line to the last
    // place.
    m.il = in.load_current;
    m.gl_resistor = in.res > 0 ? 1 / in.res : 0.0;
    m.gl = in.res > 0 ? m.gl_resistor : 1e-20 * m.il / m.peak_open;
    m.linear_discharge = in.res == 0;
    m.esr = in.esr;
    m.g_load = m.il > 0 ? m.gl_resistor + m.il / m.peak_open : m.gl;
    // Resistances far below the load's change no figure beyond round-off,
    // and would only make the margins of conducting diodes vanish in it.
    m.clamp = m.r * m.g_load <= 1e-12;
    // Likewise a capacitor whose time constant is a negligible fraction of a radian.
    m.wc = m.omega * in.cap / m.g_load < 1e-15 ? 0.0 : m.omega * in.cap;
    m.tol = 1e-13 * m.scale;
    m.tol_join = 1e-11 * m.scale;
    return m;
}

Model MakeStartUpModel(const Inputs& in) {
    Model m = MakeModel(in);
    m.sink_floor = m.il > 0 && m.wc > 0;
    return m;
}

Wave PathEmf(const Model& m, int k) {
    return Sinusoid(m.vm * m.ea[k], m.vm * m.eb[k]);
}

Wave WindingEmf(const Model& m, int k) {
    // Winding k drives path k in every circuit: the bridge's one winding is
    // its first path's EMF (the second path sees it reversed), and the
    // full-wave's half-windings and the three phases are their paths'.
    return PathEmf(m, k);
}

namespace {

// The capacitor's voltage while it is driven towards rho e - sink at the
// rate mu (per radian) from v0 at theta0: v' + mu v = mu (rho e - sink),
// with e a sinusoid and a constant.
Wave ForcedResponse(const Wave& e, double rho, double sink, double mu, double theta0, double v0) {
    // Particular solution for the sinusoid.
    const double a1 = 1 / (1 + 1 / (mu * mu));  // mu^2 / (mu^2 + 1)
    const double a2 = 1 / (mu + 1 / mu);        // mu / (mu^2 + 1)
    const double p = rho * (e.s * a1 + e.c * a2);
    const double q = rho * (e.c * a1 - e.s * a2);
    const double cp = rho * e.k - sink;
    const elementary::SineCosine at_0 = elementary::SinCos(theta0);
    const double kk = v0 - (p * at_0.sin + q * at_0.cos + cp);
    return {p, q, cp + kk, kk};
}

// With an ESR the load's node is not the capacitor's: from the node's
// equation g (Vth - vL) = gl vL + il + (vL - vc) / esr,
//   vL = (vc + esr (g Vth - il)) / (1 + esr (g + gl)),
// and the current the node takes is gl vL + il + w C vc'.
void AddEsr(const Model& m, const Wave& vth, double g, Piece& piece) {
    const double a = 1 / (1 + m.esr * (g + m.gl));
    piece.v = a * piece.vc + (a * m.esr * g) * vth - Constant(a * m.esr * m.il);
    piece.i = m.gl * piece.v + Constant(m.il) + m.wc * Derivative(piece.vc, piece.base.mu);
}

}  // namespace

Piece MakePiece(const Model& m, unsigned set, double theta0, double v0) {
    Piece piece;
    const unsigned mask = set & ~kHeldBit;
    piece.mask = mask;
    piece.base.theta0 = theta0;
    // With an ESR the capacitor charges as if it were larger by the factor
    // 1 + esr G, G the conductance its node sees besides it (the same
    // asymptote, a slower approach).
    const bool esr = m.esr > 0 && m.wc > 0;
    if ((set & kHeldBit) && !(m.clamp && mask != 0)) {
        // The load's node at 0: the diodes deliver their sources less the
        // drops over their resistance, the capacitor empties through its
        // ESR into the node (at 0 without one), the sink takes both.
        piece.held = true;
        piece.v = Wave{};
        if (esr) {
            piece.base.mu = 1 / (m.wc * m.esr);
            piece.vc = {0, 0, v0, v0};
        }
        if (mask != 0) {
            const Source src = SourceOf(m, mask);
            piece.i = src.g * src.vth;
        }
        return piece;
    }
    if (mask == 0) {
        if (m.wc > 0) {
            // (v0 + il / gl) exp(-mu u) - il / gl: towards the negative
            // asymptote a constant current sets.
            piece.base.mu = m.gl / (m.wc * (esr ? 1 + m.esr * m.gl : 1.0));
            piece.v = {0, 0, v0, m.il > 0 ? v0 + m.il / m.gl : v0};
            piece.vc = piece.v;
            if (esr) {
                AddEsr(m, Wave{}, 0, piece);
                piece.i = Wave{};
            }
        }
        return piece;
    }
    const Source src = SourceOf(m, mask);
    if (m.clamp && esr) {
        // The source holds the load's node; the capacitor follows through
        // its ESR alone.
        piece.base.mu = 1 / (m.wc * m.esr);
        piece.vc = ForcedResponse(src.vth, 1, 0, piece.base.mu, theta0, v0);
        piece.v = src.vth;
        piece.i = m.gl * piece.v + Constant(m.il) + m.wc * Derivative(piece.vc, piece.base.mu);
        return piece;
    }
    if (m.clamp) {
        piece.clamped = true;
        piece.v = src.vth;
        piece.vc = piece.v;
        piece.i = m.gl * piece.v + m.wc * Derivative(piece.v, 0) + Constant(m.il);
        return piece;
    }
    // rho = g / (g + gl) is the share of Vth the load gets; its complement is
    // formed directly, so that the current (Vth - v) g keeps its digits when
    // the path resistance is small beside the load's.
    const double rho = src.g / (src.g + m.gl);
    const double rest = m.gl / (src.g + m.gl);
    const Wave& e = src.vth;
    if (m.wc > 0) {
        const double conductance = src.g + m.gl;
        const double mu = conductance / (m.wc * (esr ? 1 + m.esr * conductance : 1.0));
        piece.base.mu = mu;
        // The constant current lowers the level the piece tends to by
        // il over the conductance the node sees.
        const double sink = m.il / conductance;
        piece.v = ForcedResponse(e, rho, sink, mu, theta0, v0);
        piece.vc = piece.v;
        if (esr) {
            AddEsr(m, e, src.g, piece);
            return piece;
        }
        const double kk = piece.v.x;
        const double a1 = 1 / (1 + 1 / (mu * mu));
        const double b1 = 1 / (1 + mu * mu);
        const double a2 = 1 / (mu + 1 / mu);
        const double d = rest * a1 + b1;  // 1 - rho a1
        piece.i = src.g * Wave{e.s * d - rho * e.c * a2, e.c * d + rho * e.s * a2,
                               rest * e.k + sink - kk, -kk};
    } else {
        piece.v = rho * e;
        piece.vc = piece.v;
        piece.i = (src.g * rest) * e;
    }
    return piece;
}

int LoadMargin(const Model& m) {
    return m.network ? kNetworkDiodes : m.paths;
}

namespace {

void DiodeMargins(const Model& m, const Piece& piece, MarginSet& set) {
    const unsigned mask = piece.mask;
    std::array<Wave, kMaxMargins>& out = set.wave;
    set.gain.fill(1.0);
    if (!m.network) {
        // A conducting path's margin is its current times r + res: the voltage
        // across its resistance, e_k - drop - v = (e_k - mean e) + r i / |S|,
        // formed from the current and scaled so that a small r does not make
        // it vanish beside the tolerance.
        const Wave mean = mask == 0 ? Wave{} : MeanEmf(m, mask);
        const double scale = 1 + 1 / (m.g_load * m.r);
        for (int k = 0; k < m.paths; ++k) {
            const bool on = mask & (1u << k);
            if (!on) {
                out[k] = piece.v - PathEmf(m, k) + Constant(m.path_drop);
            } else if (m.clamp) {
                out[k] = CurrentMargin(m, piece);
                set.gain[k] = ClampedCurrentGain(m);
            } else {
                out[k] = scale * (PathEmf(m, k) - mean) + (scale * m.r / Count(mask)) * piece.i;
                set.gain[k] = scale;
            }
        }
        set.count = m.paths;
        return;
    }
    if (mask == 0) {
        for (int p = 0; p < kNetworkDiodes; ++p) {
            out[p] = piece.v + Constant(2 * m.vd) -
                     (PathEmf(m, kPairs[p][0]) - PathEmf(m, kPairs[p][1]));
        }
        set.count = kNetworkDiodes;
        return;
    }
    // As above, a conducting diode's margin is its current times r + res.
    const StarPotentials sp = Potentials(m, piece);
    const double scale = m.clamp ? 1.0 : 1 + 1 / (m.g_load * m.r);
    for (int k = 0; k < kGroupBits; ++k) {
        const Wave e = PathEmf(m, k);
        const bool top_on = mask & TopBit(k);
        const bool bottom_on = mask & BottomBit(k);
        const Wave top = e - Constant(m.vd) - sp.x;      // > 0: top diode forward
        const Wave bottom = -e - Constant(m.vd) - sp.y;  // > 0: bottom diode forward
        const int t = TopIndex(k), b = BottomIndex(k);
        if (m.clamp) {
            out[t] = top_on ? CurrentMargin(m, piece) : -top;
            out[b] = bottom_on ? CurrentMargin(m, piece) : -bottom;
            set.gain[t] = top_on ? ClampedCurrentGain(m) : 1.0;
            set.gain[b] = bottom_on ? ClampedCurrentGain(m) : 1.0;
        } else {
            // top = (e_k - mean_T e) + r i / |T|, formed without the drops
            // that cancel, and likewise the bottom's.
            const unsigned tops = TopGroup(mask), bottoms = BottomGroup(mask);
            out[t] = top_on ? scale * (e - MeanEmf(m, tops)) + (scale * m.r / Count(tops)) * piece.i
                            : -top;
            out[b] = bottom_on ? scale * (MeanEmf(m, bottoms) - e) +
                                     (scale * m.r / Count(bottoms)) * piece.i
                               : -bottom;
            set.gain[t] = top_on ? scale : 1.0;
            set.gain[b] = bottom_on ? scale : 1.0;
        }
    }
    set.count = kNetworkDiodes;
}

}  // namespace

void Margins(const Model& m, const Piece& piece, MarginSet& set) {
    DiodeMargins(m, piece, set);
    if (!m.sink_floor) {
        return;
    }
    const int k = LoadMargin(m);
    set.count = k + 1;
    if (!piece.held) {
        set.wave[k] = piece.v;
        set.gain[k] = 1;
        return;
    }
    // The sink takes what the diodes deliver, piece.i, and what the
    // capacitor gives, -w C vc'; its margin is the rest of its current.
    set.wave[k] =
        (1 / m.g_load) * (Constant(m.il) - piece.i + m.wc * Derivative(piece.vc, piece.base.mu));
    // With an ESR the capacitor's current is its voltage over the ESR, whose
    // round-off is the state's over esr g_load.
    set.gain[k] = m.esr > 0 ? 1 + 1 / (m.esr * m.g_load) : 1.0;
}

namespace {

// The diodes' set after margin `index` of `mask` crossed zero.
unsigned ToggleDiode(const Model& m, unsigned mask, int index) {
    if (!m.network) {
        if (m.clamp) {
            return (mask & (1u << index)) ? 0u : (1u << index);
        }
        return mask ^ (1u << index);
    }
    if (mask == 0) {
        return TopBit(kPairs[index][0]) | BottomBit(kPairs[index][1]);
    }
    const unsigned bit = 1u << index;
    if (m.clamp) {
        if (mask & bit) {
            return 0;  // the current ended
        }
        // A phase overtakes the conducting one of its group.
        return index < kGroupBits ? MakeNetworkMask(TopGroup(bit), BottomGroup(mask))
                                  : MakeNetworkMask(TopGroup(mask), BottomGroup(bit));
    }
    const unsigned next = mask ^ bit;
    if (TopGroup(next) == 0 || BottomGroup(next) == 0) {
        return 0;  // one group empty: no current anywhere
    }
    return next;
}

}  // namespace

unsigned Toggle(const Model& m, unsigned set, int index) {
    if (index == LoadMargin(m)) {
        return set ^ kHeldBit;
    }
    const unsigned held = set & kHeldBit;
    const unsigned next = ToggleDiode(m, set & ~kHeldBit, index);
    // A clamped set holds the load at its source, above 0.
    return m.clamp && next != 0 ? next : next | held;
}

namespace {

int DiodeCandidates(const Model& m, std::array<unsigned, 32>& out) {
    int n = 0;
    out[n++] = 0;
    if (!m.network) {
        if (m.clamp) {
            for (int k = 0; k < m.paths; ++k) {
                out[n++] = 1u << k;
            }
        } else {
            for (unsigned mask = 1; mask < (1u << m.paths); ++mask) {
                out[n++] = mask;
            }
        }
        return n;
    }
    if (m.clamp) {
        for (const auto& pair : kPairs) {
            out[n++] = TopBit(pair[0]) | BottomBit(pair[1]);
        }
        return n;
    }
    // Each phase: top on, bottom on, or neither (a digit of the code in base
    // 3); both groups non-empty.
    for (int code = 0; code < kNetworkSetCodes; ++code) {
        unsigned mask = 0;
        int c = code;
        for (int k = 0; k < kGroupBits; ++k, c /= 3) {
            if (c % 3 == 1) {
                mask |= TopBit(k);
            } else if (c % 3 == 2) {
                mask |= BottomBit(k);
            }
        }
        if (TopGroup(mask) != 0 && BottomGroup(mask) != 0) {
            out[n++] = mask;
        }
    }
    return n;
}

}  // namespace

int Candidates(const Model& m, std::array<unsigned, 32>& out) {
    const int n = DiodeCandidates(m, out);
    if (!m.sink_floor) {
        return n;
    }
    int all = n;
    for (int c = 0; c < n; ++c) {
        if (!m.clamp || out[c] == 0) {
            out[all++] = out[c] | kHeldBit;
        }
    }
    return all;
}

unsigned BranchCurrents(const Model& m, const Piece& piece, std::array<Wave, kMaxBranches>& out) {
    const unsigned mask = piece.mask;
    for (int b = 0; b < m.branches; ++b) {
        out[b] = Wave{};
    }
    if (mask == 0) {
        return 0;
    }
    if (!m.network) {
        const Wave mean = MeanEmf(m, mask);
        for (int k = 0; k < m.paths; ++k) {
            if (mask & (1u << k)) {
                out[k] = m.clamp
                             ? piece.i
                             : (1 / m.r) * (PathEmf(m, k) - mean) + (1.0 / Count(mask)) * piece.i;
            }
        }
        return mask;
    }
    if (m.clamp) {
        for (int b = 0; b < kNetworkDiodes; ++b) {
            if (mask & (1u << b)) {
                out[b] = piece.i;
            }
        }
        return mask;
    }
    const unsigned tops = TopGroup(mask), bottoms = BottomGroup(mask);
    for (int k = 0; k < kGroupBits; ++k) {
        const Wave e = PathEmf(m, k);
        if (mask & TopBit(k)) {
            out[TopIndex(k)] = (1 / m.r) * (e - MeanEmf(m, tops)) + (1.0 / Count(tops)) * piece.i;
        }
        if (mask & BottomBit(k)) {
            out[BottomIndex(k)] =
                (1 / m.r) * (MeanEmf(m, bottoms) - e) + (1.0 / Count(bottoms)) * piece.i;
        }
    }
    return mask;
}

void WindingCurrents(const Model& m, const std::array<Wave, kMaxBranches>& branch,
                     std::array<Wave, kMaxPaths>& out) {
    switch (m.circuit) {
        case Circuit::bridge:
            out[0] = branch[0] - branch[1];
            break;
        case Circuit::three_phase_bridge:
            for (int k = 0; k < kGroupBits; ++k) {
                out[k] = branch[TopIndex(k)] - branch[BottomIndex(k)];
            }
            break;
        default:
            for (int k = 0; k < m.windings; ++k) {
                out[k] = branch[k];
            }
            break;
    }
}

unsigned ReverseVoltages(const Model& m, const Piece& piece,
                         const std::array<Wave, kMaxBranches>& branch,
                         std::array<Wave, kMaxBranches>& out) {
    const unsigned mask = piece.mask;
    unsigned fixed = 0;
    switch (m.circuit) {
        case Circuit::bridge:
            // While one pair conducts, each diode of the other pair sees the
            // load voltage plus the forward voltage of a conducting diode.
            for (int k = 0; k < 2; ++k) {
                const int other = 1 - k;
                if (!(mask & (1u << k)) && (mask & (1u << other))) {
                    out[k] = piece.v + Constant(m.vd) + m.rd * branch[other];
                    fixed |= 1u << k;
                }
            }
            break;
        case Circuit::three_phase_bridge: {
            if (mask == 0) {
                break;
            }
            const StarPotentials sp = Potentials(m, piece);
            for (int k = 0; k < kGroupBits; ++k) {
                const Wave e = PathEmf(m, k);
                const Wave w = branch[TopIndex(k)] - branch[BottomIndex(k)];
                if (!(mask & TopBit(k))) {
                    out[TopIndex(k)] = sp.x - e + m.rw * w;
                    fixed |= TopBit(k);
                }
                if (!(mask & BottomBit(k))) {
                    out[BottomIndex(k)] = sp.y + e - m.rw * w;
                    fixed |= BottomBit(k);
                }
            }
            break;
        }
        default:
            // The star point or centre tap ties the diode's anode to its EMF.
            for (int k = 0; k < m.paths; ++k) {
                if (!(mask & (1u << k))) {
                    out[k] = piece.v - PathEmf(m, k);
                    fixed |= 1u << k;
                }
            }
            break;
    }
    return fixed;
}

double OpenVoltage(const Model& m, double theta) {
    const elementary::SineCosine at = elementary::SinCos(theta);
    const double sn = at.sin, cs = at.cos;
    double hi = -INFINITY, lo = INFINITY;
    for (int k = 0; k < m.paths; ++k) {
        const double e = m.vm * (m.ea[k] * sn + m.eb[k] * cs);
        hi = std::max(hi, e);
        lo = std::min(lo, e);
    }
    return m.network ? hi - lo - 2 * m.vd : hi - m.path_drop;
}

}  // namespace korvan::design::detail

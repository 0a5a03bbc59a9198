"""What the comparison of rectcalc design with ngspice shares: rectcalc's
answers, ngspice's figures in parallel processes, the figures the test
works out itself (the no-load ones in closed form, the transformer's load
and the regulator's from ngspice's), the nameplate's model and the mains'
ends as the test derives them, the rule of agreement and the table of the
worst differences.
"""
import concurrent.futures
import functools
import json
import math
import os
import subprocess

import spice_model

FIGURES = ["load_voltage_average", "load_voltage_max", "load_voltage_min", "ripple_peak_to_peak",
           "ripple_rms", "ripple_factor", "load_current_average", "load_power",
           "diode_current_average", "diode_current_rms", "diode_current_peak",
           "diode_conduction_angle", "diode_reverse_voltage_peak", "winding_current_rms",
           "winding_current_peak", "transformer_rating", "source_power", "power_factor",
           "efficiency", "capacitor_current_rms"]
# Figures of every design that the test works out in closed form, from the
# inputs alone: the load voltage with the load removed, and a diode's peak
# reverse voltage then (see no_load_figures).
NO_LOAD_FIGURES = ["no_load_voltage", "diode_reverse_voltage_no_load"]
# Figures of the supply around the rectifier, in a design that asks for them
# (a nameplate, a regulator): worked out from ngspice's figures as
# supply_figures says.
SUPPLY_FIGURES = ["transformer_load", "regulator_headroom", "regulator_dissipation"]
ALL_FIGURES = FIGURES + NO_LOAD_FIGURES + SUPPLY_FIGURES
# The regulator's dropout where a request gives none (what rectcalc takes).
DEFAULT_REGULATOR_DROPOUT = 2.0
KINDS = spice_model.KINDS
SHORT = {"half-wave": "half", "full-wave": "full", "bridge": "bridge",
         "three-phase-half-wave": "3ph-half", "three-phase-bridge": "3ph-bridge"}

# Agreement: |ours - ngspice| <= RELATIVE * max(|ours|, |ngspice|), or, for
# the figures that can be near zero, within an absolute floor. Every figure
# is compared relatively, the conduction angle included: it is timed from
# each start and end of conduction (spice_model._conducting_time), to about
# 1e-4 of itself even for pulses of a few degrees.
RELATIVE = 0.005
# The voltages that can be near zero: the ripple of a large capacitor, and
# the minimum of a load voltage that falls to zero between pulses. The floor
# is what ngspice's near-ideal junction leaves unmodelled: its forward
# voltage (0.36 to 0.77 mV between 1 uA and 10 A) and its variation over a
# pulse, two junctions in series in the bridges; 2 mV covers that with room.
# (The ripple factor's floor is this one over the load voltage.)
# The regulator's headroom, the load voltage's minimum less a constant, can
# be near zero too, and carries that minimum's floor; its dissipation, the
# average load voltage less a constant times the constant current, carries
# the floor times that current.
VOLTAGE_FLOOR = 2e-3
NEAR_ZERO_VOLTAGES = ["load_voltage_min", "ripple_peak_to_peak", "ripple_rms",
                      "regulator_headroom"]
NEAR_ZERO = " (near zero)"


def floor(key, figures, design=None):
    """The absolute tolerance of a figure (0 where only the relative one
    applies); the design is needed for the regulator's dissipation."""
    if key in NEAR_ZERO_VOLTAGES:
        return VOLTAGE_FLOOR
    if key == "ripple_factor":
        return VOLTAGE_FLOOR / abs(figures["load_voltage_average"])
    if key == "regulator_dissipation":
        return VOLTAGE_FLOOR * design["load_current"]
    return 0.0


def difference(key, ours, theirs, allowance=0.0, design=None):
    """The relative difference of one figure, and whether it agrees (an
    allowance widens the absolute tolerance)."""
    a, b = ours[key], theirs[key]
    scale = max(abs(a), abs(b))
    relative = abs(a - b) / scale if scale > 0 else 0.0
    agrees = abs(a - b) <= max(RELATIVE * scale, floor(key, ours, design)) + allowance
    return relative, agrees


# The members of a request, as rectcalc design --jsonl reads them; a design
# holds those it gives (a nameplate design gives no volt and no
# winding_resistance, a constant-current load may give no res).
REQUEST_KEYS = ("volt", "line_volt", "freq", "drop", "diode_resistance", "winding_resistance",
                "cap", "res", "load_current", "rated_volt", "rated_line_volt", "rated_va",
                "rated_current", "regulation", "no_load_volt", "mains_tolerance",
                "regulator_output", "regulator_dropout")


def design_request(design):
    """The JSON Lines request of a design: every input it gives, as a JSON
    number (the mains tolerance as its text)."""
    request = {"kind": design["kind"]}
    for key in REQUEST_KEYS:
        if key in design:
            request[key] = design[key]
    return request


def is_nameplate(design):
    return "rated_volt" in design or "rated_line_volt" in design


def nameplate_model(design):
    """The model of a transformer's nameplate, from its definition: each
    winding, half-winding or phase is an EMF of the no-load voltage behind
    the resistance that brings it down to the rated voltage at the rated
    current. Returns (volt, winding_resistance, rated current per winding).
    The nameplate's voltages are per winding (rated_volt) or, in the
    three-phase circuits, of the line (rated_line_volt, and no_load_volt
    with it), sqrt(3) times the phase's; the regulation is per cent of the
    rated voltage; rated_va is the whole secondary's."""
    line = "rated_line_volt" in design
    to_phase = 1.0 / math.sqrt(3.0) if line else 1.0
    rated = (design["rated_line_volt"] if line else design["rated_volt"]) * to_phase
    if "no_load_volt" in design:
        no_load = design["no_load_volt"] * to_phase
    else:
        no_load = rated * (1.0 + design["regulation"] / 100.0)
    if "rated_va" in design:
        rated_current = design["rated_va"] / (WINDINGS[design["kind"]] * rated)
    else:
        rated_current = design["rated_current"]
    return no_load, (no_load - rated) / rated_current, rated_current


# Windings, half-windings or phases of each circuit.
WINDINGS = {"half-wave": 1, "full-wave": 2, "bridge": 1, "three-phase-half-wave": 3,
            "three-phase-bridge": 3}


def mains_ends(design):
    """The low and high ends of a design's mains tolerance, per cent: "10" is
    -10 and +10, "-15/+10" (or "+10/-15") -15 and +10."""
    parts = [float(p.strip().rstrip("%")) for p in str(design["mains_tolerance"]).split("/")]
    if len(parts) == 1:
        return -abs(parts[0]), abs(parts[0])
    return min(parts), max(parts)


def at_mains(design, tolerance):
    """The design at a mains tolerance (per cent): every EMF scaled by
    1 + tolerance / 100, everything else as it is."""
    return dict(design, volt=design["volt"] * (1.0 + tolerance / 100.0), mains=tolerance)


def no_load_figures(design):
    """The no-load figures in closed form. With the load removed the
    capacitor charges to the peak that drives a path less the path's drops,
    and stays there. A diode of the half-wave, full-wave and three-phase
    half-wave circuits then blocks that voltage plus its own source's swing
    to -peak. A diode of a bridge blocks it plus the drop of the diode that
    conducts at the crest in the other leg (its anode held one drop below
    the load's - end)."""
    bridge = design["kind"] in ("bridge", "three-phase-bridge")
    no_load = spice_model.path_peak(design) - design["drop"] * (2 if bridge else 1)
    swing = design["drop"] if bridge else math.sqrt(2.0) * design["volt"]
    return {"no_load_voltage": no_load, "diode_reverse_voltage_no_load": no_load + swing}


def supply_figures(design, simulated):
    """The supply's figures that a design asks for, from ngspice's: the
    transformer's load (the winding's RMS current over the nameplate's
    rated current), the regulator's headroom (the load voltage's minimum
    less its output and dropout) and dissipation (the average load voltage
    less its output, times the constant current)."""
    f = {}
    if is_nameplate(design):
        f["transformer_load"] = simulated["winding_current_rms"] / nameplate_model(design)[2]
    if "regulator_output" in design:
        output = design["regulator_output"]
        dropout = design.get("regulator_dropout", DEFAULT_REGULATOR_DROPOUT)
        f["regulator_headroom"] = simulated["load_voltage_min"] - output - dropout
        f["regulator_dissipation"] = ((simulated["load_voltage_average"] - output)
                                      * design["load_current"])
    return f


def expected_figures(design, simulated):
    """Every figure the test checks of a design: ngspice's, the no-load ones
    in closed form and the supply's that the design asks for."""
    f = dict(simulated)
    f.update(no_load_figures(design))
    f.update(supply_figures(design, simulated))
    return f


def rectcalc_answers(rectcalc, designs):
    """Our answers for every design, from one `rectcalc design --jsonl`."""
    lines = "".join(json.dumps(design_request(d)) + "\n" for d in designs)
    result = subprocess.run([*rectcalc, "design", "--jsonl"], input=lines.encode(),
                            capture_output=True, timeout=600, env=dict(os.environ, LC_ALL="C"))
    if result.returncode != 0:
        raise RuntimeError("rectcalc design --jsonl failed: %s" % result.stderr.decode())
    answers = [json.loads(line) for line in result.stdout.decode().splitlines()]
    if len(answers) != len(designs):
        raise RuntimeError("%d answers to %d requests" % (len(answers), len(designs)))
    for design, answer in zip(designs, answers):
        if "figures" not in answer:
            raise RuntimeError("rectcalc refused %r: %r" % (design, answer))
    return answers


def rectcalc_figures(rectcalc, designs):
    """Our figures for every design, from one `rectcalc design --jsonl`."""
    return [answer["figures"] for answer in rectcalc_answers(rectcalc, designs)]


def _simulate(design, junction_n=None):
    try:
        return spice_model.simulate(design, junction_n=junction_n)
    except spice_model.SimulationFailed as e:
        return None, {"error": str(e)}


def spice_figures(designs, jobs=None, junction_n=None):
    """ngspice's figures and the run's information for every design, `jobs`
    simulations at a time; the figures are None where ngspice gave up."""
    jobs = jobs or min(2, os.cpu_count() or 1)
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(functools.partial(_simulate, junction_n=junction_n), designs))


def describe(design):
    text = "%s %.9gV %gHz drop %g Rd %g Rw %.9g C %gu" % (
        design["kind"], design["volt"], design["freq"], design["drop"],
        design["diode_resistance"], design["winding_resistance"], design["cap"] * 1e6)
    if design.get("res"):
        text += " R %g" % design["res"]
    if design.get("load_current"):
        text += " I %g" % design["load_current"]
    if is_nameplate(design):
        text += " (nameplate %s)" % ", ".join(
            "%s %g" % (k, design[k]) for k in ("rated_volt", "rated_line_volt", "rated_va",
                                                "rated_current", "regulation", "no_load_volt")
            if k in design)
    if "regulator_output" in design:
        text += " regulator %gV" % design["regulator_output"]
        if "regulator_dropout" in design:
            text += " dropout %gV" % design["regulator_dropout"]
    if "mains" in design:
        text += " at %s mains (%+g %%)" % ("low" if design["mains"] < 0 else "high",
                                           design["mains"])
    return text


def compared_figures(design):
    """The figures compared for a design: every one ngspice measures, the
    no-load ones, and the supply's that it asks for."""
    keys = FIGURES + NO_LOAD_FIGURES
    if is_nameplate(design):
        keys = keys + ["transformer_load"]
    if "regulator_output" in design:
        keys = keys + ["regulator_headroom", "regulator_dissipation"]
    return keys


def compare(designs, ours, theirs, allowances=None):
    """Checks every figure of every design. Returns (failures, worst,
    failing): the messages, worst[(figure, kind)] the largest relative
    difference (worst[(figure + NEAR_ZERO, kind)] the largest absolute one
    where the figure is so near zero that its floor is the tolerance),
    failing[i] the figures of design i that disagree.
    allowances[i], where given, maps figures of design i to an absolute
    allowance added to their tolerance."""
    failures = []
    worst = {}
    failing = {}
    for i, (design, a, b) in enumerate(zip(designs, ours, theirs)):
        if b is None:
            failures.append("%s: ngspice gave up" % describe(design))
            failing[i] = None
            continue
        b = expected_figures(design, b)
        allowance = (allowances or {}).get(i, {})
        for key in compared_figures(design):
            if key not in a:
                failing.setdefault(i, []).append(key)
                failures.append("%s: %s missing from our answer" % (describe(design), key))
                continue
            relative, agrees = difference(key, a, b, allowance.get(key, 0.0), design)
            cell = (key, design["kind"])
            if RELATIVE * max(abs(a[key]), abs(b[key])) >= floor(key, a, design):
                worst[cell] = max(worst.get(cell, 0.0), relative)
            else:
                # Near zero, where the floor is the tolerance: the absolute
                # difference, under the key "<figure> (near zero)".
                cell = (key + NEAR_ZERO, design["kind"])
                worst[cell] = max(worst.get(cell, 0.0), abs(a[key] - b[key]))
            if not agrees:
                failing.setdefault(i, []).append(key)
                failures.append("%s: %s ours %.9g, %s %.9g, %.3g %% apart" % (
                    describe(design), key, a[key],
                    "closed form" if key in NO_LOAD_FIGURES else "ngspice", b[key],
                    100 * relative))
    return failures, worst, failing


def junction_allowances(designs, ours, theirs, failing, jobs=None):
    """Where figures disagree, the near-ideal junction's own effect on them:
    each such design simulated again with a junction three times as ideal
    (N / 3). Where a figure moves from f(N) to f(N / 3), towards ours, it is
    still on its way to its limit for an ideal diode: in every design tried
    the move shrank like N^a with a between 0.6 and 1, which puts the limit
    1.5 to 2.1 times the move beyond f(N). The allowance is 2.5 |f(N) -
    f(N / 3)|, none where the figure moves away from ours. Returns {design
    index: {figure: allowance}} and the second runs' figures."""
    indices = [i for i, keys in failing.items() if keys]
    softer = spice_figures([designs[i] for i in indices], jobs,
                           junction_n=spice_model.JUNCTION_N / 3)
    allowances = {}
    second = {}
    for i, (figures, _) in zip(indices, softer):
        if figures is None:
            continue
        figures = expected_figures(designs[i], figures)
        second[i] = figures
        allowances[i] = {}
        first = expected_figures(designs[i], theirs[i])
        for key in failing[i]:
            if key not in ours[i]:
                continue
            if abs(ours[i][key] - figures[key]) < abs(ours[i][key] - first[key]):
                allowances[i][key] = 2.5 * abs(first[key] - figures[key])
    return allowances, second


# The unit of a figure's absolute difference in the table: mV, mW, or none.
NEAR_ZERO_UNITS = {"ripple_factor": ("", 1.0), "regulator_dissipation": (" (mW)", 1e3)}


def table(worst, kinds=KINDS, figures=None):
    """The worst relative difference per figure (rows; by default every
    figure that was compared) and circuit (columns), in %; then, for the
    figures near zero, the worst absolute difference."""
    if figures is None:
        figures = [key for key in ALL_FIGURES
                   if any((key + suffix, kind) in worst
                          for suffix in ("", NEAR_ZERO) for kind in kinds)]
    head = "".join("%11s" % SHORT[k] for k in kinds)
    lines = ["%-44s" % "worst relative difference, %" + head]
    for key in figures:
        cells = []
        for kind in kinds:
            value = worst.get((key, kind))
            cells.append("%11s" % ("-" if value is None else "%.4f" % (100 * value)))
        lines.append("%-44s" % key + "".join(cells))
    near = [key for key in figures if any(
        (key + NEAR_ZERO, kind) in worst for kind in kinds)]
    if near:
        lines.append("%-44s" % "near zero (within the floor): worst |diff|" + head)
        for key in near:
            label, unit = NEAR_ZERO_UNITS.get(key, (" (mV)", 1e3))
            cells = []
            for kind in kinds:
                value = worst.get((key + NEAR_ZERO, kind))
                cells.append("%11s" % ("-" if value is None else "%.4g" % (unit * value)))
            lines.append("%-44s" % (key + label) + "".join(cells))
    return "\n".join(lines)

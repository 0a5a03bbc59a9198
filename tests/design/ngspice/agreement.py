"""What the comparison of rectcalc design with ngspice shares: rectcalc's
answers, ngspice's figures in parallel processes, the rule of agreement and
the table of the worst differences.
"""
import concurrent.futures
import functools
import json
import os
import subprocess

import spice_model

FIGURES = ["load_voltage_average", "load_voltage_max", "load_voltage_min", "ripple_peak_to_peak",
           "ripple_rms", "ripple_factor", "load_current_average", "load_power",
           "diode_current_average", "diode_current_rms", "diode_current_peak",
           "diode_conduction_angle", "diode_reverse_voltage_peak", "winding_current_rms",
           "winding_current_peak", "transformer_rating", "source_power", "power_factor",
           "efficiency"]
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
VOLTAGE_FLOOR = 2e-3
NEAR_ZERO_VOLTAGES = ["load_voltage_min", "ripple_peak_to_peak", "ripple_rms"]
NEAR_ZERO = " (near zero)"


def floor(key, figures):
    """The absolute tolerance of a figure (0 where only the relative one applies)."""
    if key in NEAR_ZERO_VOLTAGES:
        return VOLTAGE_FLOOR
    if key == "ripple_factor":
        return VOLTAGE_FLOOR / abs(figures["load_voltage_average"])
    return 0.0


def difference(key, ours, theirs, allowance=0.0):
    """The relative difference of one figure, and whether it agrees (an
    allowance widens the absolute tolerance)."""
    a, b = ours[key], theirs[key]
    scale = max(abs(a), abs(b))
    relative = abs(a - b) / scale if scale > 0 else 0.0
    agrees = abs(a - b) <= max(RELATIVE * scale, floor(key, ours)) + allowance
    return relative, agrees


def design_request(design):
    """The JSON Lines request of a design: every input as a JSON number."""
    request = {"kind": design["kind"]}
    for key in ("volt", "freq", "drop", "diode_resistance", "winding_resistance", "cap", "res"):
        request[key] = design[key]
    return request


def rectcalc_figures(rectcalc, designs):
    """Our figures for every design, from one `rectcalc design --jsonl`."""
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
    return [answer["figures"] for answer in answers]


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
    return ("%s %gV %gHz drop %g Rd %g Rw %g C %gu R %g" % (
        design["kind"], design["volt"], design["freq"], design["drop"],
        design["diode_resistance"], design["winding_resistance"], design["cap"] * 1e6,
        design["res"]))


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
        allowance = (allowances or {}).get(i, {})
        for key in FIGURES:
            relative, agrees = difference(key, a, b, allowance.get(key, 0.0))
            cell = (key, design["kind"])
            if RELATIVE * max(abs(a[key]), abs(b[key])) >= floor(key, a):
                worst[cell] = max(worst.get(cell, 0.0), relative)
            else:
                # Near zero, where the floor is the tolerance: the absolute
                # difference, under the key "<figure> (near zero)".
                cell = (key + NEAR_ZERO, design["kind"])
                worst[cell] = max(worst.get(cell, 0.0), abs(a[key] - b[key]))
            if not agrees:
                failing.setdefault(i, []).append(key)
                failures.append("%s: %s ours %.9g, ngspice %.9g, %.3g %% apart" % (
                    describe(design), key, a[key], b[key], 100 * relative))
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
        second[i] = figures
        allowances[i] = {}
        for key in failing[i]:
            if abs(ours[i][key] - figures[key]) < abs(ours[i][key] - theirs[i][key]):
                allowances[i][key] = 2.5 * abs(theirs[i][key] - figures[key])
    return allowances, second


def table(worst, kinds=KINDS):
    """The worst relative difference per figure (rows) and circuit (columns),
    in %; then, for the figures near zero, the worst absolute difference."""
    head = "".join("%11s" % SHORT[k] for k in kinds)
    lines = ["%-44s" % "worst relative difference, %" + head]
    for key in FIGURES:
        cells = []
        for kind in kinds:
            value = worst.get((key, kind))
            cells.append("%11s" % ("-" if value is None else "%.4f" % (100 * value)))
        lines.append("%-44s" % key + "".join(cells))
    near = [key for key in FIGURES if any(
        (key + NEAR_ZERO, kind) in worst for kind in kinds)]
    if near:
        lines.append("%-44s" % "near zero (within the floor): worst |diff|" + head)
        for key in near:
            cells = []
            for kind in kinds:
                value = worst.get((key + NEAR_ZERO, kind))
                unit = 1e3 if key != "ripple_factor" else 1.0
                cells.append("%11s" % ("-" if value is None else "%.4g" % (unit * value)))
            lines.append("%-44s" % (key + (" (mV)" if key != "ripple_factor" else ""))
                         + "".join(cells))
    return "\n".join(lines)

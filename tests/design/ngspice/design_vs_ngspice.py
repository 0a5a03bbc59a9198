"""rectcalc design against ngspice on a table of designs.

usage: design_vs_ngspice.py [--jobs N] CMD [ARGS...]
CMD [ARGS...] runs rectcalc, e.g. build/bin/rectcalc. Every design of the
table is solved by one `rectcalc design --jsonl` and simulated by ngspice
(spice_model.py: the same circuit as a netlist, a transient run until the
periodic state is settled, the figures measured over its last period); each
figure must agree within 0.5 % (agreement.py gives the rule and its floors).
Prints the worst relative difference per figure and circuit. Exit status 77
(a skip for ctest) when ngspice is not installed.

The table: each circuit with and without a capacitor, with and without
resistances (winding and diode), each of these four at 50 Hz with a heavy
load and at 60 Hz with a light one.
"""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import agreement  # noqa: E402
import spice_model  # noqa: E402

# 50 Hz, 12 V, heavy load: 10 ohm, 2200 uF, 0.7 V drops (none where the
# circuit is the textbook's ideal one, no capacitor and no resistance).
HEAVY = dict(volt=12.0, freq=50.0, drop=0.7, diode_resistance=0.02, winding_resistance=0.3,
             cap=2200e-6, res=10.0)
# 60 Hz, 230 V, light load: 2.2 kohm, 100 uF, 1 V drops.
LIGHT = dict(volt=230.0, freq=60.0, drop=1.0, diode_resistance=0.1, winding_resistance=2.0,
             cap=100e-6, res=2200.0)


def table():
    designs = []
    for kind in agreement.KINDS:
        for base in (HEAVY, LIGHT):
            for with_cap in (False, True):
                for with_resistance in (False, True):
                    design = dict(base, kind=kind)
                    if not with_cap:
                        design["cap"] = 0.0
                    if not with_resistance:
                        design["diode_resistance"] = 0.0
                        design["winding_resistance"] = 0.0
                        if not with_cap and base is HEAVY:
                            design["drop"] = 0.0
                    designs.append(design)
    return designs


def main():
    args = sys.argv[1:]
    jobs = None
    if args[:1] == ["--jobs"]:
        jobs = int(args[1])
        args = args[2:]
    if not args:
        print(__doc__)
        return 2
    if shutil.which("ngspice") is None:
        print("SKIP: ngspice is not installed (Debian package ngspice); nothing compared")
        return 77
    designs = table()
    start = time.monotonic()
    ours = agreement.rectcalc_figures(args, designs)
    theirs = agreement.spice_figures(designs, jobs)
    elapsed = time.monotonic() - start
    failures, worst, _ = agreement.compare(designs, ours, [f for f, _ in theirs])
    print("%d designs, %d figures each, compared with ngspice in %.1f s" % (
        len(designs), len(agreement.FIGURES), elapsed))
    print(agreement.table(worst))
    if failures:
        print("\n%d figures disagree by more than %g %%:" % (len(failures),
                                                          100 * agreement.RELATIVE))
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

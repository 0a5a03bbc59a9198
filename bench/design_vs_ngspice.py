"""One design solve beside ngspice reaching the same figures, side by side.

usage: design_vs_ngspice.py DESIGN_BENCH RECTCALC [REQUESTS]
For the typical design of each circuit (12 V, 50 Hz, 0.7 V drops, 0.02 ohm
diodes, 0.3 ohm windings, 2200 uF, 47 ohm; 12 V a phase for the three-phase
ones):
- the solve alone: design_bench's BM_Solve, the median of nine repetitions;
- through rectcalc design --jsonl: REQUESTS requests (20,000 by default),
  the five designs in turn, answered by one process, its time divided by
  the count;
- ngspice: the settled transient of tests/design/ngspice (every run that
  reaching the steady state and measuring its last period takes), with its
  largest step a 4000th of a period as in the comparison, and with a
  2000th (the figures still within 0.05 %), the median of three each;
and the figures of ngspice against rectcalc's. Times are CPU seconds (user
and system; the machine's other load does not count in them), with wall
times beside. Goals: a solve median of 20 us or less over the five
circuits, and at least 10,000 times faster than ngspice.
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "design", "ngspice"))
import agreement  # noqa: E402
import spice_model  # noqa: E402

KINDS = spice_model.KINDS


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def solve_medians(design_bench):
    """{circuit index: (cpu ns, real ns)}: BM_Solve's medians."""
    result = subprocess.run(
        [design_bench, "--benchmark_filter=^BM_Solve/", "--benchmark_repetitions=9",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        capture_output=True, check=True, text=True)
    medians = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            circuit = int(entry["run_name"].split(":")[-1])
            scale = {"ns": 1, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
            medians[circuit] = (entry["cpu_time"] * scale, entry["real_time"] * scale)
    return medians


def rectcalc_per_request(rectcalc, designs, count):
    """CPU and wall seconds per request of rectcalc design --jsonl, and the
    answers to the designs."""
    lines = [json.dumps(agreement.design_request(d)) for d in designs]
    with tempfile.TemporaryFile() as requests, tempfile.TemporaryFile() as answers:
        requests.write(("\n".join(lines[i % len(lines)] for i in range(count)) + "\n").encode())
        best = None
        for _ in range(3):
            requests.seek(0)
            answers.seek(0)
            answers.truncate()
            cpu, wall = children_cpu(), time.perf_counter()
            subprocess.run([rectcalc, "design", "--jsonl"], stdin=requests, stdout=answers,
                           check=True)
            cpu, wall = children_cpu() - cpu, time.perf_counter() - wall
            best = (cpu, wall) if best is None or cpu < best[0] else best
        answers.seek(0)
        replies = answers.read().decode().splitlines()
    assert len(replies) == count
    figures = [json.loads(replies[i])["figures"] for i in range(len(designs))]
    return best[0] / count, best[1] / count, figures


def ngspice_time(design, steps_per_period):
    """Median over three settled simulations: CPU and wall seconds of the
    ngspice runs, their count, and the figures."""
    samples = []
    for _ in range(3):
        cpu = children_cpu()
        figures, info = spice_model.simulate(design, steps_per_period=steps_per_period)
        samples.append((children_cpu() - cpu, sum(info["runs"]), len(info["runs"])))
    samples.sort()
    return samples[1], figures


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    design_bench, rectcalc = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    designs = [spice_model.typical(kind) for kind in KINDS]
    medians = solve_medians(design_bench)
    per_cpu, per_wall, ours = rectcalc_per_request(rectcalc, designs, count)
    header = "%-22s %10s %10s %6s %9s %9s %6s %9s %9s %9s"
    print(header % ("", "solve", "solve", "", "ngspice", "ngspice", "", "speed-up", "speed-up",
                    "figures"))
    print(header % ("circuit", "cpu (us)", "wall (us)", "step", "cpu (s)", "wall (s)", "runs",
                    "(cpu)", "(wall)", "apart (%)"))
    speedups = {}
    for index, (kind, design) in enumerate(zip(KINDS, designs)):
        solve_cpu, solve_wall = medians[index]
        for steps in (4000, 2000):
            (spice_cpu, spice_wall, runs), theirs = ngspice_time(design, steps)
            speedup = spice_cpu / (solve_cpu * 1e-9)
            speedups.setdefault(steps, []).append(speedup)
            apart = max(agreement.difference(key, ours[index], theirs)[0]
                        for key in agreement.FIGURES)
            print("%-22s %10.2f %10.2f %6s %9.3f %9.3f %6d %9.0f %9.0f %9.4f" % (
                kind, solve_cpu / 1e3, solve_wall / 1e3, "T/%d" % steps, spice_cpu, spice_wall,
                runs, speedup, spice_wall / (solve_wall * 1e-9), 100 * apart))
    median_cpu = statistics.median(medians[i][0] for i in range(len(KINDS))) / 1e3
    print()
    print("solve, median over the five circuits: %.2f us CPU (goal: 20 us or less): %s" % (
        median_cpu, "met" if median_cpu <= 20 else "NOT MET"))
    print("rectcalc design --jsonl, %d requests: %.2f us CPU, %.2f us wall a request" % (
        count, per_cpu * 1e6, per_wall * 1e6))
    for steps in (4000, 2000):
        least = min(speedups[steps])
        print("faster than ngspice (largest step T/%d): at least %.0f times in CPU time"
              " (goal: 10,000): %s" % (steps, least, "met" if least >= 10000 else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

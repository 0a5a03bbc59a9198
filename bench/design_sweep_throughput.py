"""Times rectcalc design on million-point ranges and measures its memory.

usage: design_sweep_throughput.py CMD [ARGS...] [--points N] [--runs R]
Prints, for each range, the best of R runs (default 3) in points per second
(wall clock, and processor time of rectcalc alone), and the peak resident
memory of a run of a tenth of the points and of a full run: a range streams
its rows, so the two stay about the same. The goals are 50,000 points/s and
64 MiB; each line ends with "ok", "ok in processor time" (the wall clock
fell short while other programs shared the processors: the load average is
printed first) or "BELOW GOAL".
"""
import os
import subprocess
import sys
import tempfile
import time

GOAL_POINTS_PER_SECOND = 50000
GOAL_PEAK_KIB = 64 * 1024
# Typical designs, each with one input over a range.
RANGES = [
    ("bridge, capacitor 100 µF to 100 mF (log)",
     ["bridge", "--volt", "12", "--drop", "0.7", "--diode-resistance", "0.02",
      "--winding-resistance", "0.3", "--cap", "100u:100m:%d:log", "--res", "47"]),
    ("bridge, ideal paths, capacitor 100 µF to 100 mF (log)",
     ["bridge", "--volt", "12", "--cap", "100u:100m:%d:log", "--res", "47"]),
    ("three-phase bridge, load 1 Ω to 1 kΩ (log)",
     ["three-phase-bridge", "--line-volt", "400", "--winding-resistance", "0.1",
      "--cap", "1m", "--res", "1:1k:%d:log"]),
    ("half-wave, secondary 5 V to 50 V (linear)",
     ["half-wave", "--volt", "5:50:%d", "--cap", "4700u", "--res", "100",
      "--winding-resistance", "0.5"]),
]


def run(command, arguments, points, output):
    output.seek(0)
    output.truncate()
    args = [a % points if "%d" in a else a for a in arguments]
    start = time.perf_counter()
    process = subprocess.Popen(command + ["design"] + args, stdout=output)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    assert os.waitstatus_to_exitcode(status) == 0, args
    output.seek(0)
    rows = -1  # the header
    for block in iter(lambda: output.read(1 << 20), b""):
        rows += block.count(b"\n")
    assert rows == points, rows
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    args = sys.argv[1:]
    points, runs = 1000000, 3
    while len(args) >= 2 and args[-2] in ("--points", "--runs"):
        if args[-2] == "--points":
            points = int(args[-1])
        else:
            runs = int(args[-1])
        args = args[:-2]
    command = args
    if not command:
        sys.exit(__doc__)
    print("load average before the runs: %.2f %.2f %.2f" % os.getloadavg(), flush=True)
    with tempfile.TemporaryFile() as output:
        for name, arguments in RANGES:
            best_wall = best_cpu = None
            for _ in range(runs):
                wall, cpu, _ = run(command, arguments, points, output)
                best_wall = wall if best_wall is None else min(best_wall, wall)
                best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
            small_rss = run(command, arguments, points // 10, output)[2]
            large_rss = run(command, arguments, points, output)[2]
            rate = points / best_wall
            cpu_rate = points / best_cpu
            if large_rss > GOAL_PEAK_KIB or cpu_rate < GOAL_POINTS_PER_SECOND:
                verdict = "BELOW GOAL"
            elif rate < GOAL_POINTS_PER_SECOND:
                verdict = "ok in processor time"
            else:
                verdict = "ok"
            print("rectcalc design, %s, %d points: %.0f points/s (wall %.3f s), %.0f points/s "
                  "of processor time; peak memory %d KiB at %d points, %d KiB at %d points: %s"
                  % (name, points, rate, best_wall, cpu_rate, small_rss, points // 10,
                     large_rss, points, verdict), flush=True)


if __name__ == "__main__":
    main()

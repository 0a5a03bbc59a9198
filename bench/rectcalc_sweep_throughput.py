"""Times rectcalc sweep on a million-point range, linear and logarithmic.

usage: rectcalc_sweep_throughput.py CMD [ARGS...]
Prints, for each range, the best of three runs in rows per second (wall
clock, and processor time of rectcalc alone), and the peak resident memory
of a 100,000-point and a 1,000,000-point run: a sweep streams its rows, so
the two stay about the same.
"""
import os
import subprocess
import sys
import tempfile
import time

POINTS = 1000000
RANGES = [("linear", "1:1000:%d"), ("logarithmic", "1:1000:%d:log")]


def run(command, range_text, points, output):
    output.seek(0)
    output.truncate()
    start = time.perf_counter()
    process = subprocess.Popen(command + ["sweep", "bridge", "--drop", "0.7", "--volt", "6",
                                          "--res", range_text % points], stdout=output)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    assert os.waitstatus_to_exitcode(status) == 0
    output.seek(0)
    rows = -1  # the header
    for block in iter(lambda: output.read(1 << 20), b""):
        rows += block.count(b"\n")
    assert rows == points, rows
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    command = sys.argv[1:]
    if not command:
        sys.exit(__doc__)
    with tempfile.TemporaryFile() as output:
        for name, range_text in RANGES:
            best_wall = best_cpu = None
            for _ in range(3):
                wall, cpu, _ = run(command, range_text, POINTS, output)
                best_wall = wall if best_wall is None else min(best_wall, wall)
                best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
            small_rss = run(command, range_text, POINTS // 10, output)[2]
            large_rss = run(command, range_text, POINTS, output)[2]
            print("rectcalc sweep, %s, %d rows: %.0f rows/s (wall %.3f s), %.0f rows/s of "
                  "processor time; peak memory %d KiB at %d rows, %d KiB at %d rows"
                  % (name, POINTS, POINTS / best_wall, best_wall, POINTS / best_cpu,
                     small_rss, POINTS // 10, large_rss, POINTS))


if __name__ == "__main__":
    main()

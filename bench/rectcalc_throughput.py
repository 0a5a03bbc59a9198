"""Times rectcalc --jsonl on a generated batch of report requests.

usage: rectcalc_throughput.py PATH_TO_RECTCALC [LINES]
Prints the best of three runs in reports per second, reading the requests
from a file and writing the answers to a file.
"""
import json
import random
import subprocess
import sys
import tempfile
import time

KINDS = ["half-wave", "full-wave", "bridge", "three-phase-half-wave", "three-phase-bridge"]


def batch(count):
    rng = random.Random(1)
    lines = []
    for _ in range(count):
        lines.append(json.dumps({
            "kind": rng.choice(KINDS),
            "drop": "%.2f" % rng.uniform(0.3, 1.5),
            "volt": "%.1f" % rng.uniform(3, 400),
            "res": "%.3g" % rng.uniform(0.5, 2000)}))
    return ("\n".join(lines) + "\n").encode()


def main():
    rectcalc = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    best = None
    # Files on both sides, so that only rectcalc itself is timed.
    with tempfile.TemporaryFile() as requests, tempfile.TemporaryFile() as answers:
        requests.write(batch(count))
        for _ in range(3):
            requests.seek(0)
            answers.seek(0)
            answers.truncate()
            start = time.perf_counter()
            subprocess.run([rectcalc, "--jsonl", "--decimal-separator", "."], stdin=requests,
                           stdout=answers, check=True)
            elapsed = time.perf_counter() - start
            answers.seek(0)
            assert answers.read().count(b"\n") == count
            best = elapsed if best is None else min(best, elapsed)
    print("rectcalc --jsonl: %d reports in %.3f s: %.0f reports/s" % (count, best, count / best))


if __name__ == "__main__":
    main()

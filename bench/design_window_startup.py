"""Times the start of the design window against the report window's.

usage: design_window_startup.py BIN_DIR [RUNS]
BIN_DIR holds korvan-rectifier and korvan-rectifier-design. Without an X
display the script runs itself again under xvfb-run, so both programs are
measured in the same run on the same X server.

A start is timed from just before the program is launched to the moment its
main window's first frame is painted and flushed to the window, which Qt
reports through its widget painting log (qt.widgets.painting) with the
time on the monotonic clock that time.monotonic() reads. The design window
works out its first design before it is shown, so its first frame holds
the figures and the waveform. Both programs get the same log and an empty
settings folder (the design window starts from the form's defaults).

The two programs alternate, after one warm-up start each; the medians are
compared. Goal: the design window shows its first figures within 1.15 times
the time the report window takes to paint. Exits 1 when it does not.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

GOAL = 1.15
PROGRAMS = [
    ("report window", "korvan-rectifier", "korvan::TFrmMain"),
    ("design window", "korvan-rectifier-design", "korvan::TFrmDesign"),
]


def first_frame(program, window_class, settings):
    """Seconds from launch to the first flush of the program's main window."""
    environment = dict(os.environ)
    environment.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_LOGGING_RULES": "qt.widgets.painting=true",
        "QT_MESSAGE_PATTERN": "%{time boot} %{message}",
        "XDG_CONFIG_HOME": settings,
        "LC_ALL": "C.UTF-8",
    })
    flush = re.compile(r"^\s*([0-9.]+) Flushing QRegion\(.*\) of " + re.escape(window_class) + r"\(")
    start = time.monotonic()
    process = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, errors="replace")
    # A program that never paints is ended rather than waited for.
    watchdog = threading.Timer(30, process.kill)
    watchdog.start()
    try:
        for line in process.stderr:
            match = flush.match(line)
            if match:
                return float(match.group(1)) - start
        raise RuntimeError(f"{program} ended without painting its window")
    finally:
        watchdog.cancel()
        process.kill()
        process.wait()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if not os.environ.get("DISPLAY"):
        xvfb_run = shutil.which("xvfb-run")
        if xvfb_run is None:
            sys.exit("no X display and no xvfb-run")
        os.execv(xvfb_run, [xvfb_run, "-a", "-s", "-screen 0 1280x1024x24 -dpi 96",
                            sys.executable] + sys.argv)
    bin_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    times = {name: [] for name, _, _ in PROGRAMS}
    with tempfile.TemporaryDirectory() as scratch:
        for run in range(runs + 1):
            for name, program, window_class in PROGRAMS:
                settings = os.path.join(scratch, f"{program}-{run}")  # empty each time
                seconds = first_frame(os.path.join(bin_dir, program), window_class, settings)
                if run > 0:  # the first start of each only warms the caches
                    times[name].append(seconds)
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print("%s: first frame after %.1f ms (median of %d; %.1f to %.1f ms)" % (
            name, medians[name] * 1000, len(values), min(values) * 1000, max(values) * 1000))
    ratio = medians["design window"] / medians["report window"]
    verdict = "met" if ratio <= GOAL else "NOT met"
    print("design window / report window: %.3f (goal: %.2f or less, %s)" % (ratio, GOAL, verdict))
    sys.exit(0 if ratio <= GOAL else 1)


if __name__ == "__main__":
    main()

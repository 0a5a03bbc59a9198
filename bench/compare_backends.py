#!/usr/bin/env python3
"""Prints the calculation benchmarks of a native and a software build side by
side, from their Google Benchmark JSON outputs.

usage: compare_backends.py NATIVE.json SOFTWARE.json
"""
import json
import sys


def times(path):
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    return {run["name"]: run["real_time"] for run in runs if run.get("run_type") == "iteration"}


def main():
    native, software = times(sys.argv[1]), times(sys.argv[2])
    print(f"{'benchmark':32} {'native ns':>10} {'software ns':>12} {'software/native':>16}")
    for name, native_time in native.items():
        software_time = software.get(name)
        if software_time is None:
            continue
        print(f"{name:32} {native_time:10.0f} {software_time:12.0f} "
              f"{software_time / native_time:16.2f}")
    report = "BM_BuildRectifierReport"
    baseline = "BM_ReportBaselineLibc"
    if report in native and baseline in native:
        print(f"\nreport builder against the strtold + snprintf baseline: "
              f"native {native[baseline] / native[report]:.2f}x faster, "
              f"software {native[baseline] / software[report]:.2f}x faster")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# Builds and runs the benchmarks: the calculation beside its C-library
# baselines, rectcalc --jsonl throughput on 100,000 generated requests, and
# rectcalc sweep throughput and memory on million-point ranges.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing "${KORVAN_PACKAGES[@]}"
korvan_build build -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=ON -DKORVAN_BUILD_TESTS=ON -DKORVAN_BUILD_BENCH=ON
build/bin/calc_bench
python3 bench/rectcalc_throughput.py build/bin/rectcalc 100000
# rectcalc sweep: a million rows, streamed (target: 300,000 rows/s or more).
python3 bench/rectcalc_sweep_throughput.py build/bin/rectcalc

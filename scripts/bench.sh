#!/usr/bin/env bash
# Builds and runs the benchmarks: the calculation with the native and with the
# software extended type, side by side and beside their C-library baselines,
# rectcalc --jsonl throughput on 100,000 generated requests with each, and
# rectcalc sweep throughput and memory on million-point ranges, and one design
# solve beside ngspice reaching the same figures.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing "${KORVAN_PACKAGES[@]}"
korvan_build build -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=ON -DKORVAN_BUILD_TESTS=ON -DKORVAN_BUILD_BENCH=ON
korvan_build build-software -DCMAKE_BUILD_TYPE=Release -DKORVAN_EXTENDED=software \
  -DKORVAN_BUILD_UI=OFF -DKORVAN_BUILD_BENCH=ON

echo "== Calculation, native extended type"
build/bin/calc_bench --benchmark_out=build/calc_bench.json --benchmark_out_format=json
echo "== Calculation, software extended type"
build-software/bin/calc_bench --benchmark_out=build-software/calc_bench.json \
  --benchmark_out_format=json
echo "== Side by side"
python3 bench/compare_backends.py build/calc_bench.json build-software/calc_bench.json

echo "== rectcalc --jsonl, native"
python3 bench/rectcalc_throughput.py build/bin/rectcalc 100000
echo "== rectcalc --jsonl, software"
python3 bench/rectcalc_throughput.py build-software/bin/rectcalc 100000

# rectcalc sweep: a million rows, streamed (target: 300,000 rows/s or more).
echo "== rectcalc sweep, native"
python3 bench/rectcalc_sweep_throughput.py build/bin/rectcalc

# rectcalc design ranges: a million points each, streamed (goals: 50,000
# points/s and 64 MiB of peak memory).
echo "== rectcalc design ranges, native"
python3 bench/design_sweep_throughput.py build/bin/rectcalc

# One design solve (design_bench's medians) and rectcalc design --jsonl
# beside ngspice's settled transient of the same designs (goals: 20 us a
# solve or less, 10,000 times faster than ngspice or more).
echo "== Design solve beside ngspice"
python3 bench/design_vs_ngspice.py build/bin/design_bench build/bin/rectcalc

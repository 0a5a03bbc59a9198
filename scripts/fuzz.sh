#!/usr/bin/env bash
# Runs a fuzz target for a bounded time on top of its committed seed corpus.
#   scripts/fuzz.sh TARGET SECONDS      e.g. scripts/fuzz.sh parse 3600
#   scripts/fuzz.sh all SECONDS         every target in turn, SECONDS each
# Targets: the fuzz_* programs of tests/fuzz (parse, format, report, backend, jsonl,
# sweep_range).
# Builds them with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz.
# New inputs found go to build-fuzz/corpus/TARGET, never into the source tree.
# Exit code non-zero on any finding; the input that caused it is saved as
# build-fuzz/findings/TARGET/crash-* (or leak-*, timeout-*, oom-*): copy it to
# tests/fuzz/regressions/TARGET-NAME so the normal test suite replays it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

if [ $# -ne 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2

korvan_install_missing "${KORVAN_PACKAGES[@]}" "${KORVAN_FUZZ_PACKAGES[@]}"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVAN_FUZZ=ON -DKORVAN_BUILD_UI=OFF -DKORVAN_BUILD_TESTS=OFF -DKORVAN_BUILD_BENCH=OFF \
  >/dev/null

# fuzz_one TARGET SECONDS
fuzz_one() {
  local target=$1 seconds=$2
  cmake --build build-fuzz --parallel "$(nproc)" --target "fuzz_$target" >/dev/null
  local corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== Fuzzing $target for $seconds s"
  # The first folder takes new inputs; the committed seeds are only read.
  build-fuzz/bin/fuzz_"$target" "$corpus" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$findings/" 2>&1 |
    grep -avE '^#[0-9]+\s+(NEW|REDUCE|pulse)|^"|^\s+NEW_FUNC'
}

if [ "$target" = all ]; then
  for name in $(cat build-fuzz/fuzz_targets.txt); do
    fuzz_one "$name" "$seconds" || exit 1
  done
else
  fuzz_one "$target" "$seconds"
fi

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing "${KORVAN_PACKAGES[@]}"
korvan_build build -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_TESTS=OFF -DKORVAN_BUILD_BENCH=OFF

for kind in half-wave full-wave bridge; do
  echo "== $kind"
  build/bin/rectcalc "$kind" 0.7 6 8
done
for kind in three-phase-half-wave three-phase-bridge; do
  echo "== $kind"
  build/bin/rectcalc "$kind" 0.7 220 100
done

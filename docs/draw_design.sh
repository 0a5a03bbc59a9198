#!/usr/bin/env bash
# Draws the pictures of the README's "Design with a capacitor" section from
# rectcalc design: docs/design-waveform.png, one period of a bridge rectifier
# with its capacitor (from --waveform), and docs/design-ripple.png, the ripple
# of the five circuits against the capacitance (from ranges). Installs gnuplot
# if it is missing and builds rectcalc if there is none.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing gnuplot-nox fonts-dejavu-core "${KORVAN_PACKAGES[@]}"
if [ ! -x build/bin/rectcalc ]; then
  korvan_build build -DCMAKE_BUILD_TYPE=Release
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The waveform: the README's example design, 2001 points of one period.
build/bin/rectcalc design bridge --volt 12 --drop 0.7 --diode-resistance 0.02 \
  --winding-resistance 0.3 --cap 2200u --res 47 --waveform "$scratch/waveform.csv" --points 2001 \
  > /dev/null
{
  echo '$waveform << EOD'
  cat "$scratch/waveform.csv"
  echo 'EOD'
  cat docs/design_waveform.gp
} | gnuplot

# The ripple of each circuit for capacitors from 10 uF to 100 mF.
{
  for kind in half-wave full-wave bridge three-phase-half-wave three-phase-bridge; do
    echo "\$${kind//-/_} << EOD"
    build/bin/rectcalc design "$kind" --volt 12 --winding-resistance 0.3 --cap 10u:100m:81:log \
      --res 47
    echo 'EOD'
  done
  cat docs/design_ripple.gp
} | gnuplot
echo "wrote docs/design-waveform.png and docs/design-ripple.png"

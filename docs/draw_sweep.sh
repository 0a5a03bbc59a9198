#!/usr/bin/env bash
# Draws docs/sweep-load-resistance.png from a rectcalc sweep: load voltage,
# load current and transformer rating of the bridge rectifier against the
# load resistance, from 1 ohm to 1 kohm. Installs gnuplot if it is missing
# and builds rectcalc if there is none.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing gnuplot-nox fonts-dejavu-core "${KORVAN_PACKAGES[@]}"
if [ ! -x build/bin/rectcalc ]; then
  korvan_build build -DCMAKE_BUILD_TYPE=Release
fi

# The sweep goes into gnuplot as the datablock $sweep, followed by the plot.
{
  echo '$sweep << EOD'
  build/bin/rectcalc sweep bridge --drop 0.7 --volt 12 --res 1:1000:61:log
  echo 'EOD'
  cat docs/sweep.gp
} | gnuplot
echo "wrote docs/sweep-load-resistance.png"

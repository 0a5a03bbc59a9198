#!/usr/bin/env bash
# Installs what is missing, builds the window program, and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

# Only what the window needs; scripts/test.sh installs the rest.
korvan_install_missing "${KORVAN_RUN_PACKAGES[@]}"
korvan_configure build -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=ON -DKORVAN_BUILD_TESTS=OFF \
  -DKORVAN_BUILD_BENCH=OFF
cmake --build build --parallel "$(nproc)" --target korvan-rectifier

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "error: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run this from a desktop session" >&2
  exit 1
fi
# On a Wayland desktop run as a native Wayland client, through XWayland if the
# Wayland plugin cannot start; on X11 Qt's default applies.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="wayland;xcb"
fi
exec build/bin/korvan-rectifier

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing "${KORVAN_PACKAGES[@]}"
korvan_build build -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=ON -DKORVAN_BUILD_TESTS=OFF -DKORVAN_BUILD_BENCH=OFF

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

#!/usr/bin/env bash
# The calculator as a static web page: installs what is missing, builds the
# calculation as WebAssembly (emscripten), writes the page's markup, control
# positions and page table from the page description (pages/), exports the
# diagrams as SVG and puts the page together in build/web/. Then serves that
# folder on http://127.0.0.1:8080/ (loopback only) until stopped.
#   scripts/web.sh            build and serve
#   scripts/web.sh --build    build only
# KORVAN_NATIVE_BUILD (default: build) is the native build folder whose
# programs write the page from its description and the SVG files.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

serve=1
case "${1:-}" in
  --build) serve=0 ;;
  "") ;;
  *)
    echo "usage: scripts/web.sh [--build]" >&2
    exit 2
    ;;
esac

korvan_install_missing "${KORVAN_PACKAGES[@]}" "${KORVAN_WEB_PACKAGES[@]}"

native=${KORVAN_NATIVE_BUILD:-build}
echo "== Page writer and diagram exporter (native build in $native)"
cmake -S . -B "$native" -DKORVAN_BUILD_UI=ON >/dev/null
cmake --build "$native" --parallel "$(nproc)" --target generate_web_page export_diagrams

echo "== WebAssembly module"
# Debian's emscripten finds its JavaScript tools (acorn) in Debian's Node.js
# module folder, which a Node.js from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
wasm=build/web-wasm
system_cache=/usr/share/emscripten/cache
if [ -z "${EM_CACHE:-}" ] && [ ! -w "$system_cache" ]; then
  # The compiler writes into its cache; without root, use a copy.
  export EM_CACHE=$PWD/$wasm/em-cache
  [ -d "$EM_CACHE" ] || { mkdir -p "$wasm" && cp -r "$system_cache" "$EM_CACHE"; }
fi
emcmake cmake -S web -B "$wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$wasm" --parallel "$(nproc)"

echo "== Page in build/web"
out=build/web
rm -rf "$out"
mkdir -p "$out/diagrams"
cp web/korvan.css web/app.js "$wasm/korvan.mjs" "$wasm/korvan.wasm" "$out/"
"$native/bin/generate_web_page" web/index.html.in "$out" >/dev/null
"$native/bin/export_diagrams" --svg "$out/diagrams" >/dev/null

if [ "$serve" -eq 1 ]; then
  echo "== Serving $out (Ctrl+C stops)"
  exec python3 web/serve.py "$out" 8080
fi

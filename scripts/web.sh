#!/usr/bin/env bash
# The calculator as a static web page: installs what is missing, builds the
# calculation as WebAssembly (emscripten), writes the report page's markup,
# control positions and page table from the page description and the design
# page's form and tables from the design form's description (pages/), exports
# the diagrams as SVG and puts the page together in build/web/. Then serves that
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
cp web/korvan.css web/app.js web/locale.js web/design.js web/design.css "$wasm/korvan.mjs" \
  "$wasm/korvan.wasm" "$out/"
"$native/bin/generate_web_page" web/index.html.in "$out" >/dev/null
"$native/bin/generate_web_page" --design web/design.html.in "$out" >/dev/null
"$native/bin/export_diagrams" --svg "$out/diagrams" >/dev/null
cp web/manifest.webmanifest "$out/"

# The app icons of the manifest, from the project icon: 192 and 512 pixels,
# and a maskable one whose picture keeps within the middle 70 % (the safe
# zone is the middle circle of 80 %), on the icon's own blue.
icon=data/icons/org.korvan.Rectifier.svg
mkdir -p "$out/icons"
rsvg-convert -w 192 -h 192 -o "$out/icons/icon-192.png" "$icon"
rsvg-convert -w 512 -h 512 -o "$out/icons/icon-512.png" "$icon"
rsvg-convert -w 358 -h 358 --left 77 --top 77 --page-width 512 --page-height 512 \
  -b '#1d3f8f' -o "$out/icons/icon-maskable-512.png" "$icon"

# The service worker, with the program's version in its cache name and every
# file of the page (and the folder itself, which serves index.html) to keep.
# A digest of the files follows the version, so that a page rebuilt with other
# files under the same version still replaces the kept one.
version=$(sed -n 's/^#define KORVAN_VERSION "\(.*\)"$/\1/p' "$native/generated/korvan_version.h")
[ -n "$version" ] || { echo "error: no version in $native/generated/korvan_version.h" >&2; exit 1; }
python3 - web/sw.js.in "$out" "$version" <<'EOF'
import hashlib, json, os, sys
template, out, version = sys.argv[1:]
names = sorted(os.path.relpath(os.path.join(folder, name), out)
               for folder, _, files in os.walk(out) for name in files)
digest = hashlib.sha256()
for name in names:
    with open(os.path.join(out, name), "rb") as f:
        digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
with open(template, encoding="utf-8") as f:
    text = f.read()
text = text.replace("@VERSION@", version + "-" + digest.hexdigest()[:12])
text = text.replace("@FILES@", json.dumps(["./"] + names, indent=2))
with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
    f.write(text)
EOF

if [ "$serve" -eq 1 ]; then
  echo "== Serving $out (Ctrl+C stops)"
  exec python3 web/serve.py "$out" 8080
fi

#!/usr/bin/env bash
# Builds the web page and measures it: the size of the WebAssembly module and
# its JavaScript after gzip, the time until the page is interactive, and the
# time of one report, in headless Chromium (bench/web_bench.py).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

scripts/web.sh --build
# Selenium is Debian's python3-selenium, for Debian's Python.
/usr/bin/python3 bench/web_bench.py build/web "${1:-10}"

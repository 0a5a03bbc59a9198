#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: the release
# build (unit, command-line and window tests, the window also under Xvfb and
# weston), the calculation and command-line tests again with the software
# extended type, then with AddressSanitizer and UBSan, then the Debian
# package, built once and checked; then the web page: the WebAssembly module
# against rectcalc, and the page in headless Chromium. Last, each fuzz target
# for about 30 seconds. Each stage prints its time at its end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_stage "Packages"
korvan_install_missing "${KORVAN_PACKAGES[@]}" "${KORVAN_PACKAGE_TOOLS[@]}"

# The window program alone first: from an empty build folder, as on a fresh
# machine, this shows a target that misses a dependency of its own.
korvan_stage "Release build: the window program, then everything"
korvan_configure build -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=ON -DKORVAN_BUILD_TESTS=ON \
  -DKORVAN_BUILD_BENCH=ON
cmake --build build --parallel "$(nproc)" --target korvan-rectifier
cmake --build build --parallel "$(nproc)"
korvan_stage "Tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 600

korvan_stage "Software extended type: the calculation and rectcalc tests again"
korvan_build build-software -DCMAKE_BUILD_TYPE=Release -DKORVAN_EXTENDED=software \
  -DKORVAN_BUILD_UI=OFF -DKORVAN_BUILD_BENCH=OFF
ctest --test-dir build-software --output-on-failure --timeout 900

korvan_stage "Sanitizer build (calculation and rectcalc)"
korvan_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVAN_SANITIZE=ON -DKORVAN_DIFFERENTIAL_COUNT=200000 \
  -DKORVAN_BUILD_UI=OFF -DKORVAN_BUILD_BENCH=OFF
korvan_stage "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build-asan --output-on-failure --timeout 900

korvan_stage "Debian package: build it, then lintian, its files, validators and man pages"
scripts/package.sh
version=$(sed -n 's/^#define KORVAN_VERSION "\(.*\)"$/\1/p' build/generated/korvan_version.h)
tests/package_test.sh --deb "build/korvan-rectifier_${version}_$(dpkg --print-architecture).deb" \
  --version "$version"

korvan_stage "Web page: the WebAssembly module against rectcalc, the page in headless Chromium"
KORVAN_NATIVE_BUILD=build scripts/web.sh --build
node tests/web/same_answers_test.mjs build/web/korvan.mjs build/bin/rectcalc
node tests/web/design_answers_test.mjs build/web/korvan.mjs build/bin/rectcalc
# axe-core for the accessibility audit, at the version the lock file pins.
command -v npm >/dev/null || korvan_install_missing "$KORVAN_WEB_TEST_NPM"
npm ci --prefix tests/web --ignore-scripts --no-audit --no-fund >/dev/null
# Selenium is Debian's python3-selenium, for Debian's Python.
/usr/bin/python3 tests/web/browser_test.py build/web
/usr/bin/python3 tests/web/design_page_test.py build/web

korvan_stage "Fuzzing: each target about 30 s on top of its seed corpus; any finding fails"
"$KORVAN_ROOT/scripts/fuzz.sh" all 30

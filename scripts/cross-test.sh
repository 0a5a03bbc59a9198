#!/usr/bin/env bash
# Installs the cross compilers and emulators it needs, builds the calculation
# and rectcalc for 64-bit ARM, 32-bit ARM and Windows, and runs the tests there:
# the calculation tests and the rectcalc tests under qemu-user for arm64 and
# armhf, and the rectcalc tests under wine64 for Windows with the software
# extended type forced (as a compiler without an 80-bit long double has it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing g++ make cmake python3 nlohmann-json3-dev googletest \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-mingw-w64-x86-64 qemu-user wine64

cross_options=(-DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=OFF -DKORVAN_BUILD_BENCH=OFF)

for target in aarch64-linux-gnu arm-linux-gnueabihf; do
  echo "== $target: build"
  korvan_build "build-cross-$target" -DCMAKE_TOOLCHAIN_FILE="$KORVAN_ROOT/cmake/$target.cmake" \
    "${cross_options[@]}" -DKORVAN_BUILD_TESTS=ON
  echo "== $target: tests under qemu-user"
  ctest --test-dir "build-cross-$target" --output-on-failure --timeout 1200
done

echo "== x86_64-w64-mingw32: build (software extended type)"
korvan_build build-cross-windows -DCMAKE_TOOLCHAIN_FILE="$KORVAN_ROOT/cmake/x86_64-w64-mingw32.cmake" \
  "${cross_options[@]}" -DKORVAN_BUILD_TESTS=OFF -DKORVAN_EXTENDED=software
echo "== x86_64-w64-mingw32: rectcalc tests under wine64"
# A prefix of its own inside the build folder, and no display needed.
export WINEPREFIX="$KORVAN_ROOT/build-cross-windows/wineprefix" WINEDEBUG=-all
unset DISPLAY
# The first run sets up the prefix.
/usr/lib/wine/wine64 build-cross-windows/bin/rectcalc.exe --version
# wine itself now and then stalls or fails a start on a loaded machine; a
# second run of the whole suite tells such a stall from a real failure.
if ! python3 tests/rectcalc_test.py /usr/lib/wine/wine64 build-cross-windows/bin/rectcalc.exe; then
  echo "== x86_64-w64-mingw32: the rectcalc tests failed under wine64; running them once more"
  python3 tests/rectcalc_test.py /usr/lib/wine/wine64 build-cross-windows/bin/rectcalc.exe
fi

#!/usr/bin/env bash
# Installs the cross compilers and emulators it needs, builds the calculation
# and rectcalc for 64-bit ARM, 32-bit ARM and Windows, and runs the tests there:
# the calculation tests and the rectcalc tests under qemu-user for arm64 and
# armhf, and the rectcalc tests under wine64 for Windows with the software
# extended type forced (as a compiler without an 80-bit long double has it).
# Each stage prints its time at its end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_stage "Cross compilers and emulators"
korvan_install_missing g++ make cmake python3 googletest \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-mingw-w64-x86-64 qemu-user wine64

cross_options=(-DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=OFF -DKORVAN_BUILD_BENCH=OFF)

for target in aarch64-linux-gnu arm-linux-gnueabihf; do
  korvan_stage "$target: build"
  korvan_build "build-cross-$target" -DCMAKE_TOOLCHAIN_FILE="$KORVAN_ROOT/cmake/$target.cmake" \
    "${cross_options[@]}" -DKORVAN_BUILD_TESTS=ON
  korvan_stage "$target: tests under qemu-user"
  ctest --test-dir "build-cross-$target" --output-on-failure --timeout 1200
done

korvan_stage "x86_64-w64-mingw32: build (software extended type)"
korvan_build build-cross-windows -DCMAKE_TOOLCHAIN_FILE="$KORVAN_ROOT/cmake/x86_64-w64-mingw32.cmake" \
  "${cross_options[@]}" -DKORVAN_BUILD_TESTS=OFF -DKORVAN_EXTENDED=software

korvan_stage "x86_64-w64-mingw32: rectcalc tests under wine64"
# A prefix of its own inside the build folder, and no display needed.
export WINEPREFIX="$KORVAN_ROOT/build-cross-windows/wineprefix" WINEDEBUG=-all
unset DISPLAY
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# One wine server and one set of wine's background processes (services,
# devices, RPC) for the whole run, started here with their standard streams
# on /dev/null. Left to itself, each start of the program brings them up
# anew, and they inherit that start's output pipes: the test then waits for
# them to exit, seconds after the program itself, and the next start is a
# cold one again. The first start also sets up the prefix.
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null || true  # one left by an interrupted run
"$wineserver" -w
"$wineserver" -p </dev/null >/dev/null 2>&1
korvan_at_exit '"$wineserver" -k 2>/dev/null; "$wineserver" -w'
"$wine" build-cross-windows/bin/rectcalc.exe --version </dev/null >/dev/null 2>&1
# A test that fails is run once more, as wine now and then stalls or fails a
# start on a loaded machine; the driver lists the tests that failed at first.
# The native rectcalc of the README's test command, where it was built, for
# the design answers to be compared byte for byte.
if [ -x build/bin/rectcalc ]; then
  export KORVAN_NATIVE_RECTCALC="$KORVAN_ROOT/build/bin/rectcalc"
fi
python3 tests/rectcalc_windows_test.py "$wine" build-cross-windows/bin/rectcalc.exe

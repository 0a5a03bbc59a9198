#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds in Release with
# Debian's hardening flags and runs CPack's DEB generator. Leaves
# build-package/korvan-rectifier_<version>_<arch>.deb and a copy in build/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$KORVAN_ROOT"

korvan_install_missing "${KORVAN_PACKAGES[@]}" "${KORVAN_PACKAGE_TOOLS[@]}"

# A build of its own: only the programs, with the flags Debian builds with.
export CPPFLAGS CXXFLAGS LDFLAGS
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
korvan_build build-package -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_UI=ON \
  -DKORVAN_BUILD_TESTS=OFF -DKORVAN_BUILD_BENCH=OFF
rm -f build-package/*.deb
(cd build-package && cpack -G DEB --config CPackConfig.cmake >/dev/null)
mkdir -p build
rm -f build/korvan-rectifier_*.deb
cp build-package/korvan-rectifier_*.deb build/
ls build/korvan-rectifier_*.deb

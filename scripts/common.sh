# Shared by run.sh and test.sh: installs missing Debian packages and builds.
# Sourced, not run.

KORVAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Everything the build, the program and the tests need, from Debian 12.
KORVAN_PACKAGES=(
  g++ make cmake
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libbenchmark-dev nlohmann-json3-dev
  python3
  locales
  xvfb xauth xdotool
  openbox
  fonts-arphic-uming fonts-wqy-zenhei fonts-liberation2 fonts-dejavu-core
  librsvg2-bin qt6-wayland
  # SVG export of the diagrams for the web page
  qt6-svg-dev
)

# The Debian package and its checks (scripts/package.sh, scripts/test.sh):
# CPack's DEB tools, the validators, man, and a headless Wayland compositor.
KORVAN_PACKAGE_TOOLS=(
  dpkg-dev file binutils gzip fakeroot
  lintian desktop-file-utils appstream man-db
  weston
)

# The tests and the benchmarks beyond the build (scripts/test.sh,
# scripts/bench.sh): ngspice, the simulator that rectcalc design is
# compared with.
KORVAN_TEST_PACKAGES=(ngspice)

# The fuzz targets: Debian's clang with its libFuzzer and sanitizer runtimes.
KORVAN_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# The web page (scripts/web.sh) and its tests: the WebAssembly compiler,
# Node.js, and headless Chromium driven by Selenium.
KORVAN_WEB_PACKAGES=(
  emscripten nodejs
  chromium chromium-driver python3-selenium
)

korvan_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "error: installing packages needs root or sudo: $*" >&2
    return 1
  fi
}

korvan_install_missing() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  # Waits for another package manager run to finish instead of failing at once.
  local lock=(-o DPkg::Lock::Timeout=900)
  korvan_as_root apt-get "${lock[@]}" update -qq &&
    korvan_as_root env DEBIAN_FRONTEND=noninteractive \
      apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# korvan_build BUILD_DIR [cmake options...]
korvan_build() {
  local dir=$1
  shift
  cmake -S "$KORVAN_ROOT" -B "$dir" "$@" >/dev/null &&
    cmake --build "$dir" --parallel "$(nproc)"
}

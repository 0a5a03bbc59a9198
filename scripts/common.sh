# Shared by the scripts of this folder and docs/draw_sweep.sh: installs
# missing Debian packages, builds, and times the stages of a long run.
# Sourced, not run.

KORVAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and running the window needs (scripts/run.sh): the compiler
# and CMake, Qt's widgets with the X11 and Wayland platform plugins, the icon
# renderer, and the faces the window and its diagrams ask for.
KORVAN_RUN_PACKAGES=(
  g++ make cmake
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-wayland
  librsvg2-bin
  fonts-arphic-uming fonts-liberation2 fonts-dejavu-core
)

# What the tests and benchmarks add (scripts/test.sh): their libraries, the
# X server, window manager and input tool of the window tests, a second CJK
# face, the locales, Qt SVG for the diagram exporter of the web page, and
# ngspice, the simulator that rectcalc design is compared with.
KORVAN_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev nlohmann-json3-dev
  python3 ngspice
  locales
  xvfb xauth xdotool
  openbox
  fonts-wqy-zenhei
  qt6-svg-dev
)

# Everything the build, the program and the tests need, from Debian 12.
KORVAN_PACKAGES=("${KORVAN_RUN_PACKAGES[@]}" "${KORVAN_TEST_PACKAGES[@]}")

# The Debian package and its checks (scripts/package.sh, scripts/test.sh):
# CPack's DEB tools, the validators, man, and a headless Wayland compositor.
KORVAN_PACKAGE_TOOLS=(
  dpkg-dev file binutils gzip fakeroot
  lintian desktop-file-utils appstream man-db
  weston
)

# The fuzz targets: Debian's clang with its libFuzzer and sanitizer runtimes.
KORVAN_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# The web page (scripts/web.sh) and its tests: the WebAssembly compiler,
# Node.js, and headless Chromium driven by Selenium, with Pillow to compare
# the page with its reference pictures.
KORVAN_WEB_PACKAGES=(
  emscripten nodejs
  chromium chromium-driver python3-selenium python3-pil
)
# npm installs the browser test's tools (tests/web/package-lock.json); only
# where no npm is found, since a Node.js from elsewhere brings its own.
KORVAN_WEB_TEST_NPM=npm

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

# korvan_configure BUILD_DIR [cmake options...]
korvan_configure() {
  local dir=$1
  shift
  cmake -S "$KORVAN_ROOT" -B "$dir" "$@" >/dev/null
}

# korvan_build BUILD_DIR [cmake options...]: configures, then builds everything.
korvan_build() {
  korvan_configure "$@" &&
    cmake --build "$1" --parallel "$(nproc)"
}

# korvan_stage TITLE: ends the stage before, printing how long it took, and
# begins the next one. The last stage ends when the script exits, failed or
# not, and the time of the whole script follows.
KORVAN_STAGE=
KORVAN_STAGE_START=0
korvan_stage() {
  korvan_stage_end 0
  KORVAN_STAGE=$1
  KORVAN_STAGE_START=$SECONDS
  echo "== $KORVAN_STAGE"
  trap 'korvan_exit $?' EXIT
}

korvan_duration() {
  printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}

# korvan_stage_end STATUS
korvan_stage_end() {
  [ -n "$KORVAN_STAGE" ] || return 0
  local outcome=done
  [ "$1" -eq 0 ] || outcome=FAILED
  echo "== $outcome after $(korvan_duration $((SECONDS - KORVAN_STAGE_START))): $KORVAN_STAGE"
  KORVAN_STAGE=
}

# korvan_at_exit COMMAND: runs COMMAND when the script exits, before the
# last stage's time is printed.
KORVAN_AT_EXIT=()
korvan_at_exit() {
  KORVAN_AT_EXIT+=("$1")
  trap 'korvan_exit $?' EXIT
}

korvan_exit() {
  local status=$1 command
  for command in "${KORVAN_AT_EXIT[@]}"; do
    eval "$command" || true
  done
  korvan_stage_end "$status"
  if [ "$status" -eq 0 ]; then
    echo "== $(basename "$0") passed in $(korvan_duration "$SECONDS")"
  else
    echo "== $(basename "$0") FAILED after $(korvan_duration "$SECONDS")"
  fi
}

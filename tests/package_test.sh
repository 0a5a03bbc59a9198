#!/usr/bin/env bash
# Checks what gets installed, from a build tree or from the Debian package.
#   package_test.sh --build-dir BUILD --version V   DESTDIR install of BUILD into a scratch root
#   package_test.sh --deb FILE.deb --version V      lintian, then the package unpacked into one
# In the scratch root: the file list against the table below, the desktop
# entries of both programs and the AppStream data through their validators,
# every man page through man with warnings on, the icons at their sizes, and
# the installed rectcalc run.
set -u

# Every file installed under the prefix. Man pages are listed uncompressed;
# the package carries them gzipped.
EXPECTED_FILES='
bin/korvan-rectifier
bin/korvan-rectifier-design
bin/rectcalc
share/applications/org.korvan.Rectifier.desktop
share/applications/org.korvan.Rectifier.Design.desktop
share/metainfo/org.korvan.Rectifier.metainfo.xml
share/icons/hicolor/scalable/apps/org.korvan.Rectifier.svg
share/icons/hicolor/16x16/apps/org.korvan.Rectifier.png
share/icons/hicolor/22x22/apps/org.korvan.Rectifier.png
share/icons/hicolor/24x24/apps/org.korvan.Rectifier.png
share/icons/hicolor/32x32/apps/org.korvan.Rectifier.png
share/icons/hicolor/48x48/apps/org.korvan.Rectifier.png
share/icons/hicolor/64x64/apps/org.korvan.Rectifier.png
share/icons/hicolor/128x128/apps/org.korvan.Rectifier.png
share/icons/hicolor/256x256/apps/org.korvan.Rectifier.png
share/man/man1/korvan-rectifier.1
share/man/man1/korvan-rectifier-design.1
share/man/man1/rectcalc.1
share/bash-completion/completions/rectcalc
share/doc/korvan-rectifier/copyright
share/doc/korvan-rectifier/changelog.gz
'

usage() {
  echo "usage: package_test.sh (--build-dir BUILD | --deb FILE.deb) --version VERSION" >&2
  exit 2
}
build_dir= deb= version=
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=${2:-}; shift 2 ;;
    --deb) deb=${2:-}; shift 2 ;;
    --version) version=${2:-}; shift 2 ;;
    *) usage ;;
  esac
done
[ -n "$version" ] && { [ -n "$build_dir" ] || [ -n "$deb" ]; } || usage

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
for tool in desktop-file-validate appstreamcli man file; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
prefix=/usr

if [ -n "$deb" ]; then
  [ -f "$deb" ] || { echo "FAILED: no package $deb"; exit 1; }
  command -v lintian >/dev/null || { echo "FAILED: lintian is not installed"; exit 1; }
  echo "== lintian $deb"
  lintian --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1
  grep -v "running with root privileges" "$scratch/lintian"
  grep -q '^E: ' "$scratch/lintian" && fail "lintian reports errors"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "package version $(dpkg-deb -f "$deb" Version), expected $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libqt6widgets6 qt6-qpa-plugins fonts-arphic-uming fonts-liberation2; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
  done
  [[ "$(dpkg-deb -f "$deb" Recommends)" == *qt6-wayland* ]] || fail "qt6-wayland is not recommended"
  # Every dependency resolves from the configured archives: a plain install works.
  if ! apt-get -s -qq install "$(realpath "$deb")" >"$scratch/apt" 2>&1; then
    cat "$scratch/apt"
    fail "apt-get cannot install the package"
  fi
  dpkg-deb -x "$deb" "$root"
else
  DESTDIR=$root cmake --install "$build_dir" --prefix "$prefix" >/dev/null ||
    { echo "FAILED: cmake --install"; exit 1; }
fi
tree=$root$prefix

echo "== installed files"
(cd "$tree" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/actual"
while read -r path; do
  [ -z "$path" ] && continue
  if [ -n "$deb" ] && [[ $path == share/man/* ]]; then
    path=$path.gz
  fi
  echo "$path"
done <<<"$EXPECTED_FILES" | sort >"$scratch/expected"
if ! diff -u "$scratch/expected" "$scratch/actual"; then
  fail "the installed files differ from the list (- expected, + installed)"
fi

echo "== desktop entries and AppStream data"
metainfo=$tree/share/metainfo/org.korvan.Rectifier.metainfo.xml
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || grep -qE '^[EW]:' <<<"$out"; then
  echo "$out"
  fail "appstreamcli validate"
fi
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream releases lack $version"
# Each program's menu entry: valid, its program and icon installed, and a
# launchable of the AppStream component.
for entry in org.korvan.Rectifier.desktop org.korvan.Rectifier.Design.desktop; do
  desktop=$tree/share/applications/$entry
  if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    echo "$out"
    fail "desktop-file-validate $entry"
  fi
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$tree/bin/$exec_name" ] || fail "$entry: Exec=$exec_name is not an installed program"
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$tree/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
    fail "$entry: Icon=$icon_name has no icon"
  grep -q "<launchable type=\"desktop-id\">$entry</launchable>" "$metainfo" ||
    fail "the AppStream launchables do not name $entry"
done
grep -q '^Name\[zh_CN\]=Korvan电容滤波设计$' "$tree/share/applications/org.korvan.Rectifier.Design.desktop" ||
  fail "the design program's menu entry is not called Korvan电容滤波设计"
for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
  [ -x "$tree/bin/$binary" ] || fail "AppStream provides $binary, which is not installed"
done

echo "== icons"
for png in "$tree"/share/icons/hicolor/*x*/apps/*.png; do
  size=${png#"$tree"/share/icons/hicolor/}
  size=${size%%/*}
  file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not $size: $(file -b "$png")"
done

echo "== man pages"
pages=("$tree"/share/man/man1/*)
[ -e "${pages[0]}" ] || fail "no man page installed"
for page in "${pages[@]}"; do
  [ -e "$page" ] || continue
  if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$scratch/page" 2>"$scratch/warnings" ||
    [ -s "$scratch/warnings" ]; then
    cat "$scratch/warnings"
    fail "man warns on $(basename "$page")"
  fi
  grep -q '^NAME' "$scratch/page" || fail "$(basename "$page") has no NAME section"
done
for name in korvan-rectifier korvan-rectifier-design rectcalc; do
  if [ -e "$tree/share/man/man1/$name.1" ] || [ -e "$tree/share/man/man1/$name.1.gz" ]; then
    LC_ALL=C.UTF-8 man -l "$tree"/share/man/man1/$name.1* 2>/dev/null | grep -q "$version" ||
      fail "$name(1) does not state version $version"
  fi
done

echo "== installed programs"
report=$("$tree/bin/rectcalc" half-wave 0.7 6 8 2>&1)
if [ "$(sed -n 1,2p <<<"$report")" != $'****计算结果****\n负载电压:2.385V' ]; then
  echo "$report"
  fail "the installed rectcalc does not print the half-wave report"
fi
for program in korvan-rectifier korvan-rectifier-design; do
  if ldd "$tree/bin/$program" | grep -q 'not found'; then
    ldd "$tree/bin/$program"
    fail "the installed $program misses libraries"
  fi
done
LC_ALL=C.UTF-8 man -l "$tree"/share/man/man1/korvan-rectifier.1* 2>/dev/null |
  grep -q 'THE DESIGN PROGRAM' || fail "korvan-rectifier(1) does not describe the design program"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "passed"

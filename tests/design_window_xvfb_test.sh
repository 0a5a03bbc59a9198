#!/usr/bin/env bash
# The design program end to end on an X server (run under xvfb-run), with a
# window manager: types a design by keyboard, copies the table with Alt+C,
# reads the clipboard and compares the figures with what rectcalc design
# prints for the same inputs as JSON; closes the window with Alt+F4 and
# checks that the next start shows the same design.
# usage: design_window_xvfb_test.sh DESIGN_PROGRAM RECTCALC CLIPBOARD_READER
# (CLIPBOARD_READER is design_window_test, which prints the clipboard when
# given --print-clipboard.)
#
# usage: design_window_xvfb_test.sh --laptop DESIGN_WINDOW_TEST [TEST_FUNCTION...]
# runs the window's checks of a laptop's screen (KORVAN_LAPTOP_SCREEN) with
# the xcb platform and the window manager's frame, on the screen xvfb-run
# gives, which is to be 1366 x 768.
set -u
if [ "${1:-}" = "--laptop" ]; then
  shift
  tests=$1
  shift
  export QT_QPA_PLATFORM=xcb
  export LC_ALL=C.UTF-8
  export KORVAN_LAPTOP_SCREEN=1
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null' EXIT
  sleep 1
  "$tests" "$@"
  exit $?
fi
program=$1
rectcalc=$2
reader=$3
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
# Settings of their own: no design kept from an earlier run, none left behind.
export XDG_CONFIG_HOME=$scratch/config
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$wm" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
sleep 1

# Starts the program and waits for its window, which takes the keyboard.
start() {
  "$program" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Korvan电容滤波设计" | head -n 1)
  if [ -z "$window" ]; then
    echo "FAILED: no window appeared"
    exit 1
  fi
  xdotool windowactivate --sync "$window"
  sleep 0.5
}

# Copies the table (Alt+C) and prints the clipboard.
copied_table() {
  xdotool key --clearmodifiers alt+c
  sleep 0.5
  "$reader" --print-clipboard
}

start
# The focus starts on the list of circuits, at the single-phase bridge: two
# down to the three-phase bridge; past the transformer choice (winding
# resistance) to the supply choice, its line voltage, 400 V; past the winding
# resistance, the mains tolerance, the frequency, the drop, the diode
# resistance and IFSM to the capacitor choice; the ripple target, 5 V; past
# the ESR and the load choice (a resistor) to the load, 100 ohm.
xdotool key --delay 60 Down Down Tab Tab Right Tab
xdotool type --delay 60 "400"
xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Tab Right Tab
xdotool type --delay 60 "5"
xdotool key --delay 60 Tab Tab Tab
xdotool type --delay 60 "100"
sleep 0.5
table=$(copied_table)
echo "$table" | head -n 12

expected=$("$rectcalc" design three-phase-bridge --line-volt 400 --freq 50 --drop 0.7 \
  --diode-resistance 0.02 --winding-resistance 0.3 --ripple 5 --res 100 --json)
# Every figure of the table, and the sized capacitor with its E12 value,
# against the JSON: the same doubles.
if ! python3 - "$expected" "$table" <<'EOF'; then
import json
import sys

answer = json.loads(sys.argv[1])
rows = {}
for line in sys.argv[2].splitlines():
    cells = line.split("\t")
    rows[cells[0]] = cells[1:]
checks = [
    ("线电压", ["400", "V"]),
    ("纹波目标", ["5", "V"]),
    ("负载电阻", ["100", "Ω"]),
]
failed = False
for caption, cells in checks:
    if rows.get(caption) != cells:
        print(f"input row {caption}: {rows.get(caption)}, expected {cells}")
        failed = True
captions = {
    "负载电压平均值": "load_voltage_average",
    "纹波峰峰值": "ripple_peak_to_peak",
    "二极管电流峰值": "diode_current_peak",
    "二极管导通角": "diode_conduction_angle",
    "变压器容量": "transformer_rating",
    "效率": "efficiency",
}
for caption, key in captions.items():
    cells = rows.get(caption)
    if cells is None or float(cells[0]) != answer["figures"][key] or \
            float(cells[2]) != answer["e12_figures"][key]:
        print(f"{caption}: {cells}, rectcalc {answer['figures'][key]} / {answer['e12_figures'][key]}")
        failed = True
cap = rows.get("电容（计算值 / E12）")
if cap is None or float(cap[0]) != answer["cap"] or float(cap[2]) != answer["e12_cap"]:
    print(f"capacitor: {cap}, rectcalc {answer['cap']} / {answer['e12_cap']}")
    failed = True
sys.exit(1 if failed else 0)
EOF
  fail "the copied table differs from rectcalc design"
fi

# Alt+F4 through the window manager: the window closes, the program ends
# with 0 and keeps the design.
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "Alt+F4 did not end the program"
  kill "$pid"
fi
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "exit code $code"

start
again=$(copied_table)
[ "$again" = "$table" ] || fail "the next start shows another design: $(echo "$again" | head -n 8)"
kill "$pid"
wait "$pid" 2>/dev/null
pid=

[ "$status" -eq 0 ] && echo "passed"
exit "$status"

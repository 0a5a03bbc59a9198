#!/usr/bin/env bash
# Starts the real program on an X server (run under xvfb-run), finds its
# window, checks its size, presses Alt+C and expects exit code 0.
# usage: xvfb_program_test.sh PATH_TO_PROGRAM
set -u
program=$1
export QT_QPA_PLATFORM=xcb
"$program" &
pid=$!
window=$(timeout 20 xdotool search --sync --name "Korvan整流电路计算" | head -n 1)
if [ -z "$window" ]; then
  echo "FAILED: no window appeared"
  kill "$pid" 2>/dev/null
  exit 1
fi
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
echo "window $window, geometry $geometry"
status=0
if [ "$geometry" != "876x641" ]; then
  echo "FAILED: expected a client area of 876x641"
  status=1
fi
sleep 0.5
xdotool key alt+c
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAILED: Alt+C did not end the program"
  kill "$pid"
  exit 1
fi
wait "$pid"
code=$?
echo "exit code $code"
[ "$code" -eq 0 ] || status=1
[ "$status" -eq 0 ] && echo "passed"
exit "$status"

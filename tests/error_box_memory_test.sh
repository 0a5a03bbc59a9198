#!/usr/bin/env bash
# Runs the error-box memory test on the X server that xvfb-run started, with
# a window manager (openbox) managing the windows as on a desktop.
# usage: error_box_memory_test.sh PATH_TO_TEST [BOXES [WARM_UP_BOXES]]
set -u
test_program=$1
shift
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# Give the window manager a moment to claim the screen.
sleep 1
if ! kill -0 "$wm" 2>/dev/null; then
  echo "FAILED: the window manager did not start"
  exit 1
fi
"$test_program" "$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"

#!/usr/bin/env bash
# Starts the real program as a native Wayland client under a headless weston
# and checks from the client's protocol log that its window maps: a toplevel
# with the program's title and app id, the compositor's first configure
# acknowledged, then a buffer attached to the window's surface and committed.
# usage: wayland_program_test.sh PATH_TO_PROGRAM
set -u
program=$1
title="Korvan整流电路计算"
app_id="org.korvan.Rectifier"

for tool in weston; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

scratch=$(mktemp -d)
chmod 700 "$scratch"
compositor=
client=
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$scratch
socket=korvan-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --width=1280 --height=1024 >"$scratch/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 1 100); do
  [ -S "$scratch/$socket" ] && break
  sleep 0.1
done
if [ ! -S "$scratch/$socket" ]; then
  echo "FAILED: weston did not start"
  cat "$scratch/weston.log"
  exit 1
fi

log=$scratch/client.log
env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$program" 2>"$log" &
client=$!

# Reads the protocol log: which surface is the toplevel, and whether a buffer
# was attached and committed on it after its first configure was acknowledged.
mapped() {
  awk -v title="$title" -v app_id="$app_id" '
    match($0, /get_xdg_surface\(new id xdg_surface@[0-9]+, wl_surface@[0-9]+\)/) {
      split(substr($0, RSTART, RLENGTH), ids, /@|,|\)/)
      surface_of["xdg_surface@" ids[2]] = "wl_surface@" ids[4]
    }
    match($0, /xdg_surface@[0-9]+\.get_toplevel/) {
      split(substr($0, RSTART, RLENGTH), part, ".")
      toplevel_surface = surface_of[part[1]]
      xdg = part[1]
    }
    index($0, "set_title(\"" title "\")") { has_title = 1 }
    index($0, "set_app_id(\"" app_id "\")") { has_app_id = 1 }
    xdg != "" && index($0, "-> " xdg ".ack_configure(") { acked = 1 }
    acked && index($0, "-> " toplevel_surface ".attach(wl_buffer@") { attached = 1 }
    attached && index($0, "-> " toplevel_surface ".commit()") { committed = 1 }
    END { exit !(has_title && has_app_id && committed) }
  ' "$log"
}

for _ in $(seq 1 200); do
  mapped && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.1
done
if ! mapped; then
  echo "FAILED: the window did not map as a Wayland toplevel titled $title with app id $app_id"
  grep -E 'xdg_|set_title|set_app_id|attach|commit|error|plugin' "$log" | head -40
  exit 1
fi
if ! kill -0 "$client" 2>/dev/null; then
  echo "FAILED: the program ended on its own"
  exit 1
fi
echo "passed: the window mapped under weston with the Wayland platform"

#!/usr/bin/env bash
# Runs a program with a notification area on the X server that DISPLAY names: the XEmbed tray host
# wmdocker, mapped (with no window manager, nothing else maps it) and ended when the program ends.
#   WithTrayHost.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when wmdocker or xdotool is missing.
set -euo pipefail
for tool in wmdocker xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done

log=$(mktemp)
dock=""
stop_dock() {
  [ -z "$dock" ] || { kill "$dock" 2>/dev/null || true; wait "$dock" 2>/dev/null || true; }
  dock=""
}
trap 'stop_dock; rm -f "$log"' EXIT
start_dock() {
  wmdocker -iconsize 24 >"$log" 2>&1 &
  dock=$!
  local tray=""
  for _ in $(seq 100); do
    tray=$(xdotool search --name '^Docker$' 2>/dev/null | head -n 1) && [ -n "$tray" ] && break
    sleep 0.05
  done
  [ -n "$tray" ] || { cat "$log" >&2; exit 1; }
  xdotool windowmove "$tray" 400 400
  xdotool windowmap --sync "$tray"
}

start_dock
status=0
"$@" || status=$?
# wmdocker itself now and then crashes while icons come and go quickly: the program's failure then
# says nothing of the program, so it runs once more with a new tray host.
if [ "$status" != 0 ] && ! kill -0 "$dock" 2>/dev/null; then
  echo "the tray host ended during the run ($(tail -n 1 "$log")); running again with a new one" >&2
  wait "$dock" 2>/dev/null || true
  dock=""
  start_dock
  status=0
  "$@" || status=$?
fi
exit "$status"

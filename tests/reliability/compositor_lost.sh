#!/usr/bin/env bash
# The Wayland compositor dies under the program: compositor_lost.sh PROGRAM
# A headless weston is killed with SIGKILL while the program shows its window on it. The program
# must still save its book at exit: the book then turns into the backup and is written again.
set -euo pipefail
command -v weston >/dev/null || { echo "weston is not installed; skipping"; exit 77; }
# shellcheck source=ProgramCopy.sh
source "$(dirname "${BASH_SOURCE[0]}")/ProgramCopy.sh" "$1"
copy_program "$work/program"
book="$work/program/AddressBook.abk"
write_kept_book
cp "$work/book" "$book"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset DISPLAY
weston --backend=headless-backend.so --socket=compositor --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
pids+=("$compositor")
for _ in $(seq 300); do
  [ -S "$XDG_RUNTIME_DIR/compositor" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/compositor" ] || fail "weston did not start: $(cat "$work/weston.log")"

WAYLAND_DISPLAY=compositor QT_QPA_PLATFORM=wayland "$vab" 2>"$work/stderr" &
pid=$!
pids+=("$pid")
# Its window is up once its main thread waits for events in poll() and does nothing else for a
# second (at most 60 s): the making of the window never waits there so long.
idle=0
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  if grep -q '^poll_schedule_timeout' "/proc/$pid/wchan" 2>/dev/null; then idle=$((idle + 1)); else idle=0; fi
  ((idle < 10)) || break
  sleep 0.1
done
((idle >= 10)) || fail "the program did not come to wait for events: $(cat "$work/stderr")"
kill -0 "$pid" 2>/dev/null || fail "the program ended before the compositor died: $(cat "$work/stderr")"
kill -KILL "$compositor"
wait_for_end "$pid" 30 || fail "still running 30 s after the compositor died"
echo "the program ended with status $status and wrote: $(cat "$work/stderr")"
cmp -s "$work/book" "$work/program/AddressBook.bkp" || fail "the book was not saved at exit (no backup)"
cmp -s "$work/book" "$book" || fail "the saved book differs"
echo "the book was saved when the compositor died"

# Sourced by the reliability scripts with the program as $1: `program` (its real path), a work folder
# `work` that is removed at exit after every process in `pids` is ended (and a file system mounted
# on $work/disk is unmounted), copy_program FOLDER, which copies the program's folder there and
# sets `vab` to the copy of the program; fail REASON; catches_term PID, wait_for_end PID SECONDS
# and, on an X server, window_named PID NAME SECONDS and press_in WINDOW KEY.
program=$(realpath "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  # A killed program still holds its file system until it is gone.
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if mountpoint -q "$work/disk"; then umount "$work/disk"; fi
  rm -rf "$work"
}
trap cleanup EXIT
copy_program() {
  mkdir -p "$1"
  cp -r "$(dirname "$program")"/. "$1/"
  vab="$1/$(basename "$program")"
}
# Ends the script as failed, saying why (a script that counts its failures has its own).
fail() {
  echo "FAIL: $1" >&2
  exit 1
}
# Whether the process PID catches SIGTERM: from then on a SIGTERM ends it with a save.
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (((0x$mask >> (15 - 1)) & 1))
}
# Waits at most SECONDS for the child PID to end and sets `status` to its exit status; returns 1 when
# it is still running then.
wait_for_end() {
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$1" 2>/dev/null && return 1
  status=0
  wait "$1" || status=$?
}
# The id of a visible window of the process PID whose whole name matches the pattern NAME, once there
# is one; nothing when none came within SECONDS. A search that fails (a window went while it looked)
# is repeated.
window_named() {
  local window
  for _ in $(seq $(($3 * 10))); do
    window=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1 || true)
    [ -z "$window" ] || { echo "$window"; return 0; }
    sleep 0.1
  done
}
# Activates the window and presses KEY in it. On a loaded machine the window manager may take a new
# window in late: the activation is tried again, 5 times at most; fails when none worked.
press_in() {
  for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$1" key "$2" 2>/dev/null && return 0
    sleep 0.5
  done
  return 1
}
# Writes a book of one card to $work/book, the copy a script compares the program's book with.
write_kept_book() {
  printf 'ABK10\r\nKept\xffAlready\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\r\n' >"$work/book"
}

#!/usr/bin/env bash
# The X server dies under the program (run it through OnXvfbWithWindowManager.sh):
#   display_lost.sh PROGRAM [read-only | exit-box]
# Two cards are typed (the first stored by Ctrl+N, the second still on view), then the X server is
# killed with SIGKILL. Both cards must be in the book. With "read-only" the program folder cannot be
# written; with "exit-box" the save at exit fails (a folder in the book's place) and the server dies
# while its box waits for an answer. Then both cards must be in the rescue file that stderr names.
set -euo pipefail
command -v xdotool >/dev/null || { echo "xdotool is not installed; skipping"; exit 77; }
# shellcheck source=ProgramCopy.sh
source "$(dirname "${BASH_SOURCE[0]}")/ProgramCopy.sh" "$1"
mode=${2:-}
copy_program "$work/program"
book="$work/program/AddressBook.abk"
printf 'ABK10\r\n' >"$book"
for name in Kept1 Kept2 Kept3; do
  printf '%s\xffAlready\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\r\n' "$name" >>"$book"
done
cp "$book" "$work/book"
rescue="$work/data/velmora-address-book/AddressBook-rescued.abk"
if [ "$mode" = read-only ]; then
  # A read-only view of the folder: it cannot be written even by root.
  mkdir "$work/disk"
  if ! { mount --bind "$work/program" "$work/disk" && mount -o remount,bind,ro "$work/disk"; } 2>"$work/mount.err"; then
    echo "cannot make a read-only bind mount ($(cat "$work/mount.err")); skipping"
    exit 77
  fi
  vab="$work/disk/$(basename "$program")"
  book="$work/disk/AddressBook.abk"
fi
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# The X server: the Xvfb that the script running this one started.
xserver=$(ps -o pid=,comm= --ppid "$PPID" | awk '$2 == "Xvfb" { print $1 }')
[ -n "$xserver" ] || fail "no Xvfb started by the calling script"

"$vab" 2>"$work/stderr" &
pid=$!
pids+=("$pid")
main=$(window_named "$pid" 'The Velmora Address Book v2\.4' 40)
[ -n "$main" ] || fail "no main window (it wrote: $(cat "$work/stderr"))"
# The program's message box is titled with the program's name alone (a hint window has no name).
box_over_main() { window_named "$pid" 'The Velmora Address Book' 20; }
if [ "$mode" = read-only ]; then
  box=$(box_over_main)
  [ -n "$box" ] || fail "no box at the start for a folder that cannot be written"
  press_in "$box" Return || fail "the start's box could not be answered"
fi
press_in "$main" ctrl+n || fail "the main window could not be activated"
xdotool type --delay 20 "FirstTyped"
xdotool key ctrl+n
xdotool type --delay 20 "SecondTyped"
sleep 2  # the program takes the keys in its own time
if [ "$mode" = exit-box ]; then
  mv "$book" "$work/program/moved.abk"
  mkdir -p "$book/in the way"
  rescue="$work/program/AddressBook-rescued.abk"
  press_in "$main" alt+x || fail "the main window could not be activated"
  box=$(box_over_main)
  [ -n "$box" ] || fail "no box when the save failed"
  sleep 1
fi
kill -KILL "$xserver"
wait_for_end "$pid" 30 || fail "still running 30 s after the X server died"
echo "the program ended with status $status and wrote: $(cat "$work/stderr")"

holds_both() {
  grep -q "FirstTyped" "$1" 2>/dev/null && grep -q "SecondTyped" "$1" 2>/dev/null && grep -c "Already" "$1" | grep -qx 3
}
if [ -z "$mode" ]; then
  holds_both "$book" || fail "the book does not hold the cards typed: $(tr '\377\r' '|' <"$book")"
else
  [ "$mode" = exit-box ] || cmp -s "$book" "$work/book" || fail "the book changed"
  holds_both "$rescue" || fail "$rescue does not hold the cards typed"
  grep -qF "$rescue" "$work/stderr" || fail "stderr does not name $rescue"
fi
echo "the cards typed were kept when the X server died"

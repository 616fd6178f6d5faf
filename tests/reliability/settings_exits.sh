#!/usr/bin/env bash
# Starts and ends the program many times on one settings store (on an X server: run it through
# OnXvfb.sh):  settings_exits.sh PROGRAM [RUNS]
# Each run, offscreen, ends the program by SIGTERM: at a random moment (also during its start), with
# two copies running at once, or after another program changed a value while it ran (keeping the
# file's size and modification time, as a write in the same clock tick does). After every run the
# store must hold every setting with its value. VAB_SEED repeats a run's random choices.
# Then, on the X server, the program starts on a store that is no settings file (a FIFO, a link to
# /dev/zero) and with a lock that cannot be taken: it must show its window and end as soon as it
# does with a normal store, and leave what is there as it was.
set -euo pipefail
command -v xdotool >/dev/null || { echo "xdotool is not installed; skipping"; exit 77; }
[ -n "${DISPLAY:-}" ] || { echo "no X server; skipping"; exit 77; }
# shellcheck source=ProgramCopy.sh
source "$(dirname "${BASH_SOURCE[0]}")/ProgramCopy.sh" "$1"
runs=${2:-24}
seed=${VAB_SEED:-$RANDOM}
RANDOM=$seed
copy_program "$work/program"
folder="$(realpath "$work/program")/"
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
store="$XDG_CONFIG_HOME/velmora-address-book/registry.reg"
mkdir -p "$(dirname "$store")"

# The store as the program leaves it: settings VERSION OTHER (OTHER is a value of another program).
settings() {
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quillmere\\VAB]\n'
  printf '"AddressBook"="Kept.abk"\n"CurrentSkin"=dword:00000000\n"InstallPath"="%s"\n' "$folder"
  printf '"Other"=dword:%08x\n"PlaySounds"=dword:00000000\n"Version"="%s"\n' "$2" "$1"
}
failed=0
fail() {
  echo "FAIL (run $run, VAB_SEED=$seed): $1"
  failed=1
}
pause() { sleep "0.$(printf %03d $((RANDOM % $1)))"; }
start() {
  "$vab" 2>>"$work/stderr" &
  pids+=($!)
}
# Waits at most 10 s for each process to end.
end_all() {
  for pid in "$@"; do
    for _ in $(seq 500); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.02
    done
    if kill -0 "$pid" 2>/dev/null; then
      fail "the program did not end after SIGTERM"
      kill -KILL "$pid"
    fi
    wait "$pid" 2>/dev/null || true
  done
}
# Waits at most 10 s for the start-up writes of the program.
started() {
  for _ in $(seq 1000); do
    grep -q '"Version"="ABK10"' "$store" && return 0
    sleep 0.01
  done
  return 1
}

other=1
for run in $(seq "$runs"); do
  case $((run % 3)) in
    0)  # ended at a random moment
      settings ABK10 "$other" >"$store"
      start
      pause 300
      kill -TERM "${pids[-1]}"
      end_all "${pids[-1]}"
      ;;
    1)  # two copies at once, ended in either order
      settings ABK10 "$other" >"$store"
      start
      first=${pids[-1]}
      pause 200
      start
      second=${pids[-1]}
      pause 300
      if ((RANDOM % 2)); then kill -TERM "$first" "$second"; else kill -TERM "$second" "$first"; fi
      end_all "$first" "$second"
      ;;
    2)  # another program changes a value while this one runs
      settings ABK00 "$other" >"$store"
      start
      started || fail "the program wrote no settings at its start"
      other=$((other + 1))
      settings ABK10 "$other" >"$store.new"
      touch -r "$store" "$store.new"
      mv "$store.new" "$store"
      pause 100
      kill -TERM "${pids[-1]}"
      end_all "${pids[-1]}"
      ;;
  esac
  if ! cmp -s "$store" <(settings ABK10 "$other"); then
    fail "the settings changed:"
    diff <(settings ABK10 "$other") "$store" || true
  fi
  [ ! -e "$store.corrupt" ] || fail "the store was taken as damaged"
done

# ---- stores and locks that are no settings files, on the X server ----
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
# Starts the program on a settings folder of its own ($1) and waits at most 30 s for its main window;
# sets pid and shown (milliseconds to the window, empty when none showed). A program that holds more
# than 2 GB of memory has read what it should not and is ended.
start_on_x() {
  XDG_CONFIG_HOME="$1" QT_QPA_PLATFORM=xcb "$vab" 2>>"$work/stderr" &
  pid=$!
  pids+=("$pid")
  shown=
  local started held
  started=$(now_ms)
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || return 0
    held=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    if [ "${held:-0}" -gt $((2 * 1024 * 1024)) ]; then
      fail "$case: the program read on and on (${held} kB)"
      kill -KILL "$pid"
      return 0
    fi
    if xdotool search --all --onlyvisible --pid "$pid" --name '^The Velmora Address Book v2\.4$' >/dev/null 2>&1; then
      shown=$(($(now_ms) - started))
      return 0
    fi
    sleep 0.05
  done
}
# Ends the program with SIGTERM and waits at most 30 s; sets ended (milliseconds) and status.
end_on_x() {
  local started
  started=$(now_ms)
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  ended=$(($(now_ms) - started))
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    ended=
  fi
  status=0
  wait "$pid" 2>/dev/null || status=$?
}
# What the settings folder $1 holds: each entry's name, type, inode, link target and size.
listing() { find "$1" -mindepth 1 -printf '%P %y %i %l %s\n' | LC_ALL=C sort; }

run=x
case=normal
start_on_x "$work/x-normal"
[ -n "$shown" ] || fail "$case: no window"
normal_shown=${shown:-0}
end_on_x
if [ "$status" != 0 ] || [ -z "$ended" ]; then fail "$case: the program did not end normally ($status)"; fi
normal_ended=${ended:-0}
echo "a normal store: window after $normal_shown ms, ended $normal_ended ms after SIGTERM"
settings ABK10 1 >"$work/kept.reg"
for case in fifo zero lock; do
  config="$work/x-$case/velmora-address-book"
  mkdir -p "$config"
  case $case in
    fifo) mkfifo "$config/registry.reg" ;;
    zero) ln -s /dev/zero "$config/registry.reg" ;;
    lock)
      cp "$work/kept.reg" "$config/registry.reg"
      mkdir "$config/registry.reg.lock"
      ;;
  esac
  before=$(listing "$config")
  start_on_x "$work/x-$case"
  if [ -z "$shown" ]; then
    fail "$case: no window within 30 s"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    continue
  fi
  ((shown <= normal_shown + 3000)) || fail "$case: the window took $shown ms (a normal store: $normal_shown ms)"
  end_on_x
  if [ "$status" != 0 ] || [ -z "$ended" ]; then fail "$case: the program did not end normally ($status)"; fi
  ((${ended:-99999} <= normal_ended + 3000)) || fail "$case: the end took ${ended:-over 30000} ms (a normal store: $normal_ended ms)"
  [ "$(listing "$config")" = "$before" ] || fail "$case: the settings folder changed: $(listing "$config")"
  [ "$case" != lock ] || cmp -s "$config/registry.reg" "$work/kept.reg" || fail "$case: the store was written"
  echo "$case: window after $shown ms, ended ${ended:-?} ms after SIGTERM"
done

if [ "$failed" != 0 ]; then
  echo "stderr of the program:"
  sort "$work/stderr" | uniq -c
  exit 1
fi
echo "every setting kept over $runs runs (VAB_SEED=$seed); stores that are no settings files kept as they were"

#!/usr/bin/env bash
# Standard output and error a pipe whose reader is gone: closed_pipe.sh PROGRAM
# The program's first warning (Qt writes one without XDG_RUNTIME_DIR) must not end it; it keeps
# running until it is asked to end, and then saves its book as always.
set -euo pipefail
# shellcheck source=ProgramCopy.sh
source "$(dirname "${BASH_SOURCE[0]}")/ProgramCopy.sh" "$1"
copy_program "$work/program"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
book="$work/program/AddressBook.abk"
write_kept_book
cp "$work/book" "$book"

# A pipe with a writer only: the reader end is closed before the program starts.
mkfifo "$work/pipe"
exec 4<>"$work/pipe" 5>"$work/pipe" 4<&-
"$vab" >&5 2>&5 5>&- &
pid=$!
pids+=("$pid")
exec 5>&-

# Ready once it catches SIGTERM (at most 60 s): a SIGTERM from then on closes it once its window is up.
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  catches_term "$pid" && break
  sleep 0.1
done
sleep 1  # time for its window to show and for more warnings
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  fail "the program ended by itself with status $status"
fi
kill -TERM "$pid"
# The save at exit takes a few seconds at most, also on a loaded machine under a sanitizer.
wait_for_end "$pid" 30 || fail "the program did not end within 30 s of SIGTERM"
[ "$status" = 0 ] || fail "the program ended with status $status"
# The save turned the book into the backup and wrote the book again.
cmp -s "$work/book" "$work/program/AddressBook.bkp" || fail "the book was not saved at exit (no backup)"
cmp -s "$work/book" "$book" || fail "the saved book differs"
echo "a closed pipe did not end the program, and it saved its book at exit"

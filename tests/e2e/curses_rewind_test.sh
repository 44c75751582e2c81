#!/usr/bin/env bash
# Taking a move back in coopwell-curses, where keys latch: the farmer walks the bottom floor to the
# right edge, eating the grain at column 13; one Backspace steps back 5 seconds, to before the
# grain was eaten, with the farmer left of it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_rewind_test

# Read from one capture of the pane, so that the farmer and the grain are of the same picture
# (a capture can take a second on a loaded machine, and the farmer walks on meanwhile).
capture() { screen=$(e2e_curses_screen); }
farmer_column() { sed -n 22p <<<"$screen" | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
tile() { sed -n "$(($1 + 1))p" <<<"$screen" | cut -c$((2 * $2 + 1))-$((2 * $2 + 2)); }

e2e_curses_start
capture
[[ "$(tile 22 13)" == ".." ]] || e2e_fail "grain at column 13 to start with"
e2e_curses_keys .
for _ in $(seq 100); do
  capture
  [[ "$(tile 22 13)" != ".." ]] && break
  sleep 0.05
done
[[ "$(tile 22 13)" != ".." ]] || e2e_fail "the grain at column 13 was not eaten (farmer at column $(farmer_column))"

# As soon as the grain is seen eaten, well within 5 seconds of it: one Backspace goes back to
# before it was. The right key stays latched across the step back, so the farmer would walk on
# and eat the grain again; a left key sent with the Backspace turns him back, so that the picture
# to look at stays put however late it is captured.
e2e_curses_keys BSpace ,
for _ in $(seq 100); do
  capture
  [[ "$(tile 22 13)" == ".." ]] && break
  sleep 0.05
done
[[ "$(tile 22 13)" == ".." ]] || e2e_fail "one Backspace: the grain at column 13 is not back"
col=$(farmer_column)
((col >= 0 && col < 26)) || e2e_fail "one Backspace: the farmer is at column $col, not left of the grain"
# And the game plays on from there: the farmer walks left, away from the grain.
for _ in $(seq 100); do
  capture
  (($(farmer_column) < col)) && break
  sleep 0.05
done
(($(farmer_column) < col)) || e2e_fail "after the Backspace the farmer did not walk on (column $(farmer_column))"
[[ "$(tile 22 13)" == ".." ]] || e2e_fail "after the Backspace the grain at column 13 was eaten again"

e2e_curses_keys q
e2e_curses_wait_exit q
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS

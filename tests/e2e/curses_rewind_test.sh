#!/usr/bin/env bash
# Taking a move back in coopwell-curses, where keys latch: the farmer walks the bottom floor to the
# right edge, eating the grain at column 13; one Backspace steps back 5 seconds, to before the
# grain was eaten, with the farmer left of it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_rewind_test

farmer_column() { e2e_curses_line 21 | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
tile() { e2e_curses_line "$1" | cut -c$((2 * $2 + 1))-$((2 * $2 + 2)); }

e2e_curses_start
[[ "$(tile 22 13)" == ".." ]] || e2e_fail "grain at column 13 to start with"
e2e_curses_keys .
for _ in $(seq 100); do
  sleep 0.1
  [[ $(farmer_column) == 38 ]] && break
done
[[ $(farmer_column) == 38 ]] || e2e_fail "farmer did not reach the right edge (column $(farmer_column))"
[[ "$(tile 22 13)" != ".." ]] || e2e_fail "the grain at column 13 is still there"

# Against the wall at once: 5 seconds back is before the walk past the grain began.
e2e_curses_keys BSpace
sleep 0.3
[[ "$(tile 22 13)" == ".." ]] || e2e_fail "one Backspace: the grain at column 13 is not back"
col=$(farmer_column)
((col >= 0 && col < 26)) || e2e_fail "one Backspace: the farmer is at column $col, not left of the grain"

e2e_curses_keys q
e2e_curses_wait_exit q
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS

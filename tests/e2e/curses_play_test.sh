#!/usr/bin/env bash
# Playing coopwell-curses: the ducks walk, and the farmer walks the bottom floor of the first
# layout to the right edge, eating the grain on his way, then back to the left edge past an egg,
# which he takes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_play_test

farmer_column() { e2e_curses_line 21 | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
tile() { e2e_curses_line "$1" | cut -c$((2 * $2 + 1))-$((2 * $2 + 2)); }

e2e_curses_start
before=$(e2e_curses_screen | sed -n '1,9p')
moved=""
for _ in $(seq 60); do
  sleep 0.1
  [[ "$(e2e_curses_screen | sed -n '1,9p' | sed 's/[^/<>\\D]/ /g')" != "$(sed 's/[^/<>\\D]/ /g' <<<"$before")" ]] &&
    { moved=1; break; }
done
[[ -n $moved ]] || e2e_fail "no duck moved within six seconds"

[[ "$(tile 22 13)" == ".." ]] || e2e_fail "grain at column 13 to start with"
[[ "$(tile 22 4)" == "{}" ]] || e2e_fail "egg at column 4 to start with"

e2e_curses_keys .
for _ in $(seq 100); do
  sleep 0.1
  [[ $(farmer_column) == 38 ]] && break
done
[[ $(farmer_column) == 38 ]] || e2e_fail "farmer did not reach the right edge (column $(farmer_column))"
[[ "$(tile 22 13)" != ".." ]] || e2e_fail "the grain at column 13 is still there"
sleep 0.3
[[ $(farmer_column) == 38 ]] || e2e_fail "farmer went past the right edge"

e2e_curses_keys ,
for _ in $(seq 150); do
  sleep 0.1
  [[ $(farmer_column) == 0 ]] && break
done
[[ $(farmer_column) == 0 ]] || e2e_fail "farmer did not reach the left edge (column $(farmer_column))"
[[ "$(tile 22 4)" != "{}" ]] || e2e_fail "the egg at column 4 is still there"

e2e_curses_keys q
e2e_curses_wait_exit q
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
echo PASS

#!/usr/bin/env bash
# Keys in coopwell-curses arriving in awkward ways: a thousand typed ahead (a quit key among them
# still acts at once, and the game keys never lag far behind), an arrow key's escape sequence
# split in two (never a quit), a lone Esc (quick), and the mute key (harmless: no sound here).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_keys_test

farmer_column() { e2e_curses_line 21 | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
many() { printf "%${2}s" "" | tr ' ' "$1"; }

# A quit key behind a thousand others ends the game within about a frame, not 30 s later.
e2e_curses_start
e2e_curses_keys -l "$(many . 1000)q"
e2e_curses_wait_exit "q behind 1000 keys" 1
e2e_expect_eq "$E2E_STATUS" 0 "q behind 1000 keys: exit status"

# A thousand "," and then ".": the farmer walks right half a second later.
e2e_curses_start
e2e_curses_keys -l "$(many , 1000)."
sleep 0.5
a=$(farmer_column)
sleep 0.4
b=$(farmer_column)
((b > a)) || e2e_fail "1000 ',' then '.': the farmer went from column $a to $b, not right"

# An arrow key whose sequence arrives in two parts, in both cursor key modes, does nothing.
e2e_curses_start
before=$(farmer_column)
for tail in "[D" "OD" "[1;2C"; do
  # The pause comes from tmux itself, so the test's own slowness cannot stretch it.
  e2e_curses_keys Escape \; run-shell -d 0.1 \; send-keys -t game -l "$tail"
  sleep 0.5
  e2e_curses_running || e2e_fail "Esc, a pause, then '$tail' quit the game"
done
[[ $(farmer_column) == "$before" ]] || e2e_fail "a split arrow key moved the farmer"

# m is taken and does nothing: the farmer keeps walking and the game goes on.
e2e_curses_keys .
sleep 0.2
e2e_curses_keys m
sleep 0.2
a=$(farmer_column)
sleep 0.3
b=$(farmer_column)
e2e_curses_running || e2e_fail "m quit the game"
((b > a)) || e2e_fail "after m the farmer went from column $a to $b, not right"

# A lone Esc still quits promptly.
e2e_curses_keys Escape
e2e_curses_wait_exit "lone Esc" 1
e2e_expect_eq "$E2E_STATUS" 0 "lone Esc: exit status"
e2e_curses_restored || e2e_fail "terminal settings not restored"
echo "PASS"

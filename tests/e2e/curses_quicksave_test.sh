#!/usr/bin/env bash
# Quicksave and quickload in coopwell-curses (tmux sends F5 and F9 as a terminal does): paused,
# F5 saves; the farmer walks on; paused again, F9 brings the saved screen back exactly. Started
# afresh, the letter r (the settings' default for terminals without F9) loads it again. A slot with
# a byte changed is refused, the screen stays as it was, the game goes on, and the lines said at
# the end name what happened.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_quicksave_test
slot=$XDG_STATE_HOME/coopwell/quicksave.slot
CURSES_ARGS="2>$E2E_TMP/err"

paused_shown() { e2e_curses_screen | grep -q Paused; }
pause() {
  e2e_curses_keys p
  e2e_wait_until 10 paused_shown
  sleep 0.2
}
screen() { e2e_curses_screen >"$1"; }
quit() {
  e2e_curses_keys q
  e2e_curses_wait_exit "$1"
  e2e_expect_eq "$E2E_STATUS" 0 "exit status ($1)"
}

e2e_curses_start
e2e_curses_keys .
sleep 0.5
pause
screen "$E2E_TMP/saved"
grep -q Paused "$E2E_TMP/saved" || e2e_fail "not paused: $(cat "$E2E_TMP/saved")"
e2e_curses_keys F5
e2e_wait_until 10 test -s "$slot"
# Going on (a game key), walking, paused elsewhere.
e2e_curses_keys .
sleep 0.8
pause
screen "$E2E_TMP/walked"
cmp -s "$E2E_TMP/saved" "$E2E_TMP/walked" && e2e_fail "the game did not go on after the save"
e2e_curses_keys F9
sleep 0.5
screen "$E2E_TMP/loaded"
cmp -s "$E2E_TMP/saved" "$E2E_TMP/loaded" ||
  e2e_fail "F9: not the saved screen: $(diff "$E2E_TMP/saved" "$E2E_TMP/loaded")"
quit "first run"
grep -qx "quicksave: saved in $slot" "$E2E_TMP/err" || e2e_fail "said: $(cat "$E2E_TMP/err")"
grep -qx "quickload: loaded $slot" "$E2E_TMP/err" || e2e_fail "said: $(cat "$E2E_TMP/err")"

# A new run; the letter r loads the slot of the last one.
e2e_curses_start
pause
e2e_curses_keys r
sleep 0.5
screen "$E2E_TMP/next-run"
cmp -s "$E2E_TMP/saved" "$E2E_TMP/next-run" ||
  e2e_fail "r in a new run: not the saved screen: $(diff "$E2E_TMP/saved" "$E2E_TMP/next-run")"
quit "second run"

# One byte changed: refused, nothing changes, the game goes on.
printf '\x55' | dd of="$slot" bs=1 seek=100 conv=notrunc status=none
cp "$slot" "$E2E_TMP/edited.slot"
e2e_curses_start
pause
screen "$E2E_TMP/before"
e2e_curses_keys F9
sleep 0.5
screen "$E2E_TMP/after"
cmp -s "$E2E_TMP/before" "$E2E_TMP/after" || e2e_fail "a damaged slot changed the screen"
e2e_curses_keys .
sleep 0.5
pause
screen "$E2E_TMP/on"
cmp -s "$E2E_TMP/after" "$E2E_TMP/on" && e2e_fail "the game did not go on after a refused slot"
quit "damaged slot"
e2e_expect_eq "$(cat "$E2E_TMP/err")" \
  "quickload: $slot refused: damaged (checksum mismatch); the game goes on" "what was said"
cmp -s "$slot" "$E2E_TMP/edited.slot" || e2e_fail "the damaged slot was written over"
echo PASS

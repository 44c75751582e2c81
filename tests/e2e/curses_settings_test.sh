#!/usr/bin/env bash
# coopwell-curses with a settings file: [curses] right = d and left = j walk the farmer, and "."
# and "," no longer do; a bad line is one warning and the game starts; --config names each
# setting's source.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_settings_test

farmer_column() { e2e_curses_line 21 | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
ini=$XDG_CONFIG_HOME/coopwell/coopwell.ini
mkdir -p "${ini%/*}"
printf '# the keys under my right hand\n[curses]\nright = d\nleft = j\n' >"$ini"

e2e_curses_start
e2e_curses_keys d
sleep 0.5
a=$(farmer_column)
sleep 0.4
b=$(farmer_column)
((b > a)) || e2e_fail "d: the farmer went from column $a to $b, not right"
e2e_curses_keys j
sleep 0.4
a=$(farmer_column)
e2e_curses_keys .
sleep 0.4
b=$(farmer_column)
((b < a)) || e2e_fail "j then '.': the farmer went from column $a to $b, not on left"
e2e_curses_keys q
e2e_curses_wait_exit q 2
e2e_expect_eq "$E2E_STATUS" 0 "exit status"

out=$("$(e2e_program curses)" --config 2>&1)
grep -qE "^\[curses\] right = d +\($ini:3\)$" <<<"$out" || e2e_fail "--config: $out"
grep -qE "^\[curses\] jump = space +\(default\)$" <<<"$out" || e2e_fail "--config: $out"

# A key no terminal sends: one warning, before the game.
printf '[curses]\nright = F11\n' >"$ini"
out=$("$(e2e_program curses)" --config 2>&1 >/dev/null)
e2e_expect_eq "$out" "coopwell-curses: $ini:2: unknown key \"F11\" for right (expected keys a terminal can send (d, period, space, Esc...))" \
  "warning of a bad line"
echo "PASS"

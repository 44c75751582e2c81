#!/usr/bin/env bash
# coopwell-curses as a player meets it: the first screen, "l" through the eight layouts to the
# ninth level, and quitting with the terminal restored.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_screen_test

e2e_curses_start
first=$(e2e_curses_screen)

# Layout 1 with nothing moved yet: map, farmer, caged big duck. The duck lines (1, 2, 6, 7) are
# checked separately, since the ducks may already have taken a step.
expected=$(cat <<'SCREEN'
 _/===>
 |---|        II/>
 \---/      {}IIDD..      {}..        {}
          ====II====  ============  ====
              II
              II
          />  II    {}..
        {}DD  II  ======
      ========II                ..
              II              ====
              II          ====
      II      II    {}====
    {}II  ..  II  ====        ..  {}
    ==II======II==          ==========
      II      II
      II      II
      II      II      II        II
  {}  II  ..  II      II  {}..  II  {}
  ============II======II========II====
              II      II        II
              II      II        II
              IAA     II        II
    ..  {}    I##     II  ..    II
========================================
SCREEN
)
for n in 0 3 4 5 $(seq 8 23); do
  want=$(sed -n "$((n + 1))p" <<<"$expected")
  got=$(sed -n "$((n + 1))p" <<<"$first" | sed 's/ *$//')
  [[ "$got" == "$want" ]] || e2e_fail "line $n: got '$got', want '$want'"
done
# The big duck flaps in its cage.
[[ $(sed -n 2p <<<"$first") =~ ^\ \|(---|~~~)\| ]] || e2e_fail "caged big duck"
# Both ducks of the first layout are on screen, walking right.
[[ $(sed -n '1,8p' <<<"$first" | grep -o '/>' | wc -l) -eq 2 ]] || e2e_fail "two ducks"
[[ $(sed -n '1,8p' <<<"$first" | grep -o 'DD' | wc -l) -eq 2 ]] || e2e_fail "two duck bodies"

# "l" finishes the level: the bottom rows of the eight layouts, then layout 1 again.
bottoms=(
  "========  =============================="
  "======        ======  =================="
  "==========  ==========    =============="
  "====  ==================  ======    ===="
  "======      ======    ========"
  "      ====    ===="
  "========================================"
  "========================================"
)
# Layouts 1 and 8 both have a full bottom wall; the grain row tells them apart.
for i in "${!bottoms[@]}"; do
  e2e_curses_keys l
  ok=""
  for _ in $(seq 40); do
    sleep 0.05
    [[ "$(e2e_curses_line 23 | sed 's/ *$//')" == "${bottoms[$i]}" ]] && { ok=1; break; }
  done
  [[ -n $ok ]] || e2e_fail "layout $((i + 2)): bottom row '$(e2e_curses_line 23)'"
  if ((i == 6)); then e2e_curses_line 22 | grep -q '\.\.\.\.\.\.\.\.' || e2e_fail "layout 8 grain row"; fi
done
# The ninth level: layout 1 again, without small ducks, and the big duck free.
sleep 0.3
e2e_curses_line 22 | grep -q '{}' || e2e_fail "ninth level shows layout 1"
e2e_curses_screen | grep -q 'DD' && e2e_fail "no small duck on the ninth level"
sleep 1.5
[[ "$(e2e_curses_line 0)" == " _/===>"* ]] && e2e_fail "the free big duck has left its corner"

e2e_curses_keys q
e2e_curses_wait_exit q
e2e_expect_eq "$E2E_STATUS" 0 "q: exit status"
e2e_curses_restored || e2e_fail "q: terminal settings not restored"
echo "PASS"

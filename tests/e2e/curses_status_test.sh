#!/usr/bin/env bash
# coopwell-curses' status line: below the map in a terminal of 26 lines or more, right of it in
# one of 60 columns or more, none at 40 x 25; the map in the first 40 columns and 25 lines exactly
# as without it; the score changes there when the farmer takes an egg and grain; with two players
# the other player's score and lives too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_status_test

# Layout 1's lines that nothing moving crosses at the start (as curses_screen_test checks them).
map_lines() { e2e_curses_screen | sed -n '4,6p;9,24p' | cut -c1-40 | sed 's/ *$//'; }
CURSES_COLS=40 CURSES_LINES=25 e2e_curses_start
plain=$(map_lines)
e2e_curses_screen | grep -q 'SCORE\|BONUS\|TIME' && e2e_fail "40 x 25: a status line where there is no room"
[[ $(e2e_curses_screen | wc -l) -eq 25 ]] || e2e_fail "40 x 25: not 25 lines"
e2e_curses_keys q
e2e_curses_wait_exit "q at 40 x 25"

# waits_for LINE PATTERN WHAT: until pane line LINE (from 0) matches PATTERN (within 10 s).
waits_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    [[ $(e2e_curses_line "$1") =~ $2 ]] && return 0
    sleep 0.05
  done
  e2e_fail "$3: line $1 is '$(e2e_curses_line "$1")'"
}

# ---- Below the map ---------------------------------------------------------------------------
CURSES_COLS=40 CURSES_LINES=26 e2e_curses_start
e2e_expect_eq "$(map_lines)" "$plain" "40 x 26: the map"
waits_for 25 '^P1 000000 x5 LV01 BONUS [0-9]{4} TIME [0-9]{3} *$' "40 x 26: the status line"
e2e_note "40 x 26: $(e2e_curses_line 25)"
# Left along the bottom: the egg, then the grain (the key latches).
e2e_curses_keys ,
waits_for 25 '^P1 000(1[1-9]|[2-9][0-9])0 x5 ' "40 x 26: the score after an egg and grain"
e2e_note "40 x 26, egg and grain taken: $(e2e_curses_line 25)"
e2e_curses_keys q
e2e_curses_wait_exit "q at 40 x 26"

# ---- Right of the map ------------------------------------------------------------------------
CURSES_COLS=60 CURSES_LINES=25 e2e_curses_start
e2e_expect_eq "$(map_lines)" "$plain" "60 x 25: the map"
waits_for 0 '^.{41}PLAYER 1 *$' "60 x 25: the player"
waits_for 1 '^.{41}SCORE 000000 *$' "60 x 25: the score"
waits_for 2 '^.{41}LIVES 5 *$' "60 x 25: the lives"
waits_for 3 '^.{41}LEVEL 01 *$' "60 x 25: the level"
waits_for 4 '^.{41}BONUS [0-9]{3}0 *$' "60 x 25: the bonus"
waits_for 5 '^.{41}TIME  [0-9]{3} *$' "60 x 25: the time"
waits_for 7 '^.{41}>1 000000 x5 *$' "60 x 25: the players"
e2e_curses_keys ,
waits_for 1 '^.{41}SCORE 000(1[1-9]|[2-9][0-9])0 *$' "60 x 25: the score after an egg and grain"
waits_for 7 '^.{41}>1 000(1[1-9]|[2-9][0-9])0 x5 *$' "60 x 25: the players after an egg and grain"
e2e_note "60 x 25, egg and grain taken: $(e2e_curses_line 1 | cut -c42-)"
# Narrower again: the status goes, the map stays.
e2e_curses_resize 40 25
sleep 0.3
e2e_curses_screen | grep -q 'SCORE' && e2e_fail "back to 40 x 25: the status line is left over"
e2e_curses_keys q
e2e_curses_wait_exit "q at 60 x 25"

# ---- Two players -----------------------------------------------------------------------------
CURSES_COLS=60 CURSES_LINES=27 CURSES_ARGS="--players 2" e2e_curses_start
waits_for 7 '^.{41}>1 000000 x5 *$' "two players: player 1 in play"
waits_for 8 '^.{41} 2 000000 x5 *$' "two players: player 2 waiting"
e2e_curses_keys q
e2e_curses_wait_exit "q with two players"
CURSES_COLS=40 CURSES_LINES=27 CURSES_ARGS="--players 2" e2e_curses_start
waits_for 25 '^P1 000000 x5 ' "two players below: player 1"
waits_for 26 '^P2 000000 x5 *$' "two players below: player 2"
e2e_curses_keys q
e2e_curses_wait_exit "q with two players below"
echo "PASS"

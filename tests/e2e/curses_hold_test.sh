#!/usr/bin/env bash
# coopwell-curses holds the game, running no frame at all, while it is paused ("p") and while the
# terminal is too small for it, and shows why; a stopped process goes on from where it was
# without playing the missed time fast.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_hold_test

farmer_column() { e2e_curses_line 21 | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
# The farmer walks right (latched) and has left his start; he needs 3 s to reach the right edge.
walking() {
  e2e_curses_keys .
  sleep 0.3
  [[ $(farmer_column) -gt 15 ]] || e2e_fail "the farmer does not walk"
}
# Waits (on a busy machine the program may take a moment to redraw) for the size message, the
# game's bottom wall, or the pause line.
has_message() { e2e_curses_screen | grep -q "needs a terminal"; }
has_game() { e2e_curses_line 23 | grep -q '=='; }
has_pause() { e2e_curses_screen | grep -q "Paused"; }
now_ms() { date +%s%3N; }
# aim: latches a walk towards the side with room (he may be anywhere after a slow run of tmux
# calls); DIR is 1 for right, -1 for left.
aim() {
  if (($(farmer_column) > 20)); then
    e2e_curses_keys ,
    DIR=-1
  else
    e2e_curses_keys .
    DIR=1
  fi
}
# goes_on WHAT: the farmer walks on in DIR.
goes_on() {
  local a b
  a=$(farmer_column)
  sleep 0.3
  b=$(farmer_column)
  ((DIR * (b - a) > 0)) || e2e_fail "$1 (column $a, then $b)"
}
# The columns a walking farmer may cover in MILLISECONDS of play: one every four 30 ms frames,
# plus the one he is part-way across and the six frames a late game catches up.
columns_in() { echo $(($1 / 120 + 3)); }
# Too small for a second, then large enough again. The game is surely held from the moment
# the message is seen (HOLD_FROM) until the terminal is made large again (HOLD_TO).
held_at() {
  e2e_curses_resize "$1" "$2"
  e2e_wait_until 3 has_message
  HOLD_FROM=$(now_ms)
  sleep 1
  HOLD_TO=$(now_ms)
  e2e_curses_resize 40 25
  e2e_wait_until 3 has_game
}
# The command given holds the game from HOLD_FROM to HOLD_TO (it sets them), 1 s or more in
# which a walking farmer would cross eight columns or more if the game went on. Before and
# after that he may walk as far as the time it took to see his column allows, however slow
# tmux is on a busy machine.
still_while() {
  local a b t0 t1
  t0=$(now_ms)
  a=$(farmer_column)
  "$@"
  b=$(farmer_column)
  t1=$(now_ms)
  local may=$(($(columns_in $((HOLD_FROM - t0))) + $(columns_in $((t1 - HOLD_TO)))))
  ((b - a <= may && a - b <= may)) ||
    e2e_fail "the game went on: the farmer moved from column $a to $b (at most $may in the $((HOLD_FROM - t0 + t1 - HOLD_TO)) ms of play around the hold)"
}
# Paused already: held for 1.5 s.
paused_for() {
  HOLD_FROM=$(now_ms)
  sleep 1.5
  HOLD_TO=$(now_ms)
}
# The process stopped for 1.5 s.
stopped_for() {
  kill -STOP "$1"
  HOLD_FROM=$(now_ms)
  sleep 1.5
  HOLD_TO=$(now_ms)
  kill -CONT "$1"
}

# Too small from the start: the message, in the terminal's width, and no game.
CURSES_COLS=39 CURSES_LINES=24 CURSES_ENV="LANG=C.UTF-8 LC_ALL=" e2e_curses_launch
sleep 0.5
message=$(e2e_curses_screen | tr '\n' ' ' | tr -s ' ' | sed 's/ $//')
want="coopwell needs a terminal of at least 40×25 (this one is 39×24)"
[[ $message == "$want" ]] || e2e_fail "message: '$message'"
# Large enough: the game starts.
e2e_curses_resize 40 25
e2e_wait_until 3 has_game

# Too small (one column or one line short) during play: the game is held, and goes on when the
# terminal is large enough again.
walking
for size in "39 25" "40 24"; do
  # shellcheck disable=SC2086
  still_while held_at $size
done
aim
goes_on "the game did not go on once large enough"

# Paused: a line says so, and nothing on the screen moves.
aim
e2e_curses_keys p
e2e_wait_until 3 has_pause
first=$(e2e_curses_screen)
still_while paused_for
[[ $(e2e_curses_screen) == "$first" ]] || e2e_fail "the screen changed while paused"
# p goes on, and the farmer still walks the same way; a game key also goes on, and acts.
e2e_curses_keys p
e2e_wait_until 3 eval '! has_pause'
goes_on "not walking after p"
e2e_curses_keys p
e2e_wait_until 3 has_pause
e2e_curses_keys ,
DIR=-1
e2e_wait_until 3 eval '! has_pause'
goes_on "',' did not go on to the left"

# Stopped for 2 s: the game goes on from where it was, without a burst of missed frames.
pid=$(e2e_curses_pid)
still_while stopped_for "$pid"
e2e_curses_keys q
e2e_curses_wait_exit q
e2e_expect_eq "$E2E_STATUS" 0 "q: exit status"
e2e_curses_restored || e2e_fail "terminal settings not restored"

# Ctrl-Z from an interactive shell: the shell gets its screen and its terminal settings back
# while the game is stopped; "fg" brings the game back, drawn again, going on from where it was.
e2e_tmux kill-session -t game
e2e_tmux new-session -d -x 40 -y 25 -s game "env PS1='$ ' bash --norc --noprofile -i"
sleep 0.3
tty=$(e2e_tmux display -p -t game '#{pane_tty}')
shell_modes=$(stty -g -F "$tty")
e2e_curses_keys "$(e2e_program curses)" Enter
sleep 1
e2e_curses_line 23 | grep -q '==' || e2e_fail "no game started from the shell"
walking
aim
t0=$(now_ms)
before=$(farmer_column)
e2e_curses_keys C-z
e2e_wait_until 3 eval 'e2e_curses_screen | grep -q Stopped'
HOLD_FROM=$(now_ms)
[[ $(e2e_curses_modes) == "0 1" ]] || e2e_fail "Ctrl-Z: alternate screen and cursor visibility: $(e2e_curses_modes)"
e2e_curses_screen | grep -q Stopped || e2e_fail "Ctrl-Z: the shell does not show the stopped game"
[[ $(stty -g -F "$tty") == "$shell_modes" ]] || e2e_fail "Ctrl-Z: terminal settings not restored"
sleep 1
HOLD_TO=$(now_ms)
e2e_curses_keys fg Enter
e2e_wait_until 3 eval "[[ \$(e2e_curses_modes) == '1 0' ]]"
e2e_wait_until 3 has_game
a=$(farmer_column)
t1=$(now_ms)
# Not the missed time played fast: no further than the play before and after the stop allows.
may=$(($(columns_in $((HOLD_FROM - t0))) + $(columns_in $((t1 - HOLD_TO)))))
((DIR * (a - before) <= may)) || e2e_fail "fg: the farmer jumped from column $before to $a (at most $may)"
goes_on "fg: the game does not go on"
e2e_curses_keys q
sleep 0.3
[[ $(e2e_curses_modes) == "0 1" ]] || e2e_fail "q after fg: $(e2e_curses_modes)"
echo "PASS"

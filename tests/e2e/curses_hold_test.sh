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
# Too small for a second, then large enough again.
held_at() {
  e2e_curses_resize "$1" "$2"
  e2e_wait_until 3 has_message
  sleep 1
  e2e_curses_resize 40 25
  e2e_wait_until 3 has_game
}
# The command given takes 1.5 s or more, in which a walking farmer would cross twenty columns
# if the game went on; allow for the moment around it, in which a busy machine (each tmux call
# taking a tenth of a second or more) lets him walk a few.
still_while() {
  local a b
  a=$(farmer_column)
  "$@"
  b=$(farmer_column)
  ((b - a <= 6 && a - b <= 6)) || e2e_fail "the game went on: the farmer moved from column $a to $b"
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
a=$(farmer_column)
sleep 0.3
(($(farmer_column) > a)) || e2e_fail "the game did not go on once large enough"

# Paused: a line says so, and nothing on the screen moves.
e2e_curses_keys p
e2e_wait_until 3 has_pause
first=$(e2e_curses_screen)
still_while sleep 1.5
[[ $(e2e_curses_screen) == "$first" ]] || e2e_fail "the screen changed while paused"
# p goes on, and the farmer still walks right; a game key also goes on, and acts.
e2e_curses_keys p
sleep 0.3
e2e_curses_screen | grep -q "Paused" && e2e_fail "the pause line stays after p"
a=$(farmer_column)
sleep 0.3
(($(farmer_column) > a)) || e2e_fail "not walking after p"
e2e_curses_keys p
sleep 0.2
e2e_curses_keys ,
sleep 0.3
a=$(farmer_column)
sleep 0.3
(($(farmer_column) < a)) || e2e_fail "',' did not go on to the left"

# Stopped for 2 s: the game goes on from where it was, without a burst of missed frames.
pid=$(e2e_curses_pid)
still_while eval 'kill -STOP '"$pid"'; sleep 1.5; kill -CONT '"$pid"'; sleep 0.1'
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
before=$(farmer_column)
e2e_curses_keys C-z
sleep 0.3
[[ $(e2e_curses_modes) == "0 1" ]] || e2e_fail "Ctrl-Z: alternate screen and cursor visibility: $(e2e_curses_modes)"
e2e_curses_screen | grep -q Stopped || e2e_fail "Ctrl-Z: the shell does not show the stopped game"
[[ $(stty -g -F "$tty") == "$shell_modes" ]] || e2e_fail "Ctrl-Z: terminal settings not restored"
sleep 1
e2e_curses_keys fg Enter
sleep 0.15
[[ $(e2e_curses_modes) == "1 0" ]] || e2e_fail "fg: alternate screen and cursor visibility: $(e2e_curses_modes)"
e2e_curses_line 23 | grep -q '==' || e2e_fail "fg: the game is not drawn again"
a=$(farmer_column)
((a - before <= 3)) || e2e_fail "fg: the farmer jumped from column $before to $a"
sleep 0.3
(($(farmer_column) > a)) || e2e_fail "fg: the game does not go on"
e2e_curses_keys q
sleep 0.3
[[ $(e2e_curses_modes) == "0 1" ]] || e2e_fail "q after fg: $(e2e_curses_modes)"
echo "PASS"

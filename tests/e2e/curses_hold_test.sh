#!/usr/bin/env bash
# coopwell-curses holds the game, running no frame at all, while it is paused ("p") and while the
# terminal is too small for it, and shows why; a stopped process goes on from where it was
# without playing the missed time fast.
set -euo pipefail
source "$(dirname "$0")/curses_lib.sh"

farmer_column() { line 21 | awk '{ i = index($0, "AA"); print i ? i - 1 : -1 }'; }
resize() { "${TM[@]}" resize-window -t game -x "$1" -y "$2"; sleep 0.1; }
# The farmer walks right (latched) and has left his start; he needs 3 s to reach the right edge.
walking() {
  keys .
  sleep 0.3
  [[ $(farmer_column) -gt 15 ]] || fail "the farmer does not walk"
}
# The command given takes 1.5 s or more, in which a walking farmer would cross a dozen columns
# if the game went on; allow for the moment around it.
still_while() {
  local a b
  a=$(farmer_column)
  "$@"
  b=$(farmer_column)
  ((b - a <= 2 && a - b <= 2)) || fail "the game went on: the farmer moved from column $a to $b"
}

# Too small from the start: the message, in the terminal's width, and no game.
GAME_COLS=39 GAME_LINES=24 GAME_ENV="LANG=C.UTF-8 LC_ALL=" launch_game
sleep 0.5
message=$(screen | tr '\n' ' ' | tr -s ' ' | sed 's/ $//')
want="coopwell needs a terminal of at least 40×25 (this one is 39×24)"
[[ $message == "$want" ]] || fail "message: '$message'"
# Large enough: the game starts.
resize 40 25
line 23 | grep -q '==' || fail "no game once the terminal is 40 x 25"

# Too small (one column or one line short) during play: the game is held, and goes on when the
# terminal is large enough again.
walking
for size in "39 25" "40 24"; do
  # shellcheck disable=SC2086
  still_while eval 'resize '"$size"'; screen | grep -q "needs a terminal" || fail "no message at '"$size"'"; sleep 1; resize 40 25'
done
a=$(farmer_column)
sleep 0.3
(($(farmer_column) > a)) || fail "the game did not go on once large enough"

# Paused: a line says so, and nothing on the screen moves.
keys p
sleep 0.2
screen | grep -q "Paused" || fail "no pause line"
first=$(screen)
still_while sleep 1.5
[[ $(screen) == "$first" ]] || fail "the screen changed while paused"
# p goes on, and the farmer still walks right; a game key also goes on, and acts.
keys p
sleep 0.3
screen | grep -q "Paused" && fail "the pause line stays after p"
a=$(farmer_column)
sleep 0.3
(($(farmer_column) > a)) || fail "not walking after p"
keys p
sleep 0.2
keys ,
sleep 0.3
a=$(farmer_column)
sleep 0.3
(($(farmer_column) < a)) || fail "',' did not go on to the left"

# Stopped for 2 s: the game goes on from where it was, without a burst of missed frames.
pid=$(game_pid)
still_while eval 'kill -STOP '"$pid"'; sleep 1.5; kill -CONT '"$pid"'; sleep 0.1'
keys q
[[ $(wait_exit q) == 0 ]] || fail "q: exit status"
terminal_restored || fail "terminal settings not restored"

# Ctrl-Z from an interactive shell: the shell gets its screen and its terminal settings back
# while the game is stopped; "fg" brings the game back, drawn again, going on from where it was.
"${TM[@]}" kill-session -t game
"${TM[@]}" new-session -d -x 40 -y 25 -s game "env PS1='$ ' bash --norc --noprofile -i"
sleep 0.3
tty=$("${TM[@]}" display -p -t game '#{pane_tty}')
shell_modes=$(stty -g -F "$tty")
keys "$CURSES" Enter
sleep 1
line 23 | grep -q '==' || fail "no game started from the shell"
walking
before=$(farmer_column)
keys C-z
sleep 0.3
[[ $(pane_modes) == "0 1" ]] || fail "Ctrl-Z: alternate screen and cursor visibility: $(pane_modes)"
screen | grep -q Stopped || fail "Ctrl-Z: the shell does not show the stopped game"
[[ $(stty -g -F "$tty") == "$shell_modes" ]] || fail "Ctrl-Z: terminal settings not restored"
sleep 1
keys fg Enter
sleep 0.15
[[ $(pane_modes) == "1 0" ]] || fail "fg: alternate screen and cursor visibility: $(pane_modes)"
line 23 | grep -q '==' || fail "fg: the game is not drawn again"
a=$(farmer_column)
((a - before <= 3)) || fail "fg: the farmer jumped from column $before to $a"
sleep 0.3
(($(farmer_column) > a)) || fail "fg: the game does not go on"
keys q
sleep 0.3
[[ $(pane_modes) == "0 1" ]] || fail "q after fg: $(pane_modes)"
echo "PASS"

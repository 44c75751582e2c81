# Helpers for driving coopwell-curses in a private tmux server at 40 x 25.
# Source it; it sets CURSES (the program) and TM (the tmux command for this test's server).
# shellcheck shell=bash

CURSES="$COOPWELL_BIN_DIR/frontends/curses/coopwell-curses"
TM=(tmux -L "coopwell-e2e-$$-$RANDOM" -f /dev/null)
WORK=$(mktemp -d)
trap '"${TM[@]}" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen >&2 || true
  exit 1
}

# Starts the program in a shell inside a pane of GAME_COLS x GAME_LINES (40 x 25 unless set),
# with GAME_ENV (assignments) in its environment and GAME_ARGS (arguments, redirections) after it. When it ends, the shell
# records its exit status and whether the terminal settings came back as they were.
launch_game() {
  # The shell keeps a handler (not an ignore) for Ctrl-C and Ctrl-\, so it outlives the program
  # and the program starts with the default dispositions, as from an interactive shell. Signals
  # that dump core leave no core file behind.
  "${TM[@]}" new-session -d -x "${GAME_COLS:-40}" -y "${GAME_LINES:-25}" -s game \
    "trap : INT QUIT; ulimit -c 0; stty -g > $WORK/stty.before; ${GAME_ENV:-} sh -c 'echo \$\$ > $WORK/pid; exec \"\$0\" \"\$@\"' $CURSES ${GAME_ARGS:-}; s=\$?; stty -g > $WORK/stty.after; echo \$s > $WORK/status; sleep 30"
  # The server stays when a test ends its session to start another (it would be on its way out
  # as the next one tried to reach it).
  "${TM[@]}" set-option -t game -g status off \; set-option -g exit-empty off >/dev/null
}

start_game() {
  launch_game
  # Wait for the first frame: the bottom wall of every layout is drawn on line 23.
  for _ in $(seq 100); do
    screen | sed -n 24p | grep -q '==' && return 0
    sleep 0.05
  done
  fail "no first frame"
}

# The program's process id.
game_pid() { cat "$WORK/pid"; }

# "alternate-screen cursor-visible" of the pane, e.g. "0 1" once the program has left cleanly.
pane_modes() { "${TM[@]}" display -p -t game '#{alternate_on} #{cursor_flag}'; }

screen() { "${TM[@]}" capture-pane -p -t game; }
line() { screen | sed -n "$(($1 + 1))p"; }
keys() { "${TM[@]}" send-keys -t game "$@"; }

# Waits up to $2 seconds for the program to end; prints its exit status.
wait_exit() {
  for _ in $(seq $((${2:-5} * 20))); do
    [[ -s $WORK/status ]] && { cat "$WORK/status"; return 0; }
    sleep 0.05
  done
  fail "$1: the program did not end"
}

terminal_restored() { cmp -s "$WORK/stty.before" "$WORK/stty.after"; }

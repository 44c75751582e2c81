#!/usr/bin/env bash
# Every way out of coopwell-curses leaves the terminal as it found it (settings, the normal
# screen, a visible cursor): the quit keys, Ctrl-C and Ctrl-\, and every fatal signal, after which
# the program dies of that same signal.
set -euo pipefail
source "$(dirname "$0")/curses_lib.sh"

# how: a key for tmux, or a signal name for kill; then the exit status the shell must see.
cases=(
  "Q 0" "Escape 0" "C-c 130" "C-\\ 131"
  "TERM 143" "HUP 129" "QUIT 131" "PIPE 141" "USR1 138" "ALRM 142"
  "SEGV 139" "BUS 135" "FPE 136" "ILL 132" "ABRT 134"
)
for case in "${cases[@]}"; do
  read -r how want <<<"$case"
  rm -f "$WORK/status" "$WORK/stty.before" "$WORK/stty.after" "$WORK/pid"
  "${TM[@]}" kill-session -t game 2>/dev/null || true
  start_game
  if [[ $how =~ ^[A-Z][A-Z0-9]+$ ]]; then
    kill -s "$how" "$(game_pid)"
  else
    keys "$how"
  fi
  status=$(wait_exit "$how" 3)
  [[ $status == "$want" ]] || fail "$how: exit status $status, want $want"
  terminal_restored || fail "$how: terminal settings not restored: $(cat "$WORK/stty.before") -> $(cat "$WORK/stty.after")"
  [[ $(pane_modes) == "0 1" ]] || fail "$how: alternate screen and cursor visibility: $(pane_modes)"
done
echo "PASS"

#!/usr/bin/env bash
# Every way out of coopwell-curses leaves the terminal as it found it (settings, the normal
# screen, a visible cursor): the quit keys, Ctrl-C and Ctrl-\, and every fatal signal, after which
# the program dies of that same signal.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_quit_test

# how: a key for tmux, or a signal name for kill; then the exit status the shell must see.
cases=(
  "Q 0" "Escape 0" "C-c 130" "C-\\ 131"
  "TERM 143" "HUP 129" "QUIT 131" "PIPE 141" "USR1 138" "ALRM 142"
  "SEGV 139" "BUS 135" "FPE 136" "ILL 132" "ABRT 134"
)
for case in "${cases[@]}"; do
  read -r how want <<<"$case"
  e2e_curses_start
  if [[ $how =~ ^[A-Z][A-Z0-9]+$ ]]; then
    kill -s "$how" "$(e2e_curses_pid)"
  else
    e2e_curses_keys "$how"
  fi
  e2e_curses_wait_exit "$how" 3
  e2e_expect_eq "$E2E_STATUS" "$want" "$how: exit status"
  e2e_curses_restored || e2e_fail "$how: terminal settings not restored: $(cat "$E2E_TMP/stty.before") -> $(cat "$E2E_TMP/stty.after")"
  [[ $(e2e_curses_modes) == "0 1" ]] || e2e_fail "$how: alternate screen and cursor visibility: $(e2e_curses_modes)"
done
echo "PASS"

#!/usr/bin/env bash
# Every way out of coopwell-curses leaves the terminal as it found it: "Q", Esc and Ctrl-C.
set -euo pipefail
source "$(dirname "$0")/curses_lib.sh"

for how in Q Escape C-c; do
  rm -f "$WORK/status" "$WORK/stty.before" "$WORK/stty.after"
  "${TM[@]}" kill-session -t game 2>/dev/null || true
  start_game
  keys "$how"
  status=$(wait_exit "$how" 3)
  case $how in
    C-c) [[ $status == 130 ]] || fail "C-c: exit status $status" ;;
    *) [[ $status == 0 ]] || fail "$how: exit status $status" ;;
  esac
  terminal_restored || fail "$how: terminal settings not restored"
done
echo "PASS"

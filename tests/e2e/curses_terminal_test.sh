#!/usr/bin/env bash
# coopwell-curses where it cannot play: no terminal, a terminal that cannot place the cursor or
# is unknown, a bad option; and the usage line. Each ends at once with a clear message.
set -euo pipefail
source "$(dirname "$0")/curses_lib.sh"

# Runs the program with a time limit; sets out, err and status.
run() {
  status=0
  timeout 5 "$@" >"$WORK/out" 2>"$WORK/err" || status=$?
  out=$(cat "$WORK/out")
  err=$(cat "$WORK/err")
}

for how in "-h" "--help"; do
  run "$CURSES" "$how" </dev/null
  [[ $status == 0 ]] || fail "$how: exit status $status"
  [[ $out == "Usage: coopwell-curses [-h]"* ]] || fail "$how: usage line: $out"
  for key in "p pauses" "m (mute)" "q, Q or Esc quits"; do
    [[ $out == *"$key"* ]] || fail "$how: the keys list lacks '$key': $out"
  done
done

run "$CURSES" -x </dev/null
[[ $status == 1 && $err == "coopwell-curses: unknown option '-x'"* ]] ||
  fail "unknown option: status $status, '$err'"

# Not a terminal: input from /dev/null, output to a file, and neither with no controlling
# terminal at all.
need="coopwell-curses must run in a terminal"
run "$CURSES" </dev/null
[[ $status == 1 && $err == "$need" ]] || fail "stdin /dev/null: status $status, '$err'"
run setsid "$CURSES" </dev/null
[[ $status == 1 && $err == "$need" ]] || fail "no controlling terminal: status $status, '$err'"
# Output to a file with the keyboard still a terminal: the tmux pane's.
rm -f "$WORK/status"
GAME_ARGS="> $WORK/picture 2> $WORK/err" launch_game
[[ $(wait_exit "output to a file" 3) == 1 ]] || fail "output to a file: exit status"
[[ $(cat "$WORK/err") == "$need" ]] || fail "output to a file: '$(cat "$WORK/err")'"
[[ ! -s $WORK/picture ]] || fail "output to a file: something was drawn"

# Terminals the game cannot draw on.
for term in dumb no-such-terminal; do
  rm -f "$WORK/status" "$WORK/err"
  "${TM[@]}" kill-session -t game 2>/dev/null || true
  GAME_ENV="TERM=$term" GAME_ARGS="2> $WORK/err" launch_game
  [[ $(wait_exit "TERM=$term" 3) == 1 ]] || fail "TERM=$term: exit status"
  case $term in
    dumb) want="coopwell-curses: the terminal cannot position the cursor, which the game needs: TERM=dumb" ;;
    *) want="coopwell-curses: unknown terminal type $term" ;;
  esac
  [[ $(cat "$WORK/err") == "$want" ]] || fail "TERM=$term: '$(cat "$WORK/err")'"
  terminal_restored || fail "TERM=$term: terminal settings not restored"
done
echo "PASS"

#!/usr/bin/env bash
# coopwell-curses where it cannot play: no terminal, a terminal that cannot place the cursor or
# is unknown, a bad option; and the usage line. Each ends at once with a clear message.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init curses_terminal_test

curses=$(e2e_program curses)

# Runs the program with a time limit; sets out, err and status.
run() {
  status=0
  timeout 5 "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  out=$(cat "$E2E_TMP/out")
  err=$(cat "$E2E_TMP/err")
}

for how in "-h" "--help"; do
  run "$curses" "$how" </dev/null
  [[ $status == 0 ]] || e2e_fail "$how: exit status $status"
  [[ $out == "Usage: coopwell-curses [-h]"* ]] || e2e_fail "$how: usage line: $out"
  for key in "p pauses" "m (mute)" "q, Q or Esc quits"; do
    [[ $out == *"$key"* ]] || e2e_fail "$how: the e2e_curses_keys list lacks '$key': $out"
  done
done

run "$curses" -x </dev/null
[[ $status == 1 && $err == "coopwell-curses: unknown option '-x'"* ]] ||
  e2e_fail "unknown option: status $status, '$err'"

# Not a terminal: input from /dev/null, output to a file, and neither with no controlling
# terminal at all.
need="coopwell-curses must run in a terminal"
run "$curses" </dev/null
[[ $status == 1 && $err == "$need" ]] || e2e_fail "stdin /dev/null: status $status, '$err'"
run setsid "$curses" </dev/null
[[ $status == 1 && $err == "$need" ]] || e2e_fail "no controlling terminal: status $status, '$err'"
# Output to a file with the keyboard still a terminal: the tmux pane's.
CURSES_ARGS="> $E2E_TMP/picture 2> $E2E_TMP/err" e2e_curses_launch
e2e_curses_wait_exit "output to a file" 3
e2e_expect_eq "$E2E_STATUS" 1 "output to a file: exit status"
[[ $(cat "$E2E_TMP/err") == "$need" ]] || e2e_fail "output to a file: '$(cat "$E2E_TMP/err")'"
[[ ! -s $E2E_TMP/picture ]] || e2e_fail "output to a file: something was drawn"

# Terminals the game cannot draw on.
for term in dumb no-such-terminal; do
  rm -f "$E2E_TMP/err"
  CURSES_ENV="TERM=$term" CURSES_ARGS="2> $E2E_TMP/err" e2e_curses_launch
  e2e_curses_wait_exit "TERM=$term" 3
  e2e_expect_eq "$E2E_STATUS" 1 "TERM=$term: exit status"
  case $term in
    dumb) want="coopwell-curses: the terminal cannot position the cursor, which the game needs: TERM=dumb" ;;
    *) want="coopwell-curses: unknown terminal type $term" ;;
  esac
  [[ $(cat "$E2E_TMP/err") == "$want" ]] || e2e_fail "TERM=$term: '$(cat "$E2E_TMP/err")'"
  e2e_curses_restored || e2e_fail "TERM=$term: terminal settings not restored"
done
echo "PASS"

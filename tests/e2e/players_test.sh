#!/usr/bin/env bash
# --players through the real programs: bad values end every program at once with one line and
# its option-error status; a recording made with --players 3 keeps its three players in the
# file and plays back as verified in other programs whatever their --players says; a version 1
# recording still verifies as a one-player game; a playback of several players runs through
# its hand-overs without waiting for a key. The parts below run side by side.
source "$(dirname "$0")/lib.sh"
e2e_init players
e2e_need tmux xdotool
export SDL_AUDIODRIVER=dummy

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
sdl=$(e2e_program sdl)
gl=$(e2e_program gl)
gl2=$(e2e_program gl2)
curses=$(e2e_program curses)

# ---- Bad values: one line naming the option and the range, nothing started -------------------
# (No display and no terminal: a program that went on would fail differently.)
check_bad() {
  local program=$1 status=$2 out err t=$E2E_TMP
  shift 2
  out=$(env -u DISPLAY "$program" "$@" </dev/null 2>"$t/err")
  local got=$?
  err=$(cat "$t/err")
  e2e_expect_eq "$got" "$status" "exit status of: $(basename "$program") $*"
  e2e_expect_eq "$out" "" "standard output of: $(basename "$program") $*"
  e2e_expect_eq "$(wc -l <<<"$err")" 1 "one line of error for: $(basename "$program") $* [$err]"
  [[ $err == "$(basename "$program"): --players "*"1 to 4"* ]] ||
    e2e_fail "$(basename "$program") $*: [$err] does not name --players and 1 to 4"
}
# bad_values PROGRAM: each bad value refused.
bad_values() {
  local p=$1 status=2 args
  [[ $p == "$curses" ]] && status=1  # its other option errors' status
  for args in "--players 0" "--players 5" "--players x" "--players 22" "--players=" "--players= 2" "--players"; do
    # shellcheck disable=SC2086
    check_bad "$p" "$status" $args
  done
  check_bad "$p" "$status" --players -1
  check_bad "$p" "$status" h --players ""
}
for p in sdl gl gl2 curses; do
  e2e_part "bad-$p" bad_values "${!p}"
done
e2e_note "bad --players: $(env -u DISPLAY "$sdl" --players 5 2>&1)"

# The help names it, and a good value goes by without a word.
env -u DISPLAY "$sdl" --players 4 h | grep -q -- "--players N" || e2e_fail "coopwell-sdl h: no --players"
"$curses" --players=2 --help | grep -q -- "--players N" || e2e_fail "coopwell-curses --help: no --players"

# ---- A recording of three players, made in the terminal ---------------------------------------
three_players() {
  local t=$E2E_TMP verdict p
  CURSES_ARGS="--players 3 --record $t/three.cwr" e2e_curses_start
  e2e_curses_keys .
  sleep 0.6
  e2e_curses_keys Space
  sleep 0.4
  e2e_curses_keys ,
  sleep 0.4
  e2e_curses_keys Q
  e2e_curses_wait_exit "coopwell-curses --players 3 --record" 40
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-curses --players 3 --record: exit status"
  "$replay" info "$t/three.cwr" >"$t/info" || e2e_fail "info three.cwr: $(cat "$t/info")"
  grep -qx "players 3" "$t/info" || e2e_fail "info does not say 3 players: $(cat "$t/info")"
  grep -q "format version 2" "$t/info" || e2e_fail "not version 2: $(cat "$t/info")"
  "$replay" dump "$t/three.cwr" | grep -qx "players 3" || e2e_fail "dump does not say 3 players"
  verdict=$("$replay" verify "$t/three.cwr") || e2e_fail "three.cwr does not verify: $verdict"
  e2e_note "recorded in coopwell-curses with 3 players: $verdict"

  e2e_start_xvfb
  for p in "$sdl" "$gl2"; do
    e2e_spawn "$p" --players 1 --replay "$t/three.cwr"
    e2e_wait_exit "$E2E_PID" 60
    e2e_expect_eq "$E2E_STATUS/$(grep '^replay ' "$t/out")" "0/$verdict" \
      "$(basename "$p") --players 1 --replay three.cwr"
  done
}

# ---- Hand-overs in a playback: lives lost by three players, no key pressed ----------------------
# The farmer walks into a duck, then stands still until the ducks have taken lives of all three.
turns() {
  local t=$E2E_TMP turns p
  e2e_start_xvfb
  {
    echo "version 2"
    echo "players 3"
    echo "0x02 0 24"
    echo "0x01 0 13"
    echo "0x11 0 1"
    echo "0x00 0 5"
    echo "0x08 0 44"
    echo "0x00 0 2500"
  } | "$replay" make "$t/turns.cwr" || e2e_fail "make turns.cwr"
  turns=$("$replay" verify "$t/turns.cwr") || e2e_fail "turns.cwr: $turns"
  for p in "$sdl" "$gl"; do
    e2e_spawn "$p" --timedemo "$t/turns.cwr"
    e2e_wait_exit "$E2E_PID" 60
    e2e_expect_eq "$E2E_STATUS/$(grep '^replay ' "$t/out")" "0/$turns" "$(basename "$p") --timedemo turns.cwr"
  done
}

# ---- Version 1 still reads, as one player -------------------------------------------------------
version_1() {
  local t=$E2E_TMP kept
  kept=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr
  "$replay" info "$kept" | grep -qx "players 1" || e2e_fail "the kept version 1 recording is not one player"
  "$replay" verify "$kept" | grep -q "^replay verified" || e2e_fail "the kept version 1 recording does not verify"
  "$replay" dump "$kept" | grep -v "^digest" | "$replay" make "$t/again.cwr" || e2e_fail "make from a version 1 dump"
  cmp -s "$kept" "$t/again.cwr" || e2e_fail "a version 1 dump made again differs"
  printf 'version 1\nplayers 2\n0x00 0 5\n' | "$replay" make "$t/bad.cwr" 2>"$t/err" && e2e_fail "make took 2 players in version 1"
  [[ ! -e $t/bad.cwr ]] || e2e_fail "make wrote a file it refused"
  e2e_note "make, 2 players in version 1: $(cat "$t/err")"
}

e2e_part three-players three_players
e2e_part turns turns
e2e_part version-1 version_1
e2e_wait_parts
e2e_note "PASS"

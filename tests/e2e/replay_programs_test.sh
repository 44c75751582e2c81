#!/usr/bin/env bash
# Recordings through the real programs: games recorded with real keys in coopwell-curses (tmux)
# and coopwell-sdl (Xvfb) verify headless and play back as verified in the other programs;
# --timedemo in the three SDL programs; SIGTERM, Ctrl-C, SIGHUP and a closed window leave a
# recording that verifies; an existing file survives a killed recording; an unwritable folder
# and a full disk are reported while the game goes on.
source "$(dirname "$0")/lib.sh"
e2e_init replay_programs
e2e_need tmux xdotool
export SDL_AUDIODRIVER=dummy

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
curses=$(e2e_program curses)
sdl=$(e2e_program sdl)
gl=$(e2e_program gl)
gl2=$(e2e_program gl2)
closewin=$(e2e_tool closewin)
t=$E2E_TMP
e2e_start_xvfb

# ---- coopwell-curses in a private tmux server -----------------------------------------------
TM=(tmux -L "coopwell-replay-$$" -f /dev/null)

# curses_start NAME ARGS...: the program in session NAME (40 x 25); its pid in $t/NAME.pid and,
# once it ends, its exit status in $t/NAME.status. The pane's shell outlives a Ctrl-C, as an
# interactive one does.
curses_start() {
  local s=$1
  shift
  rm -f "$t/$s.status" "$t/$s.pid"
  "${TM[@]}" new-session -d -x 40 -y 25 -s "$s" \
    "trap : INT QUIT; sh -c 'echo \$\$ > $t/$s.pid; exec \"\$0\" \"\$@\"' $curses $*; echo \$? > $t/$s.status; sleep 60"
  [[ -n ${tmux_tracked:-} ]] || { e2e_track "$("${TM[@]}" display -p '#{pid}')"; tmux_tracked=1; }
  local i
  for ((i = 0; i < 100; i++)); do
    "${TM[@]}" capture-pane -p -t "$s" | sed -n 24p | grep -q '==' && return
    sleep 0.05
  done
  e2e_fail "$s: no first frame in coopwell-curses"
}
curses_keys() {
  local s=$1
  shift
  "${TM[@]}" send-keys -t "$s" "$@"
}
# curses_wait_exit NAME: the exit status, once the program has ended (within 40 s).
curses_wait_exit() {
  local i
  for ((i = 0; i < 400; i++)); do
    [[ -s $t/$1.status ]] && { cat "$t/$1.status"; return; }
    sleep 0.1
  done
  e2e_fail "$1: coopwell-curses did not end"
}
# A game played by keys: walk, jump, walk back, climb, skip a level.
curses_play() {
  local s=$1
  curses_keys "$s" .
  sleep 0.6
  curses_keys "$s" Space
  sleep 0.4
  curses_keys "$s" ,
  sleep 0.5
  curses_keys "$s" a
  sleep 0.3
  curses_keys "$s" l
  sleep 0.4
}

# ---- the SDL programs in Xvfb ------------------------------------------------------------------
# sdl_start PROGRAM ARGS...: started with its output in $t/out, $t/err; window id in $win.
sdl_start() {
  e2e_spawn "$@"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
}
sdl_play() {
  xdotool keydown period
  sleep 0.6
  xdotool keyup period key space
  sleep 0.4
  xdotool keydown comma
  sleep 0.5
  xdotool keyup comma key a
  sleep 0.3
  xdotool key l
  sleep 0.4
}

# verified FILE: the headless verdict must be "replay verified".
verified() {
  local out
  out=$("$replay" verify "$1") || e2e_fail "$1 does not verify: $out $(cat "$t/err" 2>/dev/null)"
  [[ $out == "replay verified: "* ]] || e2e_fail "$1: $out"
  echo "$out"
}

# ---- Round trip and cross-program ---------------------------------------------------------------
curses_start rec --record "$t/curses.cwr"
curses_play rec
curses_keys rec Q
e2e_expect_eq "$(curses_wait_exit rec)" 0 "coopwell-curses --record: exit status"
from_curses=$(verified "$t/curses.cwr")
e2e_note "recorded in coopwell-curses: $from_curses"
"$replay" dump "$t/curses.cwr" | grep -q '^0x[0-9a-f]* 1 1$' || e2e_fail "the level skip is not recorded"

sdl_start "$sdl" --record "$t/sdl.cwr"
sdl_play
xdotool key q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl --record: exit status"
from_sdl=$(verified "$t/sdl.cwr")
e2e_note "recorded in coopwell-sdl: $from_sdl"

# The terminal's recording in the three SDL programs; a look at coopwell-sdl on the way.
for p in "$sdl" "$gl" "$gl2"; do
  sdl_start "$p" --replay "$t/curses.cwr"
  if [[ $p == "$sdl" ]]; then
    e2e_screenshot "$t/playing.ppm" "$win"
    e2e_save_png "$t/playing.ppm" sdl-playing-curses-recording
  fi
  e2e_wait_exit "$E2E_PID" 40
  e2e_expect_eq "$E2E_STATUS/$(grep '^replay ' "$t/out")" "0/$from_curses" "$(basename "$p") --replay curses.cwr"
done
# The window's recording in the terminal: the verdict on the terminal's normal screen.
curses_start play --replay "$t/sdl.cwr"
e2e_expect_eq "$(curses_wait_exit play)" 0 "coopwell-curses --replay sdl.cwr: exit status"
"${TM[@]}" capture-pane -p -J -t play | grep -qxF "$from_sdl" ||
  e2e_fail "coopwell-curses --replay: no verdict \"$from_sdl\" on the screen"

# Time demos: the verdict, then frames, seconds, frames per second and the slowest frame.
for p in "$sdl" "$gl" "$gl2"; do
  e2e_spawn "$p" --timedemo "$t/sdl.cwr"
  e2e_wait_exit "$E2E_PID" 40
  e2e_expect_eq "$E2E_STATUS/$(grep '^replay ' "$t/out")" "0/$from_sdl" "$(basename "$p") --timedemo"
  line=$(grep '^timedemo' "$t/out")
  [[ $line =~ ^timedemo:\ [0-9]+\ frames,\ [0-9.]+\ seconds,\ [0-9.]+\ frames\ per\ second,\ slowest\ frame\ [0-9.]+\ ms$ ]] ||
    e2e_fail "$(basename "$p") --timedemo: $line"
  e2e_note "$(basename "$p"): $line"
done

# A replay stopped by its viewer says so; q ends it as it ends a game.
sdl_start "$sdl" --replay "$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr"
sleep 0.5
xdotool key q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "replay stopped by q: exit status"
grep -qE '^replay stopped at frame [0-9]+ of 859$' "$t/out" || e2e_fail "stopped replay: $(cat "$t/out")"

# ---- Every way out leaves a recording that verifies -------------------------------------------
# SDL programs: signal, then the exit status it must end with (SDL turns SIGINT and SIGTERM
# into a quit event).
for c in "TERM" "INT" "HUP" "close"; do
  # A background job starts with SIGINT ignored; a program started from a terminal does not.
  sdl_start env --default-signal=INT "$sdl" --record "$t/out-$c.cwr"
  sdl_play
  if [[ $c == close ]]; then
    "$closewin" "$win" || e2e_fail "could not ask the window to close"
  else
    kill -s "$c" "$E2E_PID"
  fi
  e2e_wait_exit "$E2E_PID"
  e2e_note "coopwell-sdl, $c: exit status $E2E_STATUS, $(verified "$t/out-$c.cwr")"
  compgen -G "$t/out-$c.cwr.*" >/dev/null && e2e_fail "$c: a temporary file was left behind"
done
# The terminal program dies of the signal after putting the terminal back.
for c in "TERM 143" "C-c 130" "HUP 129"; do
  read -r how want <<<"$c"
  curses_start sig --record "$t/curses-$how.cwr"
  curses_play sig
  if [[ $how == C-c ]]; then
    curses_keys sig C-c
  else
    kill -s "$how" "$(cat "$t/sig.pid")"
  fi
  e2e_expect_eq "$(curses_wait_exit sig)" "$want" "coopwell-curses, $how: exit status"
  e2e_note "coopwell-curses, $how: $(verified "$t/curses-$how.cwr")"
  "${TM[@]}" kill-session -t sig
done

# A recording killed outright never replaces the file; the level skip's checkpoint is there.
echo "an older file" >"$t/kept.cwr"
curses_start kill --record "$t/kept.cwr"
curses_keys kill .
sleep 0.3
kill -s KILL "$(cat "$t/kill.pid")"
curses_wait_exit kill >/dev/null
e2e_expect_eq "$(cat "$t/kept.cwr")" "an older file" "the file after a killed recording"
rm -f "$t"/kept.cwr.*
curses_start kill2 --record "$t/kept.cwr"
curses_keys kill2 l
sleep 0.5
kill -s KILL "$(cat "$t/kill2.pid")"
curses_wait_exit kill2 >/dev/null
out=$(verified "$t/kept.cwr")
[[ $out == *", level 2" ]] || e2e_fail "the checkpoint at the level's end: $out"

# ---- Recording that cannot be written: said clearly, the game goes on ----------------------------
sdl_start "$sdl" --record /nonexistent/folder/game.cwr
sleep 0.3
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the game did not go on without its recording"
xdotool key q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "unwritable folder: exit status"
grep -qxF "coopwell-sdl: cannot record to /nonexistent/folder/game.cwr: No such file or directory; the game goes on unrecorded" \
  "$t/err" || e2e_fail "unwritable folder: $(cat "$t/err")"

# A folder of that name is reported at once too.
curses_start folder --record "$t" 2\>"$t/folder.err"
curses_keys folder Q
e2e_expect_eq "$(curses_wait_exit folder)" 0 "recording to a folder: exit status"
grep -qxF "coopwell-curses: cannot record to $t: it is a folder; the game goes on unrecorded" \
  "$t/folder.err" || e2e_fail "recording to a folder: $(cat "$t/folder.err")"

# A full disk (here a file size limit of nothing): the old file stays, the reason is given.
echo "an older file" >"$t/full.cwr"
# Standard error through a pipe, which the limit does not cover.
bash -c 'trap "" XFSZ; ulimit -f 0; exec "$@"' - "$sdl" --record "$t/full.cwr" \
  >"$t/out" 2> >(cat >"$t/err") &
E2E_PID=$!
e2e_track "$E2E_PID"
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
sleep 0.3
xdotool key q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "full disk: exit status"
sleep 0.2
grep -qxF "coopwell-sdl: cannot record to $t/full.cwr: writing: File too large; the game goes on unrecorded" \
  "$t/err" || e2e_fail "full disk: $(cat "$t/err")"
e2e_expect_eq "$(cat "$t/full.cwr")" "an older file" "the file after a full disk"
compgen -G "$t/full.cwr.*" >/dev/null && e2e_fail "full disk: a temporary file was left behind"
e2e_note "PASS"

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
sdl=$(e2e_program sdl)
gl=$(e2e_program gl)
gl2=$(e2e_program gl2)
closewin=$(e2e_tool closewin)
t=$E2E_TMP
e2e_start_xvfb

# ---- coopwell-curses in the test's tmux server ------------------------------------------------
# curses_start ARGS...: the program with these arguments (redirections may follow), once it has
# drawn its first frame; it replaces the one before.
curses_start() {
  CURSES_ARGS="$*" e2e_curses_start
}
# curses_status WHAT: the exit status, once the program has ended (within 40 s).
curses_status() {
  e2e_curses_wait_exit "$1" 40
  echo "$E2E_STATUS"
}

# ---- the SDL programs in Xvfb ------------------------------------------------------------------
# sdl_start PROGRAM ARGS...: started with its output in $t/out, $t/err; window id in $win.
sdl_start() {
  e2e_spawn "$@"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
}
# spawn NAME PROGRAM ARGS...: started in the background beside others, its output in $t/NAME.out
# and $t/NAME.err, its pid in pid[NAME].
declare -A pid
spawn() {
  local name=$1
  shift
  "$@" >"$t/$name.out" 2>"$t/$name.err" &
  pid[$name]=$!
  e2e_track "${pid[$name]}"
}

# play WHERE...: a game played by keys in coopwell-curses ("curses"), in the focused window
# ("sdl") or in both at once, the same keys at the same moments: walk, jump, walk back, climb,
# skip a level.
play() {
  local in_curses=0 in_window=0 w
  for w in "$@"; do
    [[ $w == curses ]] && in_curses=1
    [[ $w == sdl ]] && in_window=1
  done
  # step TERMINAL-KEY XDOTOOL-WORDS SECONDS
  step() {
    ((in_curses)) && e2e_curses_keys "$1"
    # shellcheck disable=SC2086 # xdotool's words
    ((in_window)) && xdotool $2
    sleep "$3"
  }
  step . "keydown period" 0.6
  step Space "keyup period key space" 0.4
  step , "keydown comma" 0.5
  step a "keyup comma key a" 0.3
  step l "key l" 0.4
}

# verified FILE: the headless verdict must be "replay verified".
verified() {
  local out
  out=$("$replay" verify "$1") || e2e_fail "$1 does not verify: $out $(cat "$t/err" 2>/dev/null)"
  [[ $out == "replay verified: "* ]] || e2e_fail "$1: $out"
  echo "$out"
}

# ---- Round trip and cross-program ---------------------------------------------------------------
# A game in each, played at once.
curses_start --record "$t/curses.cwr"
sdl_start "$sdl" --record "$t/sdl.cwr"
play curses sdl
e2e_curses_keys Q
xdotool key q
e2e_expect_eq "$(curses_status "coopwell-curses --record")" 0 "coopwell-curses --record: exit status"
from_curses=$(verified "$t/curses.cwr")
e2e_note "recorded in coopwell-curses: $from_curses"
"$replay" dump "$t/curses.cwr" | grep -q '^0x[0-9a-f]* 1 1$' || e2e_fail "the level skip is not recorded"
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl --record: exit status"
from_sdl=$(verified "$t/sdl.cwr")
e2e_note "recorded in coopwell-sdl: $from_sdl"

# The window's recording in the terminal, and the terminal's in the three SDL programs, all
# playing at once; a look at coopwell-sdl on the way. Each window has an X server of its own: a
# window that loses the focus holds its game.
curses_start --replay "$t/sdl.cwr"
spawn sdl "$sdl" --replay "$t/curses.cwr"
E2E_PID=${pid[sdl]}
win=$(e2e_wait_window coopwell)
e2e_screenshot "$t/playing.ppm" "$win"
e2e_save_png "$t/playing.ppm" sdl-playing-curses-recording
first_display=$DISPLAY
for name in gl gl2; do
  e2e_start_xvfb >/dev/null
  spawn "$name" "${!name}" --replay "$t/curses.cwr"
done
export DISPLAY=$first_display
for name in sdl gl gl2; do
  e2e_wait_exit "${pid[$name]}" 40
  e2e_expect_eq "$E2E_STATUS/$(grep '^replay ' "$t/$name.out")" "0/$from_curses" \
    "coopwell-$name --replay curses.cwr ($(cat "$t/$name.err"))"
done
# The verdict on the terminal's normal screen.
e2e_expect_eq "$(curses_status "coopwell-curses --replay")" 0 "coopwell-curses --replay sdl.cwr: exit status"
e2e_tmux capture-pane -p -J -t game | grep -qxF "$from_sdl" ||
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
# Each round plays coopwell-sdl and coopwell-curses at once, then ends them: coopwell-sdl by a
# signal or its window closed (SDL turns SIGINT and SIGTERM into a quit event), the terminal
# program by a signal or Ctrl-C, of which it dies, with its exit status, after putting the
# terminal back.
sdl_ways=(TERM INT HUP close)
curses_ways=("TERM 143" "C-c 130" "HUP 129" "")
for i in "${!sdl_ways[@]}"; do
  c=${sdl_ways[i]}
  read -r how want <<<"${curses_ways[i]}"
  [[ -n $how ]] && curses_start --record "$t/curses-$how.cwr"
  # A background job starts with SIGINT ignored; a program started from a terminal does not.
  sdl_start env --default-signal=INT "$sdl" --record "$t/out-$c.cwr"
  play sdl ${how:+curses}
  if [[ $c == close ]]; then
    "$closewin" "$win" || e2e_fail "could not ask the window to close"
  else
    kill -s "$c" "$E2E_PID"
  fi
  if [[ $how == C-c ]]; then
    e2e_curses_keys C-c
  elif [[ -n $how ]]; then
    kill -s "$how" "$(e2e_curses_pid)"
  fi
  e2e_wait_exit "$E2E_PID"
  e2e_note "coopwell-sdl, $c: exit status $E2E_STATUS, $(verified "$t/out-$c.cwr")"
  compgen -G "$t/out-$c.cwr.*" >/dev/null && e2e_fail "$c: a temporary file was left behind"
  [[ -n $how ]] || continue
  e2e_expect_eq "$(curses_status "coopwell-curses, $how")" "$want" "coopwell-curses, $how: exit status"
  e2e_note "coopwell-curses, $how: $(verified "$t/curses-$how.cwr")"
done

# A recording killed outright never replaces the file; the level skip's checkpoint is there.
echo "an older file" >"$t/kept.cwr"
curses_start --record "$t/kept.cwr"
e2e_curses_keys .
sleep 0.3
kill -s KILL "$(e2e_curses_pid)"
e2e_curses_wait_exit "a killed recording" 40
e2e_expect_eq "$(cat "$t/kept.cwr")" "an older file" "the file after a killed recording"
compgen -G "$t/kept.cwr.*" >/dev/null && e2e_fail "a killed recording left a temporary file"
curses_start --record "$t/kept.cwr"
e2e_curses_keys l
sleep 0.5
kill -s KILL "$(e2e_curses_pid)"
e2e_curses_wait_exit "a killed recording" 40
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
curses_start --record "$t" 2\>"$t/folder.err"
e2e_curses_keys Q
e2e_expect_eq "$(curses_status "recording to a folder")" 0 "recording to a folder: exit status"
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
# The message comes through the pipe's reader, which may end a moment after the program.
for _ in {1..100}; do
  grep -qF "cannot record to $t/full.cwr" "$t/err" && break
  sleep 0.1
done
grep -qxF "coopwell-sdl: cannot record to $t/full.cwr: writing: File too large; the file is left as it was" \
  "$t/err" || e2e_fail "full disk: $(cat "$t/err")"
e2e_expect_eq "$(cat "$t/full.cwr")" "an older file" "the file after a full disk"
compgen -G "$t/full.cwr.*" >/dev/null && e2e_fail "full disk: a temporary file was left behind"
e2e_note "PASS"

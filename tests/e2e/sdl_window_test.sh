#!/usr/bin/env bash
# Opening the window in the three SDL programs: on a display without GLX the two OpenGL programs
# fail with status 1 and SDL's reason (coopwell-sdl needs no GLX and plays); on a 640x480 screen
# a scale whose window is larger than the screen gives way to the largest that fits, said on
# stderr, while full screen keeps the scale asked for.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_window
e2e_need xdotool
export SDL_AUDIODRIVER=dummy

# Starts a program, checks its window's size and what it said on stderr (a pattern, or empty
# for nothing), and quits it with q.
check_window() {
  local prog=$1 want_size=$2 want_err=$3 win w h
  shift 3
  e2e_spawn "$(e2e_program "$prog")" "$@"
  win=$(e2e_wait_window coopwell)
  read -r _ _ w h < <(e2e_window_geometry "$win")
  e2e_expect_eq "${w}x$h" "$want_size" "coopwell-$prog $* window size"
  local err
  # A loaded machine may leave late frames' pictures unshown, which is said at the end.
  err=$(grep -Ev 'XDG_RUNTIME_DIR|pictures not shown' "$E2E_TMP/err")
  if [[ -z "$want_err" ]]; then
    e2e_expect_eq "$err" "" "coopwell-$prog $* error output"
  else
    [[ "$err" =~ $want_err ]] || e2e_fail "coopwell-$prog $*: error output [$err], want /$want_err/"
  fi
  e2e_focus "$win"
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-$prog $* exit status after q"
  e2e_note "coopwell-$prog $*: ${w}x$h${err:+, \"$err\"}"
}

# ---- No GLX ----------------------------------------------------------------------------------
e2e_start_xvfb 1024x768x24 -extension GLX
for prog in gl gl2; do
  timeout 20 "$(e2e_program $prog)" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  status=$?
  e2e_expect_eq "$status" 1 "coopwell-$prog exit status without GLX"
  err=$(grep -v XDG_RUNTIME_DIR "$E2E_TMP/err")
  [[ "$err" == "Error: SDL_SetVideoMode: "?* ]] ||
    e2e_fail "coopwell-$prog without GLX: error output [$err]"
  e2e_expect_eq "$(wc -l <<<"$err")" 1 "coopwell-$prog without GLX: lines of error output"
  e2e_note "coopwell-$prog without GLX: $err"
done
check_window sdl 640x480 ""

# ---- A screen of 640x480 ---------------------------------------------------------------------
e2e_start_xvfb 640x480x24
check_window sdl 640x480 ""
check_window sdl 640x480 "^coopwell: a window of scale 9 \(2880x2160\) is larger than the 640x480 screen; using scale 2 \(640x480\)$" 9
check_window sdl 320x256 "using scale 1 \(320x256\)$" a 3
check_window gl 640x480 "using scale 2 \(640x480\)$" 3
check_window gl2 640x480 "using scale 2 \(640x480\)$" 9
# Full screen: no notice, and the game plays in it.
e2e_spawn "$(e2e_program sdl)" 9 f
e2e_wait_window coopwell >/dev/null
sleep 0.5
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "coopwell-sdl 9 f ended: $(cat "$E2E_TMP/err")"
e2e_expect_eq "$(grep -Ev 'XDG_RUNTIME_DIR|pictures not shown' "$E2E_TMP/err")" "" \
  "coopwell-sdl 9 f error output"
xdotool key q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl 9 f exit status after q"
e2e_note "pass"

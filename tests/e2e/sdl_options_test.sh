#!/usr/bin/env bash
# coopwell-sdl's command line, start-up failures and ways out: the usage line, the window sizes
# the options give, all 256 picture rows with "a", SDL failing to start without a display, and
# closing the window ending the program with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_options
e2e_need xdotool
game=$(e2e_program sdl)
closewin=$(e2e_tool closewin)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_TMP/audio.raw"

# ---- The usage line, before anything is started (no display needed) -------------------------
for args in "-h" "h" "-9 -h" "-a -f -h -3"; do
  # shellcheck disable=SC2086
  out=$(env -u DISPLAY "$game" $args 2>"$E2E_TMP/err")
  status=$?
  e2e_expect_eq "$status" 0 "exit status of: coopwell-sdl $args"
  e2e_expect_eq "$(head -1 <<<"$out")" "Usage: coopwell -123456789fa" "usage line of: coopwell-sdl $args"
  [[ "$out" == *"p pause"*"m mute"*"F11 or Alt+Enter"* ]] || e2e_fail "coopwell-sdl $args: no keys"
  e2e_expect_eq "$(cat "$E2E_TMP/err")" "" "error output of: coopwell-sdl $args"
done

# ---- No display ------------------------------------------------------------------------------
# Without a display SDL cannot start: "Error: SDL_Init: " and the reason, status 1. That holds
# with the X11 driver asked for by name, and when SDL is left to choose (it would fall back to a
# windowless driver, and a game nobody can see is treated as a failure too).
for driver in x11 ""; do
  env -u DISPLAY -u WAYLAND_DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} SDL_AUDIODRIVER=dummy \
    timeout 10 "$game" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
  status=$?
  e2e_expect_eq "$status" 1 "exit status without a display (driver '${driver}')"
  err=$(grep -v XDG_RUNTIME_DIR "$E2E_TMP/err")
  [[ "$err" == "Error: SDL_Init: "?* ]] || e2e_fail "error output without a display: [$err]"
  e2e_expect_eq "$(wc -l <<<"$err")" 1 "one line of error output without a display"
  e2e_note "without a display (driver '${driver}'): $err"
done

e2e_start_xvfb

# ---- Window sizes ----------------------------------------------------------------------------
check_size() {
  local want=$1 win w h
  shift
  e2e_spawn "$game" "$@"
  win=$(e2e_wait_window coopwell)
  read -r _ _ w h < <(e2e_window_geometry "$win")
  e2e_expect_eq "${w}x$h" "$want" "window size with options [$*]"
  e2e_focus "$win"
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "exit status after q with options [$*]"
}
check_size 640x480
check_size 640x512 -a
check_size 960x720 3
check_size 960x720 -3f          # one option per argument: only the 3 counts
check_size 320x240 -1
check_size 960x768 -9 a        # 2880x2304 is larger than the screen: the largest scale that fits
check_size 640x480 -0 -x -- ""  # none of these is an option

# ---- All 256 rows ----------------------------------------------------------------------------
# The score line's top row is picture row 7: window row 0 in the 4:3 window, row 14 with "a".
first_purple_row() { shot find "$1" ff00ff 0 0 640 64 | awk '{ print $1 ? $3 : -1 }'; }
for mode in 4:3 all; do
  if [[ $mode == all ]]; then e2e_spawn "$game" a; else e2e_spawn "$game"; fi
  win=$(e2e_wait_window coopwell)
  sleep 0.3
  e2e_screenshot "$E2E_TMP/$mode.ppm" "$win"
  row=$(first_purple_row "$E2E_TMP/$mode.ppm")
  if [[ $mode == all ]]; then
    e2e_save_png "$E2E_TMP/$mode.ppm" all-rows
    e2e_expect_eq "$row" 14 "first score line row with all 256 rows"
  else
    e2e_expect_eq "$row" 0 "first score line row in the 4:3 window"
  fi
  e2e_focus "$win"
  e2e_key_tap Escape
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "exit status after Escape"
done

# ---- Closing the window ----------------------------------------------------------------------
# As a window manager's close button does: WM_DELETE_WINDOW to the window.
e2e_spawn "$game"
win=$(e2e_wait_window coopwell)
sleep 0.3
"$closewin" "$win" || e2e_fail "could not ask the window to close"
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "exit status after the window was closed"
e2e_note "pass"

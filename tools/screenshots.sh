#!/usr/bin/env bash
# Takes the README's screenshots of the four programs, a few seconds into the first level, and
# writes them to docs/: coopwell-sdl.png, coopwell-gl.png, coopwell-gl2.png (and -turned, the
# perspective view), coopwell-curses.png.
# Needs a built tree (./play or ./run-tests first), Xvfb and xdotool; the terminal program is
# shot inside an xterm (Debian package xterm).
#   tools/screenshots.sh [BUILD_DIR]
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$src/build}" && pwd) || exit 1
export COOPWELL_SRC_DIR=$src COOPWELL_BIN_DIR=$bin
source "$src/tests/e2e/lib.sh"
e2e_init screenshots
e2e_need Xvfb xdotool xwd xwdtopnm pnmtopng xterm
e2e_start_xvfb 1024x768x24
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1

shoot() {  # OUT_NAME WINDOW_NAME PROGRAM ARGS...; $KEYS are typed first
  local out=$1 name=$2 win
  shift 2
  e2e_spawn "$@"
  win=$(e2e_wait_window "$name" 20)
  e2e_focus "$win"
  # KEYS is a list of key names, split on purpose.
  # shellcheck disable=SC2086
  [[ -n ${KEYS:-} ]] && xdotool key --delay 60 $KEYS
  sleep 3
  e2e_screenshot "$E2E_TMP/$out.ppm" "$win"
  pnmtopng "$E2E_TMP/$out.ppm" >"$src/docs/$out.png"
  kill "$E2E_PID"
  e2e_wait_exit "$E2E_PID" 10
  e2e_note "docs/$out.png"
}

shoot coopwell-sdl coopwell "$(e2e_program sdl)"
shoot coopwell-gl coopwell "$(e2e_program gl)"
shoot coopwell-gl2 coopwell "$(e2e_program gl2)"
# The hand-turned perspective view, turned a little to the left and tilted.
KEYS="i f t" shoot coopwell-gl2-turned coopwell "$(e2e_program gl2)"
shoot coopwell-curses coopwell-curses xterm -T coopwell-curses -geometry 40x25 -fa Monospace \
  -fs 14 -bg black -fg white -e "$(e2e_program curses)"

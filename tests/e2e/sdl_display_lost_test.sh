#!/usr/bin/env bash
# The display going away under a running SDL program (the X server killed, the user logged
# out): each program must end with status 1 and Xlib's message, never crash, every time.
# COOPWELL_DISPLAY_LOST_RUNS sets the runs per program (default 8). The three programs' runs go
# side by side, each program on X servers of its own.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_display_lost
e2e_need Xvfb xdotool

runs=${COOPWELL_DISPLAY_LOST_RUNS:-8}

# display_lost FRONTEND: the runs of coopwell-FRONTEND, each on a new X server.
display_lost() {
  local frontend=$1 program crashes=0 run
  program=$(e2e_program "$frontend")
  for ((run = 0; run < runs; run++)); do
    e2e_start_xvfb >/dev/null
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null e2e_spawn "$program"
    e2e_wait_window coopwell 30 >/dev/null
    # Somewhere in the first few frames of play, or well into it.
    sleep "0.$((RANDOM % 10))"
    kill -9 "$E2E_XVFB_PID"
    wait "$E2E_XVFB_PID" 2>/dev/null
    e2e_wait_exit "$E2E_PID" 20
    if [[ "$E2E_STATUS" != 1 ]]; then
      crashes=$((crashes + 1))
      e2e_note "coopwell-$frontend run $run: status $E2E_STATUS: $(tail -c 300 "$E2E_TMP/err")"
    fi
  done
  e2e_note "coopwell-$frontend: $crashes of $runs runs did not end with status 1"
  ((crashes == 0)) || e2e_fail "coopwell-$frontend did not end cleanly when its display went away"
}

for frontend in sdl gl gl2; do
  e2e_part "$frontend" display_lost "$frontend"
done
e2e_wait_parts

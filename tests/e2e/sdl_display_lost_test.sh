#!/usr/bin/env bash
# The display going away under a running SDL program (the X server killed, the user logged
# out): each program must end with status 1 and Xlib's message, never crash, every time.
# COOPWELL_DISPLAY_LOST_RUNS sets the runs per program (default 8). The runs go two by two for
# each program, and the programs side by side, each run on an X server of its own.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_display_lost
e2e_need Xvfb xdotool

runs=${COOPWELL_DISPLAY_LOST_RUNS:-8}

# display_lost FRONTEND FIRST END: runs FIRST to END - 1 of coopwell-FRONTEND, each on a new X
# server.
display_lost() {
  local frontend=$1 program crashes=0 run
  program=$(e2e_program "$frontend")
  for ((run = $2; run < $3; run++)); do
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
  e2e_note "coopwell-$frontend: $crashes of runs $2 to $(($3 - 1)) did not end with status 1"
  ((crashes == 0)) || e2e_fail "coopwell-$frontend did not end cleanly when its display went away"
}

half=$(((runs + 1) / 2))
for frontend in sdl gl gl2; do
  e2e_part "$frontend-a" display_lost "$frontend" 0 "$half"
  e2e_part "$frontend-b" display_lost "$frontend" "$half" "$runs"
done
e2e_wait_parts

#!/usr/bin/env bash
# Pace and quitting of the three SDL programs, watched from outside through the frametrace
# library (bench/frametrace.cpp), which notes when each picture is presented:
# - keys typed fast never make frames come faster than one per 30 ms turn (frames come closer
#   together only while the game catches up a delay);
# - after the process was stopped for 2 s it goes on at its pace, without replaying the 66 frames
#   it missed;
# - Esc and SIGTERM end it within a second, also at scale 9 where every frame is slow (counted
#   from when the key has reached the X server: xdotool alone can take a few hundred ms on a
#   busy machine). The limit allows 1.5 s: a scale 9 frame of coopwell-gl drawn by software GL
#   takes 0.4 s on this two-core machine when other work shares it.
# The pace is watched in the three programs side by side, each on an X server of its own; the
# quits at scale 9, where frames cost the most, one program after another.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_pacing
e2e_need xdotool awk
trace_lib=$COOPWELL_BIN_DIR/bench/libframetrace.so
[[ -e "$trace_lib" ]] || e2e_fail "$trace_lib is not built"

# start PROGRAM ARGS...: with the trace in $E2E_TMP/trace, waits for the window and focuses it.
start() {
  rm -f "$E2E_TMP/trace"
  FRAMETRACE_OUT=$E2E_TMP/trace LD_PRELOAD=$trace_lib SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=/dev/null e2e_spawn "$@"
  local win
  win=$(e2e_wait_window coopwell 30)
  e2e_focus "$win"
}

# Seconds since the epoch with milliseconds, for the quit timings.
now_ms() { date +%s%3N; }

# ends_within MILLISECONDS WHAT: waits for the program to end, failing if it takes longer.
ends_within() {
  local start=$1 limit=$2 what=$3
  while kill -0 "$E2E_PID" 2>/dev/null; do
    (($(now_ms) - start <= limit * 2)) || break
    sleep 0.02
  done
  local took=$(($(now_ms) - start))
  kill -0 "$E2E_PID" 2>/dev/null && e2e_fail "$what: still running after ${took} ms"
  ((took <= limit)) || e2e_fail "$what: took ${took} ms, more than ${limit} ms"
  e2e_note "$what: ended after ${took} ms"
}

# presents FROM_LINE: present times (ns) noted from that line of the trace on.
presents() { awk -v from="$1" 'NR >= from && $1 == "P" { print $2 }' "$E2E_TMP/trace"; }
# first_second FROM_LINE: the presents in the second that began with the first one from that
# line on; fails until the trace reaches past that second.
first_second() {
  presents "$1" | awk 'NR == 1 { t0 = $1 } $1 - t0 < 1e9 { n++; next } { past = 1 }
                       END { if (!past) exit 1; print n }'
}
# presented N: the program has presented at least N pictures (it is playing).
presented() { [[ -e $E2E_TMP/trace ]] && (($(presents 1 | wc -l) >= $1)); }

# pace FRONTEND: keys typed fast, a stop of 2 s, and Esc, in coopwell-FRONTEND.
pace() {
  local frontend=$1 program from count resumed t
  program=$(e2e_program "$frontend")
  e2e_start_xvfb 1024x768x24
  start "$program"
  e2e_wait_until 30 presented 10
  from=$(wc -l <"$E2E_TMP/trace")
  # Keys typed all the while: input must never make a frame come before its turn.
  # (One xdotool for the 120 keys: starting one for each few keys is slow on a busy machine.)
  # shellcheck disable=SC2046 # the keys, split on purpose
  xdotool key --delay 30 $(printf 'z a %.0s' $(seq 60))
  sleep 0.5
  # Behind schedule the game catches up with frames back to back, but it never runs more
  # frames than the 30 ms schedule has turns, give or take the six frames of delay it catches
  # up (the first frame measured may itself be late on a busy machine).
  count=$(presents "$from" | awk 'NR == 1 { t0 = $1 } { t = $1 }
                                   END { printf "%d %d", NR, (t - t0) / 30e6 + 1 }')
  e2e_note "coopwell-$frontend: frames presented, turns on the schedule: $count"
  ((${count%% *} <= ${count##* } + 8)) || e2e_fail "coopwell-$frontend ran ahead of its schedule"
  ((${count%% *} >= 40)) || e2e_fail "coopwell-$frontend presented only ${count%% *} frames"

  kill -STOP "$E2E_PID"
  sleep 2
  from=$(wc -l <"$E2E_TMP/trace")
  kill -CONT "$E2E_PID"
  # One second at 33 frames a second, not the 66 frames missed on top: the frames of the first
  # second after the stop, by the program's own clock (a busy machine may wake this script late).
  e2e_wait_until 30 first_second "$from"
  resumed=$(first_second "$from")
  e2e_note "coopwell-$frontend: $resumed frames in the second after a 2 s stop"
  ((resumed <= 45)) || e2e_fail "coopwell-$frontend replayed the stop: $resumed frames in 1 s"

  xdotool key Escape
  t=$(now_ms)
  ends_within "$t" 1500 "coopwell-$frontend Esc"
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-$frontend exit status after Esc"
}
for frontend in sdl gl gl2; do
  e2e_part "$frontend" pace "$frontend"
done
e2e_wait_parts

e2e_start_xvfb 2944x2224x24
for frontend in sdl gl gl2; do
  program=$(e2e_program "$frontend")
  # Scale 9: the biggest window, every frame at its slowest.
  start "$program" 9
  e2e_wait_until 30 presented 2
  xdotool key Escape
  t=$(now_ms)
  ends_within "$t" 1500 "coopwell-$frontend 9 Esc"
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-$frontend 9 exit status after Esc"

  start "$program" 9
  e2e_wait_until 30 presented 2
  t=$(now_ms)
  kill -TERM "$E2E_PID"
  ends_within "$t" 1500 "coopwell-$frontend 9 SIGTERM"
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 143 "coopwell-$frontend 9 exit status after SIGTERM (killed by it)"
done

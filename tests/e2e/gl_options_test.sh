#!/usr/bin/env bash
# coopwell-gl's command line: "h" prints the usage line and exits 0 before SDL starts; a digit
# sets the window scale; unknown options and the other programs' options change nothing.
source "$(dirname "$0")/lib.sh"
e2e_init gl_options
gl=$(e2e_program gl)

# ---- the usage line --------------------------------------------------------------------------

# No display at all: the usage line must come before any attempt to open a window.
usage_cases=("-h" "h" "-9 -h" "-f -h" "-h -3" "-x -hello")
for args in "${usage_cases[@]}"; do
    rc=0
    # shellcheck disable=SC2086 # one option per word
    env -u DISPLAY SDL_AUDIODRIVER=dummy "$gl" $args >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
    e2e_expect_eq "$rc" 0 "exit status of '$args'"
    e2e_expect_eq "$(head -1 "$E2E_TMP/out")" "Usage: coopwell -123456789f" "output of '$args'"
    e2e_expect_eq "$(grep -c -e '^  --record FILE ' -e '^  --replay FILE ' -e '^  --timedemo FILE ' \
      "$E2E_TMP/out")" 3 "'$args': the replay options"
    grep -q "F11 or Alt+Enter full screen" "$E2E_TMP/out" || e2e_fail "'$args': no keys after it"
    e2e_expect_eq "$(cat "$E2E_TMP/err")" "" "'$args': error output"
done
e2e_note "usage line: ok"

# ---- window sizes ----------------------------------------------------------------------------

e2e_start_xvfb
export SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

# check_size WANT ARGS...: coopwell-gl opens a window of WANT pixels with these arguments.
check_size() {
    local want=$1 win w h
    shift
    e2e_spawn "$gl" "$@"
    win=$(e2e_wait_window coopwell) || exit 1
    read -r _ _ w h < <(e2e_window_geometry "$win")
    e2e_expect_eq "${w}x$h" "$want" "window with arguments '$*'"
    kill "$E2E_PID" 2>/dev/null
    e2e_wait_exit "$E2E_PID"
}

check_size 640x480
check_size 320x240 -1
check_size 960x720 3
check_size 960x720 -3f    # only the first character counts: scale 3, not full screen
check_size 640x480 -0 -x -- ""
check_size 640x480 a s    # the other programs' options
check_size 320x240 -4 -1  # the later one wins
e2e_note "window sizes: ok"
e2e_note "PASS"

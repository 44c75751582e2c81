#!/usr/bin/env bash
# coopwell-gl's command line: "h" prints the usage line and exits 0 before SDL starts; a digit
# sets the window scale; unknown options and the other programs' options change nothing.
set -euo pipefail

gl=${COOPWELL_BIN_DIR:?}/frontends/gl/coopwell-gl
work=$(mktemp -d)
xvfb_pid=
game_pid=

cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ---- the usage line --------------------------------------------------------------------------

# No display at all: the usage line must come before any attempt to open a window.
usage_cases=("-h" "h" "-9 -h" "-f -h" "-h -3" "-x -hello")
for args in "${usage_cases[@]}"; do
    rc=0
    # shellcheck disable=SC2086 # one option per word
    env -u DISPLAY SDL_AUDIODRIVER=dummy "$gl" $args >"$work/out" 2>"$work/err" || rc=$?
    ((rc == 0)) || fail "'$args' exited with $rc"
    [[ $(cat "$work/out") == "Usage: coopwell -123456789f" ]] ||
        fail "'$args' printed '$(cat "$work/out")'"
    [[ $(wc -l <"$work/out") -eq 1 ]] || fail "'$args': usage line not ended by one newline"
    [[ ! -s $work/err ]] || fail "'$args' wrote to stderr: $(cat "$work/err")"
done
echo "usage line: ok"

# ---- window sizes ----------------------------------------------------------------------------

# -noreset: otherwise the server resets whenever its last client (an xdotool run) leaves,
# and a program that connects just then is turned away.
Xvfb -displayfd 3 -screen 0 1024x768x24 +extension GLX -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

# window_size ARGS...: the size of the window that coopwell-gl opens with these arguments.
window_size() {
    SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
        "$gl" "$@" >/dev/null 2>"$work/err" &
    game_pid=$!
    local window=
    for _ in $(seq 100); do
        window=$(xdotool search --name '^coopwell$' 2>/dev/null | head -1) || true
        [[ -n $window ]] && break
        kill -0 "$game_pid" 2>/dev/null || fail "'$*' ended at start: $(cat "$work/err")"
        sleep 0.1
    done
    [[ -n $window ]] || fail "'$*' opened no window"
    xdotool getwindowgeometry "$window" | awk '/Geometry:/ {print $2}'
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=
}

check_size() { # WANT ARGS...
    local want=$1 got
    shift
    got=$(window_size "$@")
    [[ $got == "$want" ]] || fail "arguments '$*': window $got, want $want"
}

check_size 640x480
check_size 320x240 -1
check_size 960x720 3
check_size 960x720 -3f    # only the first character counts: scale 3, not full screen
check_size 640x480 -0 -x -- ""
check_size 640x480 a s    # the other programs' options
check_size 320x240 -4 -1  # the later one wins
echo "window sizes: ok"
echo "PASS"

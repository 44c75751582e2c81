#!/usr/bin/env bash
# A minute of random keys in coopwell-gl (every game key, the level skip and the camera keys,
# and some unbound ones, pressed, held and released at random): the game keeps drawing, no GL
# error and no sanitizer report, and Escape then ends it with status 0.
# COOPWELL_RANDOM_SECONDS shortens or lengthens the run (default 60).
set -euo pipefail

gl=${COOPWELL_BIN_DIR:?}/frontends/gl/coopwell-gl
seconds=${COOPWELL_RANDOM_SECONDS:-60}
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
    [[ -s $work/err ]] && sed 's/^/  stderr: /' "$work/err" | head -40 >&2
    exit 1
}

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

SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy "$gl" >"$work/out" 2>"$work/err" &
game_pid=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --name '^coopwell$' 2>/dev/null | head -1) || true
    [[ -n $window ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "coopwell-gl ended at start"
    sleep 0.1
done
[[ -n $window ]] || fail "coopwell-gl opened no window"
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 100 100

# Everything but the quit keys (Escape, q).
keys=(Left Right Up Down comma period a z space Home End Prior Next l f h t g o i
      x 1 Return Tab Shift_L BackSpace)
seed=${COOPWELL_RANDOM_SEED:-$$}
RANDOM=$seed
echo "random keys for ${seconds}s, seed $seed"

end=$((SECONDS + seconds))
presses=0
while ((SECONDS < end)); do
    # One xdotool run per batch of 40 actions keeps the pace up.
    chain=()
    for _ in $(seq 40); do
        key=${keys[RANDOM % ${#keys[@]}]}
        case $((RANDOM % 3)) in
            0) chain+=(keydown "$key") ;;
            1) chain+=(keyup "$key") ;;
            2) chain+=(key "$key") ;;
        esac
        chain+=(sleep "0.0$((RANDOM % 5 + 1))")
        presses=$((presses + 1))
    done
    xdotool "${chain[@]}"
    kill -0 "$game_pid" 2>/dev/null || fail "coopwell-gl ended during the keys"
done
up=()
for key in "${keys[@]}"; do up+=(keyup "$key"); done
xdotool "${up[@]}"
echo "$presses key actions sent"

# Still drawing: something besides black in the window.
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" |
    pamdepth 255 | pamscale -xsize 160 -ysize 240 -nomix 2>/dev/null | pnmtoplainpnm |
    awk 'NR > 3 { for (i = 1; i <= NF; i++) if ($i != 0) lit++ } END { exit !(lit > 1000) }' ||
    fail "the window is (almost) black"

kill -0 "$game_pid" 2>/dev/null || fail "coopwell-gl ended"
xdotool key Escape
rc=
for _ in $(seq 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        rc=0
        wait "$game_pid" || rc=$?
        break
    fi
    sleep 0.1
done
game_pid_left=$game_pid
game_pid=
[[ -n $rc ]] || {
    game_pid=$game_pid_left
    fail "Escape did not end coopwell-gl"
}
((rc == 0)) || fail "coopwell-gl exited with status $rc"
if grep -Eq "Error|Sanitizer|runtime error" "$work/err"; then
    fail "errors reported"
fi
echo "PASS"

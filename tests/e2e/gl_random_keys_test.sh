#!/usr/bin/env bash
# A minute of random keys in coopwell-gl (every game key, the level skip and the camera keys,
# and some unbound ones, pressed, held and released at random): the game keeps drawing, no GL
# error and no sanitizer report, and Escape then ends it with status 0.
# COOPWELL_RANDOM_SECONDS shortens or lengthens the run (default 60).
source "$(dirname "$0")/lib.sh"
e2e_init gl_random_keys
e2e_need xdotool pamscale pnmtoplainpnm
gl=$(e2e_program gl)
seconds=${COOPWELL_RANDOM_SECONDS:-60}

# fail MESSAGE: ends the test, showing what the game said on stderr (a sanitizer's report).
fail() {
    [[ -s $E2E_TMP/err ]] && sed 's/^/  stderr: /' "$E2E_TMP/err" | head -40 >&2
    e2e_fail "$@"
}

e2e_start_xvfb
export SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
e2e_spawn "$gl"
window=$(e2e_wait_window coopwell) || exit 1
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
xdotool mousemove --window "$window" 100 100

# Everything but the quit keys (Escape, q).
keys=(Left Right Up Down comma period a z space Home End Prior Next l f h t g o i
      x 1 Return Tab Shift_L BackSpace)
seed=${COOPWELL_RANDOM_SEED:-$$}
RANDOM=$seed
e2e_note "random keys for ${seconds}s, seed $seed"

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
    xdotool "${chain[@]}" || fail "xdotool could not send the keys"
    kill -0 "$E2E_PID" 2>/dev/null || fail "coopwell-gl ended during the keys"
done
up=()
for key in "${keys[@]}"; do up+=(keyup "$key"); done
xdotool "${up[@]}" || fail "xdotool could not release the keys"
e2e_note "$presses key actions sent"

# Still drawing: something besides black in the window.
sleep 0.5
e2e_screenshot "$E2E_TMP/drawn.ppm" "$window"
pamscale -xsize 160 -ysize 240 -nomix "$E2E_TMP/drawn.ppm" 2>/dev/null | pnmtoplainpnm |
    awk 'NR > 3 { for (i = 1; i <= NF; i++) if ($i != 0) lit++ } END { exit !(lit > 1000) }' ||
    fail "the window is (almost) black"

kill -0 "$E2E_PID" 2>/dev/null || fail "coopwell-gl ended"
xdotool key Escape
e2e_wait_exit "$E2E_PID"
[[ $E2E_STATUS == 0 ]] || fail "coopwell-gl exited with status $E2E_STATUS after Escape"
if grep -Eq "Error|Sanitizer|runtime error" "$E2E_TMP/err"; then
    fail "errors reported"
fi
e2e_note "PASS"

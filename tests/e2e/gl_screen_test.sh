#!/usr/bin/env bash
# coopwell-gl as a player sees it, in Xvfb with Mesa's software OpenGL:
#  1. the first screen shows layout 1, tile by tile, in the colours and at the places that the
#     software raster program coopwell-sdl shows;
#  2. walking left from the start takes the egg at (4, 2): it is gone from the screen.
# A screenshot of the first screen is kept as coopwell-gl.png in COOPWELL_BIN_DIR.
set -euo pipefail

bin=${COOPWELL_BIN_DIR:?}/frontends
gl=$bin/gl/coopwell-gl
sdl=$bin/raster/coopwell-sdl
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

# ---- helpers ---------------------------------------------------------------------------------

start_xvfb() {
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
}

# start_game PROGRAM ARGS...: runs it with software GL and no sound device; waits for its window.
start_game() {
    local name
    name=$(basename "$1")
    SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
        "$@" >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --name '^coopwell$' 2>/dev/null | head -1) || true
        [[ -n $window ]] && break
        kill -0 "$game_pid" 2>/dev/null || fail "$name ended at start: $(cat "$work/$name.err")"
        sleep 0.1
    done
    [[ -n $window ]] || fail "$name opened no window"
}

stop_game() {
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=
}

# shot FILE: the game window, read from the root window (which shows the GL picture as composed
# on the screen), as FILE.ppm at full size and as FILE, a plain PPM of one pixel per playfield
# unit: 160 x 240 (a unit is 2 x scale pixels wide and scale pixels high).
shot() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xwd -root -silent | xwdtopnm 2>/dev/null |
        pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" | pamdepth 255 >"$1.ppm"
    pamscale -xsize 160 -ysize 240 -nomix "$1.ppm" 2>/dev/null | pnmtoplainpnm >"$1"
}

# tiles FILE BASE: one line per map tile of rows 1 to 24, "c r signature", where the signature
# reads the tile's 8 x 8 units row by row as k black, y yellow, p purple, g green, c cyan, ?
# anything else. BASE is the picture row of the top unit of tile row 0.
tiles() {
    awk -v base="$2" '
        function cls(r, g, b) {
            if (r == 0 && g == 0 && b == 0) return "k"
            if (r == 255 && g == 255 && b == 0) return "y"
            if (r == 255 && g == 0 && b == 255) return "p"
            if (r == 0 && g == 255 && b == 0) return "g"
            if (r == 0 && g == 255 && b == 255) return "c"
            return "?"
        }
        { for (i = 1; i <= NF; i++) { if ($i ~ /^#/) break; v[n++] = $i } }
        END {
            w = v[1]  # P3 width height maxval, then the samples
            for (r = 1; r < 25; r++)
                for (c = 0; c < 20; c++) {
                    sig = ""
                    for (uy = 0; uy < 8; uy++)
                        for (ux = 0; ux < 8; ux++) {
                            k = 4 + 3 * ((base - 8 * r + uy) * w + 8 * c + ux)
                            sig = sig cls(v[k], v[k + 1], v[k + 2])
                        }
                    print c, r, sig
                }
        }' "$1"
}

# Layout 1, row 24 first ('=' wall, 'H' ladder, also through a wall, 'o' egg, '.' grain).
layout1=(
    ""
    "       H"
    "      oH .   o.    o"
    "     ==H== ====== =="
    "       H"
    "       H"
    "       H  o."
    "    o  H ==="
    "   ====H        ."
    "       H       =="
    "       H     =="
    "   H   H  o=="
    "  oH . H ==    . o"
    "  =H===H=     ====="
    "   H   H"
    "   H   H"
    "   H   H   H    H"
    " o H . H   H o. H o"
    " ======H===H====H=="
    "       H   H    H"
    "       H   H    H"
    "       H   H    H"
    "  . o  H   H .  H"
    "===================="
    ""
)
layout_at() { # c r
    local row=${layout1[24 - $2]}
    echo "${row:$1:1}"
}

# The ladder's picture: rails in columns 1 and 6, a rung across 1 to 6 in the fifth row.
ladder_sig=$(for b in 42 42 42 42 7E 42 42 42; do
    v=$((16#$b))
    for bit in 7 6 5 4 3 2 1 0; do (((v >> bit) & 1)) && printf p || printf k; done
done)

# check_layout TILES: every tile that no duck touches shows what layout 1 has there. Prints the
# number of tiles left out for a duck.
check_layout() {
    local c r sig want skipped=0 bad=0
    while read -r c r sig; do
        if [[ $sig == *c* ]]; then
            skipped=$((skipped + 1))
            continue
        fi
        # The farmer stands at (60, 32): his picture covers columns 7 and 8, rows 2 to 4.
        ((c >= 7 && c <= 8 && r >= 2 && r <= 4)) && continue
        # The cage, at (0, 220), reaches down over columns 0 to 2 of rows 21 to 24.
        ((c <= 2 && r >= 21)) && continue
        want=$(layout_at "$c" "$r")
        local ok=1
        case $want in
            H) [[ $sig == "$ladder_sig" ]] || ok=0 ;;
            =) [[ $sig == *g* && $sig =~ ^[gk]+$ ]] || ok=0 ;;
            o) [[ $sig == *y* && $sig =~ ^[yk]+$ ]] || ok=0 ;;
            .) [[ $sig == *p* && $sig =~ ^[pk]+$ && $sig != "$ladder_sig" ]] || ok=0 ;;
            *) [[ $sig =~ ^k+$ ]] || ok=0 ;;
        esac
        if ((!ok)); then
            echo "tile ($c, $r) should show '$want': $sig" >&2
            bad=$((bad + 1))
        fi
    done <"$1"
    ((bad == 0)) || fail "$bad tiles differ from layout 1"
    echo "$skipped"
}

# ---- 1. the first screen ---------------------------------------------------------------------

start_xvfb
start_game "$gl"
# Wait for the first frame: walls on the screen.
for _ in $(seq 100); do
    shot "$work/gl.pnm"
    tiles "$work/gl.pnm" 233 >"$work/gl.tiles"
    grep -q g "$work/gl.tiles" && break
    sleep 0.1
done
pnmtopng <"$work/gl.pnm.ppm" >"$COOPWELL_BIN_DIR/coopwell-gl.png"
read -r w h < <(pamfile "$work/gl.pnm.ppm" | awk '{print $4, $6}')
[[ "$w $h" == "640 480" ]] || fail "window is $w x $h, not 640 x 480"

skipped=$(check_layout "$work/gl.tiles")
# Two ducks cover at most a few tiles each; more means the picture is not what it seems.
((skipped <= 12)) || fail "$skipped tiles show cyan"
echo "coopwell-gl shows layout 1 ($skipped tiles left out under ducks)"

# ---- 2. the same tiles as coopwell-sdl -------------------------------------------------------

stop_game
[[ -x $sdl ]] || fail "coopwell-sdl is not built at $sdl"
start_game "$sdl"
for _ in $(seq 100); do
    shot "$work/sdl.pnm"
    tiles "$work/sdl.pnm" 236 >"$work/sdl.tiles"
    grep -q g "$work/sdl.tiles" && break
    sleep 0.1
done
stop_game
same=0
while read -r c r a && read -r _ _ b <&3; do
    # Ducks and the caged big duck's wings move: the two programs do not run in step.
    [[ $a == *c* || $b == *c* ]] && continue
    ((c <= 2 && r >= 21)) && continue
    [[ $a == "$b" ]] || fail "tile ($c, $r) differs: coopwell-gl $a, coopwell-sdl $b"
    same=$((same + 1))
done <"$work/gl.tiles" 3<"$work/sdl.tiles"
((same >= 480 - 12 - 24)) || fail "only $same tiles compared"
echo "coopwell-gl and coopwell-sdl agree on $same tiles"

# ---- 3. the farmer takes the egg at (4, 2) ----------------------------------------------------

start_game "$gl"
sleep 1
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" 320 240
sig_at() { awk -v c="$1" -v r="$2" '$1 == c && $2 == r {print $3}' "$3"; }
# Walk left until the egg's tile shows nothing: the egg taken and the farmer past it (60 units
# at one a frame is about 2 s; slow machines get longer).
xdotool keydown Left
egg=
for _ in $(seq 60); do
    sleep 0.2
    shot "$work/walked.pnm"
    tiles "$work/walked.pnm" 233 >"$work/walked.tiles"
    egg=$(sig_at 4 2 "$work/walked.tiles")
    [[ $egg =~ ^k+$ ]] && break
done
xdotool keyup Left
[[ $egg =~ ^k+$ ]] || fail "the egg at (4, 2) is still shown: $egg"
# The same picture still shows the other eggs and the floor.
[[ $(sig_at 1 7 "$work/walked.tiles") =~ ^[yk]*y[yk]*$ ]] || fail "the egg at (1, 7) is gone"
[[ $(sig_at 4 1 "$work/walked.tiles") == *g* ]] || fail "the floor under the egg is gone"
kill -0 "$game_pid" || fail "coopwell-gl ended: $(cat "$work/coopwell-gl.err")"
! grep -Eq "Error|Sanitizer|runtime error" "$work/coopwell-gl.err" ||
    fail "coopwell-gl reported errors: $(cat "$work/coopwell-gl.err")"
echo "the farmer took the egg at (4, 2)"
echo "PASS"

#!/usr/bin/env bash
# coopwell-gl as a player sees it, in Xvfb with Mesa's software OpenGL:
#  1. the first screen shows layout 1, tile by tile, in the colours and at the places that the
#     software raster program coopwell-sdl shows;
#  2. walking left from the start takes the egg at (4, 2): it is gone from the screen.
# A screenshot of the first screen is kept as coopwell-gl.png in COOPWELL_BIN_DIR.
source "$(dirname "$0")/lib.sh"
e2e_init gl_screen
e2e_need xdotool pamscale pnmtoplainpnm pnmtopng
gl=$(e2e_program gl)
sdl=$(e2e_program sdl)

# ---- helpers ---------------------------------------------------------------------------------

# start_game PROGRAM ARGS...: runs it with software GL and no sound device; waits for its window.
start_game() {
    e2e_spawn "$@"
    window=$(e2e_wait_window coopwell) || exit 1
}

stop_game() {
    kill "$E2E_PID" 2>/dev/null
    e2e_wait_exit "$E2E_PID"
}

# window_shot FILE: the game window as FILE.ppm at full size and as FILE, a plain PPM of one
# pixel per playfield unit: 160 x 240 (a unit is 2 x scale pixels wide and scale pixels high).
window_shot() {
    e2e_screenshot "$1.ppm" "$window"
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
    ((bad == 0)) || e2e_fail "$bad tiles differ from layout 1"
    echo "$skipped"
}

# ---- 1. the first screen ---------------------------------------------------------------------

# first_screen NAME BASE: shots of the game window until walls show, left in $E2E_TMP as NAME.pnm
# (with NAME.pnm.ppm) and its tiles, read with tile row 0's top unit at BASE, as NAME.tiles.
first_screen() {
    for _ in $(seq 100); do
        window_shot "$E2E_TMP/$1.pnm"
        tiles "$E2E_TMP/$1.pnm" "$2" >"$E2E_TMP/$1.tiles"
        grep -q g "$E2E_TMP/$1.tiles" && break
        sleep 0.1
    done
}

e2e_start_xvfb
export SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
start_game "$gl"
first_screen gl 233
pnmtopng <"$E2E_TMP/gl.pnm.ppm" >"$COOPWELL_BIN_DIR/coopwell-gl.png" ||
    e2e_fail "cannot write $COOPWELL_BIN_DIR/coopwell-gl.png"
read -r w h < <(shot size "$E2E_TMP/gl.pnm.ppm")
[[ "$w $h" == "640 480" ]] || e2e_fail "window is $w x $h, not 640 x 480"

skipped=$(check_layout "$E2E_TMP/gl.tiles") || exit 1
# Two ducks cover at most a few tiles each; more means the picture is not what it seems.
((skipped <= 12)) || e2e_fail "$skipped tiles show cyan"
e2e_note "coopwell-gl shows layout 1 ($skipped tiles left out under ducks)"

# ---- 2. the same tiles as coopwell-sdl -------------------------------------------------------

stop_game
start_game "$sdl"
first_screen sdl 236
stop_game
same=0
while read -r c r a && read -r _ _ b <&3; do
    # Ducks and the caged big duck's wings move: the two programs do not run in step.
    [[ $a == *c* || $b == *c* ]] && continue
    ((c <= 2 && r >= 21)) && continue
    [[ $a == "$b" ]] || e2e_fail "tile ($c, $r) differs: coopwell-gl $a, coopwell-sdl $b"
    same=$((same + 1))
done <"$E2E_TMP/gl.tiles" 3<"$E2E_TMP/sdl.tiles"
((same >= 480 - 12 - 24)) || e2e_fail "only $same tiles compared"
e2e_note "coopwell-gl and coopwell-sdl agree on $same tiles"

# ---- 3. the farmer takes the egg at (4, 2) ----------------------------------------------------

start_game "$gl"
sleep 1
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null
xdotool mousemove --window "$window" 320 240
sig_at() { awk -v c="$1" -v r="$2" '$1 == c && $2 == r {print $3}' "$3"; }
# Walk left until the egg's tile shows nothing: the egg taken and the farmer past it (60 units
# at one a frame is about 2 s; slow machines get longer).
xdotool keydown Left
egg=
for _ in $(seq 60); do
    sleep 0.2
    window_shot "$E2E_TMP/walked.pnm"
    tiles "$E2E_TMP/walked.pnm" 233 >"$E2E_TMP/walked.tiles"
    egg=$(sig_at 4 2 "$E2E_TMP/walked.tiles")
    [[ $egg =~ ^k+$ ]] && break
done
xdotool keyup Left
[[ $egg =~ ^k+$ ]] || e2e_fail "the egg at (4, 2) is still shown: $egg"
# The same picture still shows the other eggs and the floor.
[[ $(sig_at 1 7 "$E2E_TMP/walked.tiles") =~ ^[yk]*y[yk]*$ ]] || e2e_fail "the egg at (1, 7) is gone"
[[ $(sig_at 4 1 "$E2E_TMP/walked.tiles") == *g* ]] || e2e_fail "the floor under the egg is gone"
kill -0 "$E2E_PID" || e2e_fail "coopwell-gl ended: $(cat "$E2E_TMP/err")"
! grep -Eq "Error|Sanitizer|runtime error" "$E2E_TMP/err" ||
    e2e_fail "coopwell-gl reported errors: $(cat "$E2E_TMP/err")"
e2e_note "the farmer took the egg at (4, 2)"
e2e_note "PASS"

#!/usr/bin/env bash
# coopwell-gl2 in Xvfb with Mesa's software OpenGL, on the shader path and the fixed-function
# path: in the flat view every wall, ladder and egg of the first layout lies where it belongs,
# in its colour; the turning keys change nothing there, and turn the scene in the hand-turned
# perspective view. Screenshots of the three camera modes are left in the build directory.
set -euo pipefail

GL2="$COOPWELL_BIN_DIR/frontends/gl2/coopwell-gl2"
OUT="$COOPWELL_BIN_DIR/screenshots"
mkdir -p "$OUT"
WORK=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo -e "FAIL: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 800x600x24 +extension GLX -nolisten tcp 3>"$WORK/display" \
  2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$WORK/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

# The window's contents as an 8-bit binary PPM. The root window is read, not the GL window
# itself, whose visual xwd does not convert faithfully.
shot() {
  local geo x y w h
  geo=$(xdotool getwindowgeometry --shell "$WID")
  x=$(sed -n 's/^X=//p' <<<"$geo"); y=$(sed -n 's/^Y=//p' <<<"$geo")
  w=$(sed -n 's/^WIDTH=//p' <<<"$geo"); h=$(sed -n 's/^HEIGHT=//p' <<<"$geo")
  xwd -silent -root | xwdtopnm 2>/dev/null | pamdepth 255 2>/dev/null |
    pamcut -left "$x" -top "$y" -width "$w" -height "$h" | pnmtopnm >"$1" 2>/dev/null
}

# Reads "x y colour" lines and prints those whose pixel in the PPM $1 has another colour
# (other than a duck's).
# Colours: green, purple, yellow, cyan, black.
misses() {
  local width header x y name want got
  width=$(head -c 20 "$1" | sed -n 2p | cut -d' ' -f1)
  header=$(head -n 3 "$1" | wc -c)
  while read -r x y name; do
    case $name in
      green) want="0 255 0" ;; purple) want="255 0 255" ;; yellow) want="255 255 0" ;;
      cyan) want="0 255 255" ;; black) want="0 0 0" ;;
    esac
    got=$(od -An -tu1 -j $((header + 3 * (y * width + x))) -N3 "$1" | xargs)
    # A duck walking in front of a tile hides it: cyan is never a miss.
    [[ $got == "$want" || $got == "0 255 255" ]] || echo "$x $y $name got $got"
  done
}

# Where the models of the first layout lie in the flat view of a 640 x 480 window: the model
# point (mx, mz) of tile (c, r) is at x = 32c + 16 + 4mx, y = 466 - 16r - 4mz.
expected_tiles() {
  local layout=(
    "" "       H" "      oH .   o.    o" "     ==H== ====== ==" "       H" "       H"
    "       H  o." "    o  H ===" "   ====H        ." "       H       ==" "       H     =="
    "   H   H  o==" "  oH . H ==    . o" "  =H===H=     =====" "   H   H" "   H   H"
    "   H   H   H    H" " o H . H   H o. H o" " ======H===H====H==" "       H   H    H"
    "       H   H    H" "       H   H    H" "  . o  H   H .  H" "===================="
  )
  for i in "${!layout[@]}"; do
    local r=$((24 - i)) row="${layout[$i]}"
    for ((c = 0; c < ${#row}; c++)); do
      # Leave out the tiles the farmer and the ducks may cover in the first seconds.
      if ((c >= 4 && c <= 10 && r >= 15)) || ((c >= 6 && c <= 8 && r >= 1 && r <= 4)); then
        continue
      fi
      case "${row:$c:1}" in
        =) echo "$((32 * c + 8)) $((451 - 16 * r)) green" ;;   # top bar, left brick
        H) echo "$((32 * c + 6)) $((454 - 16 * r)) purple" ;;  # left rail
        o) echo "$((32 * c + 16)) $((458 - 16 * r)) yellow" ;; # the egg's middle
      esac
    done
  done
}

start() {
  "$GL2" "$@" >"$WORK/out" 2>&1 &
  GPID=$!
  pids+=($GPID)
  WID=""
  for _ in $(seq 100); do
    WID=$(xdotool search --name '^coopwell$' 2>/dev/null | head -1) && [[ -n $WID ]] && break
    sleep 0.1
  done
  [[ -n $WID ]] || fail "no window ($*): $(cat "$WORK/out")"
  sleep 0.5
}

key() { xdotool key --window "$WID" --delay 40 "$@"; }

for path in shaders fixed; do
  args=()
  [[ $path == fixed ]] && args=(s)
  start "${args[@]}"
  expected_tiles >"$WORK/tiles"

  shot "$WORK/flat.ppm"
  bad=$(misses "$WORK/flat.ppm" <"$WORK/tiles")
  [[ -z $bad ]] || fail "$path: flat view tiles:\n$bad"
  pnmtopng "$WORK/flat.ppm" >"$OUT/gl2-$path-flat.png"

  # Turning keys in the flat view leave it flat.
  key f f t t h g
  sleep 0.3
  shot "$WORK/flat2.ppm"
  bad=$(misses "$WORK/flat2.ppm" <"$WORK/tiles")
  [[ -z $bad ]] || fail "$path: turning keys moved the flat view:\n$bad"

  # The hand-turned perspective view: the scene moves, and turns further with the keys.
  key i
  sleep 0.3
  shot "$WORK/persp.ppm"
  n=$(misses "$WORK/persp.ppm" <"$WORK/tiles" | wc -l)
  ((n > $(wc -l <"$WORK/tiles") / 2)) || fail "$path: perspective view looks flat ($n moved)"
  pnmtopng "$WORK/persp.ppm" >"$OUT/gl2-$path-perspective.png"
  key f f f t t
  sleep 0.3
  shot "$WORK/turned.ppm"
  pnmtopng "$WORK/turned.ppm" >"$OUT/gl2-$path-turned.png"
  cmp -s "$WORK/persp.ppm" "$WORK/turned.ppm" &&
    fail "$path: turning keys did not turn the perspective view"

  # Back to flat, then hold "o" for the spinning view.
  key i
  xdotool keydown --window "$WID" o
  sleep 0.6
  shot "$WORK/spin.ppm"
  xdotool keyup --window "$WID" o
  pnmtopng "$WORK/spin.ppm" >"$OUT/gl2-$path-spinning.png"
  sleep 0.3
  shot "$WORK/flat3.ppm"
  bad=$(misses "$WORK/flat3.ppm" <"$WORK/tiles")
  [[ -z $bad ]] || fail "$path: releasing o did not return to the flat view:\n$bad"

  key q
  for _ in $(seq 50); do kill -0 "$GPID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$GPID" 2>/dev/null && fail "$path: q did not end the program"
  wait "$GPID" && status=0 || status=$?
  [[ $status == 0 ]] || fail "$path: exit status $status: $(cat "$WORK/out")"
  grep -q "Error" "$WORK/out" && fail "$path: $(cat "$WORK/out")"
done

# The usage line, before anything is started.
[[ "$(DISPLAY= "$GL2" 3 -h)" == "Usage: coopwell -123456789fs" ]] || fail "usage line"
echo PASS

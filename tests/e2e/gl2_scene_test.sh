#!/usr/bin/env bash
# coopwell-gl2 in Xvfb with Mesa's software OpenGL, on the shader path and the fixed-function
# path: in the flat view every wall, ladder and egg of the first layout lies where it belongs,
# in its colour; the turning keys change nothing there, and turn the scene in the hand-turned
# perspective view, where the head-light shades the walls' fronts and tops apart, alike on both
# paths. Screenshots of the three camera modes are left in the build directory.
source "$(dirname "$0")/lib.sh"
e2e_init gl2_scene
e2e_need xdotool xwd pnmtopng
GL2=$(e2e_program gl2)
OUT="$COOPWELL_BIN_DIR/screenshots"
mkdir -p "$OUT"
fail() { e2e_fail "$(echo -e "$*")"; }

e2e_start_xvfb 800x600x24
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

# The window's contents as an 8-bit binary PPM.
window_ppm() { e2e_screenshot "$1" "$WID"; }

# Reads "x y colour" lines and prints those whose pixel in the PPM $1 has another colour
# (other than a duck's), all in one pass over the picture.
# Colours: green, purple, yellow, cyan, black.
misses() {
  shot pixels "$1" | awk '
    BEGIN { want["green"] = "00ff00"; want["purple"] = "ff00ff"; want["yellow"] = "ffff00"
            want["cyan"] = "00ffff"; want["black"] = "000000" }
    # A duck walking in front of a tile hides it: cyan is never a miss.
    $4 != want[$3] && $4 != "00ffff" { print $1, $2, $3, "got", $4 }'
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

# The pixels of the wall's hue (no red, no blue) within 3 of a green level in the PPM $1.
wall_pixels() {
  shot colours "$1" | awk -v g="$2" '
    function hex(s) { return index("0123456789abcdef", substr(s, 1, 1)) * 16 + index("0123456789abcdef", substr(s, 2, 1)) - 17 }
    substr($1, 1, 2) == "00" && substr($1, 5, 2) == "00" {
      v = hex(substr($1, 3, 2)); if (v >= g - 3 && v <= g + 3) n += $2 }
    END { print n + 0 }'
}

# The green of a wall face with model normal (nx, ny, nz) under the turn a and tilt b: the
# normal turned as the camera turns the scene, lit by the head-light along the view axis
# (ambient 0.4, as in gl2.h).
face_green() {
  awk -v a="$1" -v b="$2" -v nx="$3" -v ny="$4" -v nz="$5" 'BEGIN {
    # model y is the depth, z the height; turn about the vertical, then tilt.
    x = nx; y = nz; z = ny
    z2 = -sin(a) * x + cos(a) * z
    toward = -(-sin(b) * y + cos(b) * z2)
    if (toward < 0) toward = 0
    printf "%d\n", 255 * (0.4 + 0.6 * toward) + 0.5 }'
}

start() {
  e2e_spawn "$GL2" "$@"
  GPID=$E2E_PID
  WID=$(e2e_wait_window coopwell)
  e2e_focus "$WID"
  sleep 0.5
}

key() { xdotool key --window "$WID" --delay 40 "$@"; }

# The fixed-function path also on a driver with nothing beyond OpenGL 1.1, where it draws from
# client-side arrays.
for path in shaders fixed fixed-gl1.1; do
  args=()
  [[ $path == fixed* ]] && args=(s)
  unset MESA_GL_VERSION_OVERRIDE
  [[ $path == *-gl* ]] && export MESA_GL_VERSION_OVERRIDE=${path#*-gl}
  start "${args[@]}"
  expected_tiles >"$E2E_TMP/tiles"

  window_ppm "$E2E_TMP/flat.ppm"
  bad=$(misses "$E2E_TMP/flat.ppm" <"$E2E_TMP/tiles")
  [[ -z $bad ]] || fail "$path: flat view tiles:\n$bad"
  pnmtopng "$E2E_TMP/flat.ppm" >"$OUT/gl2-$path-flat.png"

  # Turning keys in the flat view leave it flat.
  key f f t t h g
  sleep 0.3
  window_ppm "$E2E_TMP/flat2.ppm"
  bad=$(misses "$E2E_TMP/flat2.ppm" <"$E2E_TMP/tiles")
  [[ -z $bad ]] || fail "$path: turning keys moved the flat view:\n$bad"

  # The hand-turned perspective view: the scene moves, and turns further with the keys.
  key i
  sleep 0.3
  window_ppm "$E2E_TMP/persp.ppm"
  n=$(misses "$E2E_TMP/persp.ppm" <"$E2E_TMP/tiles" | wc -l)
  ((n > $(wc -l <"$E2E_TMP/tiles") / 2)) || fail "$path: perspective view looks flat ($n moved)"
  pnmtopng "$E2E_TMP/persp.ppm" >"$OUT/gl2-$path-perspective.png"
  key f t
  sleep 0.3
  window_ppm "$E2E_TMP/turned.ppm"
  pnmtopng "$E2E_TMP/turned.ppm" >"$OUT/gl2-$path-turned.png"
  cmp -s "$E2E_TMP/persp.ppm" "$E2E_TMP/turned.ppm" &&
    fail "$path: turning keys did not turn the perspective view"
  # Each press and each release turns by 0.2: turned 0.4 and tilted 0.4 to show the tops.
  front=$(face_green 0.4 0.4 0 -1 0) top=$(face_green 0.4 0.4 0 0 1)
  ((front - top > 30)) || fail "the turned view's faces should differ: front $front, top $top"
  n_front=$(wall_pixels "$E2E_TMP/turned.ppm" "$front")
  n_top=$(wall_pixels "$E2E_TMP/turned.ppm" "$top")
  n_flat=$(wall_pixels "$E2E_TMP/turned.ppm" 255)
  e2e_note "$path: turned walls: $n_front pixels at the fronts' green $front, $n_top at the tops' $top, $n_flat in full green"
  ((n_front > 2000 && n_top > 2000)) || fail "$path: the turned walls are not shaded by face"
  ((n_flat < n_front / 10)) || fail "$path: the turned walls are still one flat green"
  # Both paths shade alike: the same counts within a few per cent (the ducks move).
  if [[ $path == shaders ]]; then
    shaders_front=$n_front shaders_top=$n_top
  else
    for pair in "$n_front $shaders_front fronts" "$n_top $shaders_top tops"; do
      read -r mine theirs what <<<"$pair"
      ((mine * 100 > theirs * 95 && mine * 100 < theirs * 105)) ||
        fail "the paths shade the walls' $what apart: $mine fixed, $theirs shaders"
    done
  fi

  # Back to flat, then hold "o" for the spinning view.
  key i
  xdotool keydown --window "$WID" o
  sleep 0.6
  window_ppm "$E2E_TMP/spin.ppm"
  xdotool keyup --window "$WID" o
  pnmtopng "$E2E_TMP/spin.ppm" >"$OUT/gl2-$path-spinning.png"
  sleep 0.3
  window_ppm "$E2E_TMP/flat3.ppm"
  bad=$(misses "$E2E_TMP/flat3.ppm" <"$E2E_TMP/tiles")
  [[ -z $bad ]] || fail "$path: releasing o did not return to the flat view:\n$bad"

  key q
  e2e_wait_exit "$GPID" 5
  e2e_expect_eq "$E2E_STATUS" 0 "$path: exit status after q"
  grep -q "Error" "$E2E_TMP/err" && fail "$path: $(cat "$E2E_TMP/err")"
done
unset MESA_GL_VERSION_OVERRIDE

# The usage line, before anything is started.
e2e_expect_eq "$(DISPLAY='' "$GL2" 3 -h | head -1)" "Usage: coopwell -123456789fs" "usage line"

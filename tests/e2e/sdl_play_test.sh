#!/usr/bin/env bash
# coopwell-sdl as a player meets it: the first screen shows layout 1 in the game's colours, the
# farmer walks while "." is held and makes his walking sound, "l" skips to layout 2 and "q"
# quits with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_play
e2e_need xdotool od awk
e2e_start_xvfb

# The default window is 640 x 480: every picture pixel a 4 x 2 block, with the picture rows that
# the 4:3 window leaves out above the map. Map row r (0 at the bottom) starts at window row
# 88 + 16 * (24 - r) and column c at window column 32 * c; row 0 is cut short and always empty.
MAP_TOP=88

# The map as it looks on screen: one letter per tile, rows 24 down to 1, by its most frequent
# colour: g green (walls), p purple (ladders, grain), y yellow (eggs), . empty.
map_letters() {
  shot tile-colours "$1" 0 "$MAP_TOP" 32 16 20 24
}

# A layout drawn as text (row 24 first; = wall, H ladder, o egg, . grain, | lift shaft, a digit
# a duck's start tile) turned into the letters a player should see on each tile.
expected_letters() {
  awk '{
    line = substr($0 "                    ", 1, 20); out = ""
    for (i = 1; i <= 20; i++) {
      ch = substr(line, i, 1)
      out = out (ch == "=" ? "g" : ch == "H" ? "p" : ch == "." ? "P" : ch == "o" ? "y" : ".")
    }
    print out
  }' | head -24
}

# Compares the screen's letters with a layout, except on the tiles listed in "c0 c1 r0 r1"
# rectangles (where the farmer, the ducks and the cage may be, drawn over the map).
compare_map() {
  local got=$1 want=$2 what=$3
  shift 3
  local masks="$*"
  local bad
  bad=$(paste -d' ' <(echo "$got") <(echo "$want") | awk -v masks="$masks" -v loose="${LOOSE:-0}" '
    BEGIN { n = split(masks, m, " ") }
    {
      row = 24 - (NR - 1)
      for (c = 0; c < 20; c++) {
        masked = 0
        for (k = 1; k + 3 <= n; k += 4)
          if (c >= m[k] && c <= m[k + 1] && row >= m[k + 2] && row <= m[k + 3]) masked = 1
        g = substr($1, c + 1, 1); w = substr($2, c + 1, 1)
        # P: grain, purple; in a game that has played on (LOOSE) a duck may have eaten it,
        # and a duck (cyan) may stand on any tile.
        if (w == "P") w = (loose && g == ".") ? "." : "p"
        if (loose && g == "c") masked = 1
        if (!masked && g != w) printf "tile (%d,%d): got %s want %s\n", c, row, g, w
      }
    }')
  if [[ -n "$bad" ]]; then
    echo "screen:" >&2
    echo "$got" >&2
    echo "layout:" >&2
    echo "$want" >&2
    e2e_fail "$what differs from its layout: $(echo "$bad" | head -10 | tr '\n' ';')"
  fi
}

LAYOUT1='
              H
             oH1.   o.    o
            ==H== ====== ==
              H
              H
              H  o.
           o0 H ===
          ====H        .
              H       ==
              H     ==
          H   H  o==
         oH2. H ==    . o
         =H===H=     =====
          H   H
          H   H
          H   H   H    H
        o H .3H   H o. H o
        ======H===H====H==
              H   H    H
              H   H    H
              H   H    H
         . o  H   H4.  H
       ===================='
LAYOUT2='
           H    H       H
           H 0o H  .4 o H o
           H====H= =====H==
           H    H       H
           H    H       H
         H H H  H   H   H
       . H H Ho H.  H   H
       ==H===H==H= =H======
         H   H  H   H
         H   H  H   H
         H   H  H   H   H
       o H   Ho H 3 H   H2o
       ==H= =H======== =H==
         H   H          H
         H   H          H
         H   H  H       H
       o H o H  H   o  .H
       ==H==== =H= === =H==
         H      H       H
         H      H       H
         H      H       H
       .1H. o   H  o  . H
       ==== ==============='
# Row 24 (empty on both layouts) is the opening line; the 7 columns of indentation go.
layout_text() { echo "$1" | cut -c8-; }

# Tiles where something moves over the map: the farmer's start (7..8, 2..4), the cage and the
# big duck in the top left corner, and a tile around each live duck's start.
FARMER_MASK="7 8 2 4"
CAGE_MASK="0 3 20 24"
duck_mask() { echo "$(($1 - 1)) $(($1 + 1)) $(($2 - 1)) $(($2 + 3))"; }

audio="$E2E_TMP/audio.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"

# ---- The first screen: layout 1 --------------------------------------------------------------
# The program stopped after its first frame (tests/e2e/freeze_frame, preloaded), its picture
# handed to the X server again: however slowly a busy machine maps the window, the ducks are
# still at their start.
e2e_spawn env SDL_AUDIODRIVER=dummy FREEZE_FRAME=1 FREEZE_SHOW=1 FREEZE_MARK="$E2E_TMP/frozen" \
  LD_PRELOAD="$COOPWELL_BIN_DIR/tests/e2e/freeze_frame.so" "$(e2e_program sdl)"
win=$(e2e_wait_window coopwell)
read -r _ _ w h < <(e2e_window_geometry "$win")
e2e_expect_eq "${w}x$h" 640x480 "default window size"
e2e_wait_until 30 test -e "$E2E_TMP/frozen"
e2e_screenshot "$E2E_TMP/first.ppm" "$win"
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null
e2e_save_png "$E2E_TMP/first.ppm" first-screen
# The masks are lists of numbers, split on purpose.
# shellcheck disable=SC2086,SC2046
compare_map "$(map_letters "$E2E_TMP/first.ppm")" "$(layout_text "$LAYOUT1" | expected_letters)" \
  "layout 1" $FARMER_MASK $CAGE_MASK $(duck_mask 5 17) $(duck_mask 8 22)

# The ladder of column 11 at row 4, pixel for pixel: two rails and a rung in its fifth row.
ladder=$(shot sample "$E2E_TMP/first.ppm" $((32 * 11 + 1)) $((MAP_TOP + 16 * 20)) 8 8 4 2)
e2e_expect_eq "$(echo "$ladder" | tr '\n' ' ')" \
  ".p....p. .p....p. .p....p. .p....p. .pppppp. .p....p. .p....p. .p....p. " "ladder tile (11,4)"

# The score line is purple, both ducks cyan, the farmer and the cage yellow.
count() { shot find "$@" | awk '{ print $1 }'; }
(($(count "$E2E_TMP/first.ppm" ff00ff 0 0 640 44) > 2000)) || e2e_fail "no purple score line"
(($(count "$E2E_TMP/first.ppm" 00ffff 128 $((MAP_TOP + 16 * 5 - 16)) 96 80) > 20)) ||
  e2e_fail "duck 0 is not drawn in cyan near tile (5,17)"
(($(count "$E2E_TMP/first.ppm" 00ffff 224 $((MAP_TOP - 16)) 96 80) > 20)) ||
  e2e_fail "duck 1 is not drawn in cyan near tile (8,22)"
(($(count "$E2E_TMP/first.ppm" ffff00 0 44 96 96) > 100)) || e2e_fail "no yellow cage"
(($(count "$E2E_TMP/first.ppm" 0000ff) == 0)) || e2e_fail "colours outside the game's palette"

# ---- Walking right ---------------------------------------------------------------------------
# His yellow between columns 6 and 19 of rows 2 to 4 (no egg lies there on layout 1).
farmer_left() {
  shot find "$1" ffff00 192 $((MAP_TOP + 16 * 20)) 448 48 | awk '{ print $1 ? $2 : -1 }'
}
x_before=$(farmer_left "$E2E_TMP/first.ppm")
((x_before >= 240 && x_before < 272)) || e2e_fail "farmer not at his start: left edge $x_before"
# The game played: the farmer has stood at his start until the key.
e2e_spawn "$(e2e_program sdl)"
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
e2e_key_hold period 600
sleep 0.2
e2e_screenshot "$E2E_TMP/walked.ppm" "$win"
e2e_save_png "$E2E_TMP/walked.ppm" walked-right
x_after=$(farmer_left "$E2E_TMP/walked.ppm")
# One unit (4 window pixels) per 30 ms frame: about 20 units in 0.6 s.
((x_after >= x_before + 32 && x_after <= x_before + 200)) ||
  e2e_fail "the farmer did not walk right: left edge $x_before, then $x_after"
e2e_note "farmer walked from window column $x_before to $x_after"

# ---- Level skip: layout 2 --------------------------------------------------------------------
# The key acts on its release; the new level is laid out at the end of that frame. The last of
# the tries below reports what differs.
# The game plays on while the screenshots are taken, slowly on a busy machine: the ducks walk
# off their starts and eat grain, so a duck's cyan or an eaten grain is no difference here.
e2e_key_tap l
export LOOSE=1
layout2_masks="$FARMER_MASK $CAGE_MASK $(duck_mask 6 22) $(duck_mask 1 2) $(duck_mask 18 12)"
for _ in 1 2 3 4 5 6 7 8 9 10; do
  sleep 0.3
  e2e_screenshot "$E2E_TMP/layout2.ppm" "$win"
  # shellcheck disable=SC2086
  (compare_map "$(map_letters "$E2E_TMP/layout2.ppm")" "$(layout_text "$LAYOUT2" | expected_letters)" \
    "layout 2" $layout2_masks) 2>/dev/null && break
done
e2e_save_png "$E2E_TMP/layout2.ppm" layout-2
# shellcheck disable=SC2086
compare_map "$(map_letters "$E2E_TMP/layout2.ppm")" "$(layout_text "$LAYOUT2" | expected_letters)" \
  "layout 2 after the level-skip key" $layout2_masks

# ---- The walking sound -----------------------------------------------------------------------
# The disk audio driver writes what the game plays: 16-bit little-endian samples. The first
# sound of the game is the walking tone from a synthesiser in its start state: one sample of
# -16383, six half-periods of 84 samples at +-16383, then five at +-8191, then silence.
runs=$(od -An -v -td2 -w2 "$audio" | awk '
  { v = $1 + 0 }
  NR == 1 { p = v; n = 0 }
  { if (v == p) n++; else { print p, n; p = v; n = 1 } }
  END { print p, n }')
first_sound=$(echo "$runs" | awk '$1 != 0 { on = 1 } on && $1 == 0 { exit } on { printf "%s*%s ", $1, $2 }')
e2e_expect_eq "$first_sound" \
  "-16383*1 16383*84 -16383*84 16383*84 -16383*84 16383*84 -16383*84 8191*84 -8191*84 8191*84 -8191*84 8191*84 " \
  "the first sound played (the walking tone)"
beeps=$(echo "$runs" | awk '$1 == 16383 && $2 == 84 { n++ } END { print n + 0 }')
((beeps >= 3 * 5)) || e2e_fail "only $beeps full-volume half-periods: fewer than 5 walking beeps"
e2e_note "walking tone found; $beeps full-volume half-periods of 84 samples"

# ---- Quit ------------------------------------------------------------------------------------
e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "exit status after q"
e2e_note "pass"

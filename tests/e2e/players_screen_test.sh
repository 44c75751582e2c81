#!/usr/bin/env bash
# The score line of the two sprite programs with several players, as a player sees it in Xvfb:
# one score box per player, the one in play marked by its inked box (its digits cut out of it),
# the others' scores in the score line's purple on black; one player looks as ever. The two
# programs side by side, each on an X server of its own.
source "$(dirname "$0")/lib.sh"
e2e_init players_screen
e2e_need xdotool pamscale pnmtoplainpnm pnmtopng
export SDL_AUDIODRIVER=dummy
sdl=$(e2e_program sdl)
gl=$(e2e_program gl)

# purple_in_boxes FILE: for each of the four score boxes (31 units from x = 27 + 34 n, the top
# 9 rows of the picture), the purple units in it, as "n1 n2 n3 n4".
purple_in_boxes() {
  awk '
    { for (i = 1; i <= NF; i++) { if ($i ~ /^#/) break; v[n++] = $i } }
    END {
      w = v[1]
      out = ""
      for (b = 0; b < 4; b++) {
        count = 0
        for (y = 0; y < 9; y++)
          for (x = 27 + 34 * b; x < 27 + 34 * b + 31; x++) {
            k = 4 + 3 * (y * w + x)
            if (v[k] == 255 && v[k + 1] == 0 && v[k + 2] == 255) count++
          }
        out = out (b ? " " : "") count
      }
      print out
    }' "$1"
}

# shot PROGRAM PLAYERS: the boxes' purple counts of the program's first picture at scale 1.
shot_boxes() {
  local program=$1 players=$2 name
  name=$(basename "$program")-$players
  e2e_spawn "$program" 1 --players "$players"
  local win
  win=$(e2e_wait_window coopwell)
  sleep 1
  e2e_screenshot "$E2E_TMP/$name.ppm" "$win"
  kill "$E2E_PID" 2>/dev/null
  e2e_wait_exit "$E2E_PID"
  pamscale -xsize 160 -ysize 240 -nomix "$E2E_TMP/$name.ppm" 2>/dev/null | pnmtoplainpnm >"$E2E_TMP/$name.plain"
  [[ $players == 3 ]] && e2e_save_png "$E2E_TMP/$name.ppm" "$name" >&2
  purple_in_boxes "$E2E_TMP/$name.plain"
}

# boxes PROGRAM: three players' boxes, and one player's.
boxes() {
  local program=$1 what a b c d a1 b1 c1 d1
  e2e_start_xvfb
  what=$(basename "$program")
  read -r a b c d < <(shot_boxes "$program" 3)
  e2e_note "$what --players 3: purple units in the four boxes: $a $b $c $d"
  # In play: the box inked, the six digits cut out of it. Waiting: only the digits, "000000".
  ((a > 150)) || e2e_fail "$what: player 1's box is not marked ($a)"
  ((b > 20 && b < 100)) || e2e_fail "$what: player 2's score is not shown on black ($b)"
  e2e_expect_eq "$c" "$b" "$what: players 2 and 3 look alike"
  e2e_expect_eq "$d" 0 "$what: no fourth box"
  read -r a1 b1 c1 d1 < <(shot_boxes "$program" 1)
  e2e_expect_eq "$a1" "$a" "$what: the box in play with one player"
  e2e_expect_eq "$b1 $c1 $d1" "0 0 0" "$what: no other boxes with one player"
}
e2e_part sdl boxes "$sdl"
e2e_part gl boxes "$gl"
e2e_wait_parts
e2e_note "PASS"

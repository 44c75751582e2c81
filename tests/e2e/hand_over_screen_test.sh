#!/usr/bin/env bash
# The hand-over between two players' turns as a player meets it in the window programs (Xvfb):
# in a game of two, player 1 skips to the ninth level, where the big duck soon takes a life;
# the game then holds under the banner "PLAYER 2" (compared unit by unit with the picture
# below), runs no frame while it holds, and goes on with a game key. In coopwell-gl2 on both
# paths, and in coopwell-gl, side by side (each on an X server of its own).
source "$(dirname "$0")/lib.sh"
e2e_init hand_over_screen
e2e_need xdotool
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11

# The banner at scale 2, one letter a playfield unit (4 x 2 pixels): white ink (w) on its black
# box (.), from its top-left corner at (46, 111), 68 units by 22.
banner=$(
  cat <<'PICTURE'
....................................................................
....................................................................
..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..
..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..
..ww....wwww..wwwwwwww..wwww..ww..ww......ww....wwwwwwwwwwww..wwww..
..ww....wwww..wwwwwwww..wwww..ww..ww......ww....wwwwwwwwwwww..wwww..
..ww..ww..ww..wwwwww..ww..ww..ww..ww..wwwwww..ww..wwwwwwww..ww..ww..
..ww..ww..ww..wwwwww..ww..ww..ww..ww..wwwwww..ww..wwwwwwww..ww..ww..
..ww..ww..ww..wwwwww..ww..ww..ww..ww..wwwwww..ww..wwwwwwwwwwww..ww..
..ww..ww..ww..wwwwww..ww..ww..ww..ww..wwwwww..ww..wwwwwwwwwwww..ww..
..ww....wwww..wwwwww......wwww..wwww....wwww....wwwwwwwwwwww..wwww..
..ww....wwww..wwwwww......wwww..wwww....wwww....wwwwwwwwwwww..wwww..
..ww..wwwwww..wwwwww..ww..wwww..wwww..wwwwww..ww..wwwwwwww..wwwwww..
..ww..wwwwww..wwwwww..ww..wwww..wwww..wwwwww..ww..wwwwwwww..wwwwww..
..ww..wwwwww..wwwwww..ww..wwww..wwww..wwwwww..ww..wwwwwwww..wwwwww..
..ww..wwwwww..wwwwww..ww..wwww..wwww..wwwwww..ww..wwwwwwww..wwwwww..
..ww..wwwwww......ww..ww..wwww..wwww......ww..ww..wwwwwwww......ww..
..ww..wwwwww......ww..ww..wwww..wwww......ww..ww..wwwwwwww......ww..
..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..
..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..
....................................................................
....................................................................
PICTURE
)

# banner_region FILE: the banner's place in a screenshot, sampled a unit apart.
banner_region() { shot sample "$1" $((4 * 46 + 2)) $((2 * (240 - 111) + 1)) 68 22 4 2; }

# shows_player_2: the window shows the banner now.
shows_player_2() {
  e2e_screenshot "$E2E_TMP/now.ppm" "$win"
  [[ $(banner_region "$E2E_TMP/now.ppm") == "$banner" ]]
}
shows_no_banner() {
  e2e_screenshot "$E2E_TMP/now.ppm" "$win"
  [[ $(banner_region "$E2E_TMP/now.ppm") != "$banner" ]]
}
# game_moved: the window's picture is no longer on-a.ppm (the game goes on).
game_moved() {
  e2e_screenshot "$E2E_TMP/on-b.ppm" "$win"
  [[ $(shot compare "$E2E_TMP/on-a.ppm" "$E2E_TMP/on-b.ppm") != same ]]
}

# within SECONDS CHECK: runs CHECK until it succeeds, for at most SECONDS of the clock (each
# check takes a screenshot, which is slow on a loaded machine).
within() {
  local end=$((SECONDS + $1))
  until "$2"; do
    ((SECONDS < end)) || e2e_fail "$what: timed out after $1 s waiting for $2"
    sleep 0.2
  done
}

# hand_over PROGRAM OPTION: the hand-over in coopwell-PROGRAM (with OPTION unless it is "-" or
# "shaders").
hand_over() {
  local program=$1 option=$2 opts=() t=$E2E_TMP pid
  e2e_start_xvfb 1024x768x24
  [[ $option == s ]] && opts=(s)
  what="coopwell-$program${opts[*]:+ ${opts[*]}}"
  e2e_spawn "$(e2e_program "$program")" "${opts[@]}" --players 2
  pid=$E2E_PID
  win=$(e2e_wait_window coopwell 30)
  e2e_focus "$win"
  sleep 0.5
  # Eight level skips, each released in a frame of its own.
  for _ in 1 2 3 4 5 6 7 8; do
    xdotool key --window "$win" l
    sleep 0.4
  done
  within 120 shows_player_2
  e2e_save_png "$E2E_TMP/now.ppm" "$program-${option}-player-2"
  # Held: nothing moves.
  e2e_screenshot "$t/held-a.ppm" "$win"
  sleep 1
  e2e_screenshot "$t/held-b.ppm" "$win"
  [[ $(shot compare "$t/held-a.ppm" "$t/held-b.ppm") == same ]] ||
    e2e_fail "$what: the game ran on under the banner"
  # A game key: the banner goes, and the game goes on.
  xdotool key --window "$win" Right
  within 20 shows_no_banner
  e2e_screenshot "$t/on-a.ppm" "$win"
  within 20 game_moved
  xdotool key --window "$win" q
  e2e_wait_exit "$pid" 10
  e2e_expect_eq "$E2E_STATUS" 0 "$what: exit status after q"
  e2e_note "$what: PLAYER 2 shown at the hand-over, held, and gone on with a key"
}

for case in "gl2 shaders" "gl2 s" "gl -"; do
  read -r program option <<<"$case"
  e2e_part "$program-$option" hand_over "$program" "$option"
done
e2e_wait_parts
e2e_note "PASS"

#!/usr/bin/env bash
# F12 in the three window programs, played in Xvfb: the PNG it saves in the pictures folder is
# the window's screenshot pixel for pixel (paused, so that the picture holds still; coopwell-gl2
# with its camera turned), the path is said on stderr, two presses in a second give two files;
# in coopwell-curses (tmux) the screen saved as text with its colours, said at the end;
# ~/Pictures/coopwell is the folder when no other is named, and a folder that cannot be made is
# reported while the game goes on. Each program, and each folder case, on its own side by side.
source "$(dirname "$0")/lib.sh"
e2e_init screenshot
e2e_need xdotool pngtopnm
export SDL_AUDIODRIVER=dummy

white() { shot find "$1" ffffff | awk '{ print $1 }'; }
banner_shown() {
  e2e_screenshot "$t/banner.ppm" "$win"
  (($(white "$t/banner.ppm") > 500))
}
# count FOLDER: the PNGs in it; has COUNT FOLDER: that many.
count() { compgen -G "$1/*.png" | wc -l; }
has() { [[ $(count "$2") -eq $1 ]]; }
has_text() { [[ $(compgen -G "$2/*.ans" | wc -l) -eq $1 ]]; }
# The newest PNG there is the window's picture, once the flash is over.
same_as_window() {
  pngtopnm "$1" >"$t/saved.ppm" 2>/dev/null || return 1
  e2e_screenshot "$t/window.ppm" "$win"
  [[ $(shot compare "$t/saved.ppm" "$t/window.ppm") == same ]]
}

# check NAME KEYS PROGRAM ARGS...: F12 in a paused game, then twice in a row.
check() {
  local t=$E2E_TMP
  local name=$1 keys=$2 pics=$t/pics-$1
  shift 2
  e2e_start_xvfb
  XDG_PICTURES_DIR=$pics e2e_spawn "$@"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  sleep 1
  # KEYS is a list of key names, split on purpose.
  # shellcheck disable=SC2086
  [[ -n $keys ]] && xdotool key --delay 100 $keys
  xdotool key p
  for _ in $(seq 50); do banner_shown && break; sleep 0.1; done
  xdotool key F12
  e2e_wait_until 10 has 1 "$pics/coopwell"
  local shot_file
  shot_file=$(compgen -G "$pics/coopwell/coopwell-*.png")
  e2e_wait_until 5 same_as_window "$shot_file"
  e2e_save_png "$t/saved.ppm" "$name"
  e2e_wait_until 5 grep -q "^screenshot: $shot_file\$" "$t/err"
  read -r w h < <(shot size "$t/saved.ppm")
  read -r _ _ ww wh < <(e2e_window_geometry "$win")
  e2e_expect_eq "$w x $h" "$ww x $wh" "$name: the PNG's size is the window's"
  [[ $(basename "$shot_file") =~ ^coopwell-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}(-[0-9]+)?\.png$ ]] ||
    e2e_fail "$name: the file's name: $shot_file"
  # Two presses at once: two more files, none replaced.
  xdotool key F12 key F12
  e2e_wait_until 10 has 3 "$pics/coopwell"
  e2e_expect_eq "$(grep -c '^screenshot: ' "$t/err")" 3 "$name: three paths said"
  e2e_note "$name: $(cd "$pics/coopwell" && echo *)"
  xdotool key q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "$name: exit status"
}

e2e_part sdl check coopwell-sdl "" "$(e2e_program sdl)"
e2e_part sdl-scale3 check coopwell-sdl-scale3 "" "$(e2e_program sdl)" 3
e2e_part gl check coopwell-gl "" "$(e2e_program gl)"
# The perspective view, turned and tilted: the PNG shows the camera as it is.
e2e_part gl2 check coopwell-gl2 "i f f t" "$(e2e_program gl2)"

# coopwell-curses: the screen as text with its colours, beside the others.
curses() {
  local t=$E2E_TMP pics saved sgr
  pics=$t/pics-curses
  CURSES_ENV="XDG_PICTURES_DIR=$pics" CURSES_ARGS="2>$t/curses.err" e2e_curses_start
  e2e_curses_keys p
  e2e_wait_until 5 grep -q Paused < <(e2e_curses_screen)
  e2e_curses_keys F12
  e2e_wait_until 10 has_text 1 "$pics/coopwell"
  saved=$(compgen -G "$pics/coopwell/coopwell-*.ans")
  # Its letters are the screen's, line for line (trailing blanks left out).
  e2e_expect_eq "$(sed 's/\x1b\[[0-9;]*m//g' "$saved")" "$(e2e_curses_screen | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')" \
    "coopwell-curses: the saved screen's text"
  # And its colours: walls green, ladders and grain magenta, the farmer and eggs bold yellow.
  for sgr in '0;32m==' '0;35mII' '0;1;33m'; do
    grep -qF $'\e['"$sgr" "$saved" || e2e_fail "coopwell-curses: no ESC[$sgr in the saved screen"
  done
  e2e_curses_keys F12 F12
  e2e_wait_until 10 has_text 3 "$pics/coopwell"
  e2e_curses_keys q
  e2e_curses_wait_exit q
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-curses: exit status"
  e2e_expect_eq "$(grep -c "^screenshot: $pics/coopwell/coopwell-.*\.ans\$" "$t/curses.err")" 3 \
    "coopwell-curses: the three files said at the end"
  e2e_note "coopwell-curses: $(cd "$pics/coopwell" && echo *)"
}
e2e_part curses curses

# No folder named: ~/Pictures/coopwell (xdg-user-dir, where installed, answers with the home
# folder for a user without folder settings).
home_folder() {
  local t=$E2E_TMP
  e2e_start_xvfb
  mkdir -p "$t/home"
  HOME=$t/home XDG_CONFIG_HOME=$t/home/.config e2e_spawn "$(e2e_program sdl)"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  xdotool key F12
  e2e_wait_until 10 has 1 "$t/home/Pictures/coopwell"
  xdotool key q
  e2e_wait_exit "$E2E_PID"
}
e2e_part home home_folder

# A pictures "folder" that is a file: said, nothing written, the game goes on.
not_a_folder() {
  local t=$E2E_TMP
  e2e_start_xvfb
  echo "not a folder" >"$t/blocker"
  XDG_PICTURES_DIR=$t/blocker e2e_spawn "$(e2e_program sdl)"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  xdotool key F12
  e2e_wait_until 10 grep -q "^screenshot not saved: cannot make $t/blocker/coopwell: Not a directory\$" "$t/err"
  kill -0 "$E2E_PID" || e2e_fail "the game ended after a screenshot failed"
  e2e_expect_eq "$(cat "$t/blocker")" "not a folder" "the file in the folder's place"
  xdotool key q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "exit status after a failed screenshot"
}
e2e_part not-a-folder not_a_folder
e2e_wait_parts
e2e_note "pass"

#!/usr/bin/env bash
# Pause, mute and full screen in the three SDL programs, played in Xvfb: "p" stops everything
# (two screenshots a second apart are the same, the timer included), shows the PAUSED banner and
# plays silence, and "p" or a game key goes on; the window losing the focus pauses; "m" silences
# the sound while the game goes on; F11 and Alt+Enter switch to full screen and back.
# The three programs, and the mute in coopwell-sdl, play side by side, each on an X server and
# with a sound file of its own.
source "$(dirname "$0")/lib.sh"
e2e_init sdl_comforts
e2e_need xdotool xlogo xprop cmp
export SDL_AUDIODRIVER=disk

# The banner's letters are the only white on the screen.
white() { shot find "$1" ffffff | awk '{ print $1 }'; }
audio_size() { stat -c %s "$SDL_DISKAUDIOFILE"; }
# Bytes FROM..TO of the recorded sound, less a margin for what the device had taken before: the
# count of nonzero bytes.
loud_bytes() {
  local from=$(($1 + 32768)) to=$2
  ((to > from)) || e2e_fail "too little sound recorded between bytes $1 and $2"
  tail -c +"$((from + 1))" "$SDL_DISKAUDIOFILE" | head -c "$((to - from))" | tr -d '\0' | wc -c
}
differ() { ! cmp -s "$1" "$2"; }

banner_shown() {
  e2e_screenshot "$E2E_TMP/banner.ppm" "$win"
  (($(white "$E2E_TMP/banner.ppm") > 500))
}

# Two screenshots a second apart, once the banner is up: the same picture, and silence.
expect_held() {
  local what=$1 size0 size1
  for _ in $(seq 50); do banner_shown && break; sleep 0.1; done
  sleep 0.2
  e2e_screenshot "$E2E_TMP/held1.ppm" "$win"
  size0=$(audio_size)
  sleep 1
  e2e_screenshot "$E2E_TMP/held2.ppm" "$win"
  size1=$(audio_size)
  cmp -s "$E2E_TMP/held1.ppm" "$E2E_TMP/held2.ppm" || {
    e2e_save_png "$E2E_TMP/held1.ppm" "$prog-$what-1"
    e2e_save_png "$E2E_TMP/held2.ppm" "$prog-$what-2"
    e2e_fail "coopwell-$prog $what: the picture changed within a second"
  }
  (($(white "$E2E_TMP/held1.ppm") > 500)) || {
    e2e_save_png "$E2E_TMP/held1.ppm" "$prog-$what"
    e2e_fail "coopwell-$prog $what: no PAUSED banner"
  }
  e2e_expect_eq "$(loud_bytes "$size0" "$size1")" 0 "coopwell-$prog $what: nonzero sound bytes"
}

# The game runs: the banner goes, and then the picture changes (the timer, the ducks) without
# it.
no_banner() {
  e2e_screenshot "$E2E_TMP/run1.ppm" "$win"
  (($(white "$E2E_TMP/run1.ppm") == 0))
}
moved() {
  e2e_screenshot "$E2E_TMP/run2.ppm" "$win"
  differ "$E2E_TMP/run1.ppm" "$E2E_TMP/run2.ppm"
}
expect_running() {
  local what=$1 i
  for ((i = 0; i < 50; i++)); do no_banner && break; sleep 0.1; done
  (($(white "$E2E_TMP/run1.ppm") == 0)) || {
    e2e_save_png "$E2E_TMP/run1.ppm" "$prog-$what"
    e2e_fail "coopwell-$prog $what: the banner stayed for 5 s"
  }
  for ((i = 0; i < 50; i++)); do moved && break; sleep 0.1; done
  differ "$E2E_TMP/run1.ppm" "$E2E_TMP/run2.ppm" ||
    e2e_fail "coopwell-$prog $what: nothing moved in 5 s"
  e2e_expect_eq "$(white "$E2E_TMP/run2.ppm")" 0 "coopwell-$prog $what: white pixels (banner)"
}

# The window in full screen: SDL takes away its size hints (with no window manager to make it
# larger, they are the sign that it switched).
full_screen() { ! xprop -id "$win" WM_NORMAL_HINTS | grep -q 'program specified minimum size'; }
windowed() { ! full_screen; }
# switch KEYS STATE: one press of KEYS, then waits until the window is in STATE (full_screen or
# windowed), the program still running.
switch() {
  xdotool key "$1"
  local i
  for ((i = 0; i < 100; i++)); do
    kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "coopwell-$prog ended on $1: $(cat "$E2E_TMP/err")"
    "$2" && return
    sleep 0.1
  done
  e2e_fail "coopwell-$prog: $1 did not make the window $2 in 10 s"
}

# comforts PROGRAM: pause, focus and full screen in coopwell-PROGRAM.
comforts() {
  prog=$1
  e2e_start_xvfb
  export SDL_DISKAUDIOFILE="$E2E_TMP/audio.raw"
  e2e_spawn "$(e2e_program "$prog")"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  expect_running "at the start"

  # ---- p pauses, p goes on ---------------------------------------------------------------------
  e2e_key_tap p
  expect_held "paused by p"
  e2e_save_png "$E2E_TMP/held1.ppm" "$prog-paused"
  e2e_key_tap p
  expect_running "after p again"

  # ---- A game key goes on, and counts: the farmer walks ---------------------------------------
  # (Held as above: waiting for the banner is enough here.)
  e2e_key_tap p
  for _ in $(seq 50); do banner_shown && break; sleep 0.1; done
  banner_shown || e2e_fail "coopwell-$prog paused again: no PAUSED banner"
  e2e_key_hold period 400
  expect_running "after a game key"

  # ---- Focus lost pauses; back in focus, p goes on ----------------------------------------------
  xlogo -geometry 100x100+0+0 2>/dev/null &
  local logo=$!
  e2e_track "$logo"
  local other
  other=$(e2e_wait_window xlogo)
  xdotool windowfocus --sync "$other" 2>/dev/null || xdotool windowfocus "$other"
  expect_held "without the focus"
  kill "$logo" 2>/dev/null
  e2e_focus "$win"
  sleep 0.3
  e2e_screenshot "$E2E_TMP/refocused.ppm" "$win"
  (($(white "$E2E_TMP/refocused.ppm") > 500)) || e2e_fail "coopwell-$prog: focus back went on"
  e2e_key_tap p
  expect_running "after the focus came back and p"

  # ---- F11 and Alt+Enter: full screen and back, playing on -------------------------------------
  local keys w h
  for keys in F11 alt+Return; do
    switch "$keys" full_screen
    switch "$keys" windowed
    read -r _ _ w h < <(e2e_window_geometry "$win")
    e2e_expect_eq "${w}x$h" 640x480 "coopwell-$prog window size after $keys twice"
  done
  expect_running "after the switches"
  # Switched while paused, the banner is shown again.
  e2e_key_tap p
  switch F11 full_screen
  switch F11 windowed
  expect_held "switched while paused"
  e2e_key_tap p
  expect_running "after the switches while paused"
  # SDL's disk driver announces itself, and a loaded machine may leave late frames' pictures
  # unshown (said at the end); nothing else is said.
  e2e_expect_eq "$(grep -Ev 'XDG_RUNTIME_DIR|^CRITICAL:|pictures not shown' "$E2E_TMP/err")" "" \
    "coopwell-$prog error output"

  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-$prog exit status after q"
  e2e_note "coopwell-$prog: pause, focus, full screen pass"
}

# ---- Mute: silence while the game goes on, the sound back after m again ---------------------------
# Walking plays its tone every few steps; the shared audio layer is the same in all three.
mute() {
  prog=sdl
  e2e_start_xvfb
  export SDL_DISKAUDIOFILE="$E2E_TMP/audio.raw"
  e2e_spawn "$(e2e_program sdl)"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  expect_running "before the mute"
  e2e_key_tap m
  sleep 0.1
  local size0 size1 loud
  size0=$(audio_size)
  e2e_screenshot "$E2E_TMP/mute1.ppm" "$win"
  e2e_key_hold period 1200
  e2e_screenshot "$E2E_TMP/mute2.ppm" "$win"
  # What the walk played reaches the recording a little later on a busy machine.
  sleep 1
  size1=$(audio_size)
  differ "$E2E_TMP/mute1.ppm" "$E2E_TMP/mute2.ppm" || e2e_fail "muted, the game did not go on"
  e2e_expect_eq "$(white "$E2E_TMP/mute2.ppm")" 0 "white pixels (banner) after the muted walk"
  e2e_expect_eq "$(loud_bytes "$size0" "$size1")" 0 "nonzero sound bytes while muted and walking"
  e2e_key_tap m
  sleep 0.1
  size0=$(audio_size)
  e2e_key_hold comma 1200
  sleep 1
  size1=$(audio_size)
  loud=$(loud_bytes "$size0" "$size1")
  ((loud > 1000)) || e2e_fail "after m again, walking made no sound ($loud nonzero bytes)"
  e2e_note "muted walk silent; unmuted walk $loud nonzero bytes"
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "exit status after q"
}

for prog in sdl gl gl2; do
  e2e_part "$prog" comforts "$prog"
done
e2e_part mute mute
e2e_wait_parts
e2e_note "pass"

#!/usr/bin/env bash
# coopwell-gl2's score line as a player sees it in Xvfb, on the shader path and the
# fixed-function path (s): over the top band of the flat view it is coopwell-gl's score line
# pixel for pixel, at the same frame of the same game: three players' scores and hats, the one in
# play marked, level, bonus and time; it changes when the farmer eats a grain; with the camera
# turned and tilted (keys i, f, t) it stays the same, upright over the turned scene. The frames
# are taken from a time demo stopped at a chosen frame (tests/e2e/freeze_frame, preloaded).
source "$(dirname "$0")/lib.sh"
e2e_init gl2_score
e2e_need xdotool pamcut
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11
freeze_lib=$COOPWELL_BIN_DIR/tests/e2e/freeze_frame.so
[[ -e $freeze_lib ]] || e2e_fail "build the target freeze_frame first"
replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
gl=$(e2e_program gl)
gl2=$(e2e_program gl2)
t=$E2E_TMP

# Three players; the first walks right onto the grain beside him (50 points at frame 41), then
# stands still.
printf 'version 2\nplayers 3\n0x01 0 60\n0x00 0 30\n' | "$replay" make "$t/grain.cwr" ||
  e2e_fail "make grain.cwr"

e2e_start_xvfb 1024x768x24

# shot_at OUT FRAME KEYS PROGRAM [OPTIONS...]: the window's picture after frame FRAME of the time
# demo, in OUT. KEYS (or -) are pressed before the first frame, which waits for them.
shot_at() {
  local out=$1 frame=$2 keys=$3 window
  shift 3
  rm -f "$t/mark" "$t/hold"
  local hold=()
  [[ $keys != - ]] && hold=(FREEZE_HOLD="$t/hold")
  e2e_spawn env FREEZE_FRAME="$frame" FREEZE_MARK="$t/mark" FREEZE_SHOW=1 "${hold[@]}" \
    LD_PRELOAD="$freeze_lib" "$@" --timedemo "$t/grain.cwr"
  window=$(e2e_wait_window coopwell 30)
  if [[ $keys != - ]]; then
    e2e_focus "$window"
    # shellcheck disable=SC2086
    xdotool key --window "$window" --delay 60 $keys
    sleep 0.3
    echo go >"$t/hold"
  fi
  e2e_wait_until 60 test -e "$t/mark"
  e2e_screenshot "$out" "$window"
  kill -KILL "$E2E_PID" 2>/dev/null
  wait "$E2E_PID" 2>/dev/null
}

# rows FILE TOP [HEIGHT]: those rows of the picture, as a PPM on standard output.
rows() {
  if (($# == 3)); then pamcut -top "$2" -height "$3" "$1"; else pamcut -top "$2" "$1"; fi 2>/dev/null
}

# same A B WHAT: the two PPMs are the same pixel for pixel.
same() {
  local verdict
  verdict=$(shot compare "$1" "$2")
  [[ $verdict == same ]] || e2e_fail "$3: $verdict"
}

# The score line is 21 playfield units, 42 rows at scale 2. coopwell-gl draws its cage's top row
# over the line's bottom row, so the two programs are compared on the 40 rows above it.
for frame in 10 60; do
  shot_at "$t/gl-$frame.ppm" "$frame" - "$gl"
  rows "$t/gl-$frame.ppm" 0 40 >"$t/gl-$frame.band"
  for path in shaders fixed; do
    opts=()
    [[ $path == fixed ]] && opts=(s)
    shot_at "$t/$path-$frame.ppm" "$frame" - "$gl2" "${opts[@]}"
    rows "$t/$path-$frame.ppm" 0 40 >"$t/$path-$frame.band"
    if ! cmp -s "$t/gl-$frame.band" "$t/$path-$frame.band"; then
      e2e_save_png "$t/gl-$frame.ppm" "gl-frame-$frame"
      e2e_save_png "$t/$path-$frame.ppm" "$path-frame-$frame"
      e2e_fail "$path, frame $frame: the score line is not coopwell-gl's: $(shot compare "$t/gl-$frame.band" "$t/$path-$frame.band")"
    fi
  done
done
e2e_save_png "$t/shaders-60.ppm" flat
cmp -s "$t/shaders-10.band" "$t/shaders-60.band" &&
  e2e_fail "the score line did not change when the grain was eaten"
# What changed: player 1's score (its box, 31 units from x = 27, the line's first 9 units), and
# the time; the other players' boxes stay as they were.
for box in 0 1 2; do
  x=$((4 * (27 + 34 * box)))
  rows "$t/shaders-10.ppm" 0 18 | pamcut -left "$x" -width 124 >"$t/box-10"
  rows "$t/shaders-60.ppm" 0 18 | pamcut -left "$x" -width 124 >"$t/box-60"
  if ((box == 0)); then
    cmp -s "$t/box-10" "$t/box-60" && e2e_fail "player 1's score did not change"
  else
    same "$t/box-10" "$t/box-60" "player $((box + 1))'s score box changed"
  fi
done
purple=$(shot find "$t/shaders-60.band" ff00ff | cut -d' ' -f1)
e2e_note "flat view: the score line is coopwell-gl's at frames 10 and 60 on both paths ($purple purple pixels)"

# Turned and tilted before the first frame: the same line over a scene seen from elsewhere.
for path in shaders fixed; do
  opts=()
  [[ $path == fixed ]] && opts=(s)
  shot_at "$t/$path-turned.ppm" 60 "i f t" "$gl2" "${opts[@]}"
  e2e_save_png "$t/$path-turned.ppm" "$path-turned"
  rows "$t/$path-turned.ppm" 0 42 >"$t/turned.band"
  rows "$t/$path-60.ppm" 0 42 >"$t/flat.band"
  same "$t/flat.band" "$t/turned.band" "$path: the score line over the turned view"
  rows "$t/$path-turned.ppm" 42 >"$t/turned.scene"
  rows "$t/$path-60.ppm" 42 >"$t/flat.scene"
  cmp -s "$t/flat.scene" "$t/turned.scene" && e2e_fail "$path: the keys did not turn the camera"
done
e2e_note "turned view: the score line the same on both paths"
e2e_note "PASS"

#!/usr/bin/env bash
# coopwell-replay render --view 3d: coopwell-gl2's picture drawn without a window (no DISPLAY at
# all) from the kept whole-level recording: frames and size of the animated PNG and the GIF; the
# first frame equal, pixel for pixel, to coopwell-gl2's window at that frame under Xvfb, in the
# flat view and in the turned view of key i; the GIF's first frame the same colours as the PNG's;
# the spinning camera turning the scene; a video with its sound; and where no
# offscreen OpenGL context can be had, one line saying what is missing and nothing written.
source "$(dirname "$0")/lib.sh"
e2e_init render_3d
e2e_need ffmpeg ffprobe xdotool

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
freeze=$COOPWELL_BIN_DIR/tests/e2e/freeze_frame.so
[[ -e $freeze ]] || e2e_fail "build the target freeze_frame first"
gl2=$(e2e_program gl2)
kept=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr
t=$E2E_TMP

# probe FILE ENTRIES: ffprobe's answer for the first stream, "a|b|c".
probe() {
  ffprobe -v error -count_frames -select_streams 0 -show_entries "stream=$2" -of \
    compact=nokey=1:print_section=0 "$1"
}
# frame FILE N OUT.ppm: picture N (from 0) of an animation, as every frame is shown.
frame() {
  ffmpeg -v error -y -i "$1" -vf "select=eq(n\,$2)" -fps_mode passthrough -frames:v 1 \
    -c:v ppm "$3" || e2e_fail "cannot take frame $2 of $1"
}
# render OUT ARGS...: the render, without any X display, its line checked.
render() {
  local out=$1 line
  shift
  line=$(env -u DISPLAY -u WAYLAND_DISPLAY "$replay" render "$kept" "$out" --view 3d "$@") ||
    e2e_fail "render $out $*: exit status $?"
  [[ $line == "$out: frames 1 to "* ]] || e2e_fail "render $out $*: said '$line'"
  compgen -G "$out.*" >/dev/null && e2e_fail "a temporary file was left beside $out"
  return 0
}

# background OUT ARGS...: render OUT ARGS... as a job of its own, while the test goes on; its
# pid in job[OUT]. rendered OUT: waits for it, failing where it failed.
declare -A job
background() {
  render "$@" >"$t/job-${1##*/}" 2>&1 &
  job[$1]=$!
  e2e_track "${job[$1]}"
}
rendered() {
  wait "${job[$1]}" || e2e_fail "$(cat "$t/job-${1##*/}")"
  cat "$t/job-${1##*/}"
}

# The two renders of the whole recording run while coopwell-gl2's windows are looked at.
start=$(date +%s.%N)
background "$t/game.png" --scale 2
background "$t/game.gif"

# ---- The first frame against coopwell-gl2's window -----------------------------------------------
e2e_start_xvfb 1024x768x24
# gl2_first OUT KEYS: coopwell-gl2's window after the first frame of the kept recording, KEYS (or
# -) pressed before that frame, which waits for them.
gl2_first() {
  local out=$1 keys=$2 hold=() window
  rm -f "$t/frozen" "$t/hold"
  [[ $keys != - ]] && hold=(FREEZE_HOLD="$t/hold")
  e2e_spawn env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 FREEZE_FRAME=1 \
    FREEZE_SHOW=1 FREEZE_MARK="$t/frozen" "${hold[@]}" LD_PRELOAD="$freeze" "$gl2" --replay "$kept"
  window=$(e2e_wait_window coopwell 30)
  if [[ $keys != - ]]; then
    e2e_focus "$window"
    xdotool key --window "$window" "$keys"
    sleep 0.3
    echo go >"$t/hold"
  fi
  e2e_wait_until 60 test -e "$t/frozen"
  e2e_screenshot "$out" "$window"
  kill -KILL "$E2E_PID" 2>/dev/null
  wait "$E2E_PID" 2>/dev/null
}
gl2_first "$t/gl2-first.ppm" -
e2e_save_png "$t/gl2-first.ppm" gl2-first-frame
# The turned camera is the perspective view that i gives, lit by the head-light.
gl2_first "$t/gl2-turned.ppm" i
e2e_save_png "$t/gl2-turned.ppm" gl2-turned-first-frame

# ---- The whole recording, at coopwell-gl2's window size (scale 2) -------------------------------
rendered "$t/game.png"
e2e_note "APNG of 859 frames at 640 x 480 (beside the GIF's) in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
# Truecolour: 8-bit RGB, no palette.
e2e_expect_eq "$(od -An -tx1 -j24 -N2 "$t/game.png" | tr -d ' ')" 0802 "APNG: 8-bit RGB"
e2e_expect_eq "$(probe "$t/game.png" width,height,nb_read_frames)" "640|480|859" \
  "APNG: size and frames"
frame "$t/game.png" 0 "$t/render-first.ppm"
e2e_save_png "$t/render-first.ppm" render-3d-first-frame
e2e_expect_eq "$(shot compare "$t/gl2-first.ppm" "$t/render-first.ppm")" same \
  "the 3D render's first frame against coopwell-gl2's first frame"
render "$t/turned.png" --scale 2 --camera turned --to 1
frame "$t/turned.png" 0 "$t/render-turned.ppm"
e2e_save_png "$t/render-turned.ppm" render-3d-turned-first-frame
e2e_expect_eq "$(shot compare "$t/gl2-turned.ppm" "$t/render-turned.ppm")" same \
  "the turned camera's first frame against coopwell-gl2's after i"
[[ $(shot compare "$t/render-turned.ppm" "$t/render-first.ppm") == same ]] &&
  e2e_fail "the turned camera's first frame is the flat view's"

# ---- The GIF: 256 colours a frame at most, which the flat view never needs -----------------------
rendered "$t/game.gif"
e2e_expect_eq "$(probe "$t/game.gif" width,height,nb_read_frames)" "320|240|859" \
  "GIF: size and frames"
render "$t/first.png" --to 1
frame "$t/game.gif" 0 "$t/gif-first.ppm"
frame "$t/first.png" 0 "$t/png-first.ppm"
e2e_expect_eq "$(shot compare "$t/png-first.ppm" "$t/gif-first.ppm")" same \
  "the GIF's first frame against the PNG's (exact colours)"

# ---- The spinning camera: the same game seen turned -------------------------------------------------
render "$t/spin.png" --camera spin --to 100
frame "$t/spin.png" 99 "$t/spin-100.ppm"
frame "$t/game.png" 99 "$t/flat-100.ppm"
e2e_save_png "$t/spin-100.ppm" render-3d-spin-frame-100
[[ $(shot compare "$t/spin-100.ppm" "$t/flat-100.ppm") == same ]] &&
  e2e_fail "the spinning camera's frame 100 is the flat view's"
# A lit, turned scene has more shades than a GIF frame can hold: chosen, not failed.
render "$t/spin.gif" --camera spin --to 100
e2e_expect_eq "$(probe "$t/spin.gif" nb_read_frames)" 100 "GIF of the spinning camera: frames"
# A video: the 3D pictures with the game's sound.
render "$t/clip.mp4" --to 100
e2e_expect_eq "$(ffprobe -v error -show_entries stream=codec_type,width,height -of csv=p=0 \
  "$t/clip.mp4" | tr '\n' ' ')" "video,320,240 audio " "MP4: its streams"

# ---- No offscreen OpenGL: one line, status 2, nothing written ---------------------------------------
echo "an older picture" >"$t/kept.gif"
platform="EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless; Mesa's libegl-mesa0)"
driver="starting EGL on the surfaceless platform failed (EGL_NOT_INITIALIZED): no OpenGL driver for it (Mesa's libgl1-mesa-dri; EGL_LOG_LEVEL=debug says more)"
while IFS='|' read -r setting want; do
  env -u DISPLAY "$setting" "$replay" render "$kept" "$t/kept.gif" --view 3d >"$t/out" 2>"$t/err"
  e2e_expect_eq "$?" 2 "$setting: exit status"
  e2e_expect_eq "$(cat "$t/err")" "coopwell-replay: --view 3d needs an offscreen OpenGL context: $want" \
    "$setting: the message"
  e2e_expect_eq "$(cat "$t/kept.gif")" "an older picture" "$setting: the older file"
  compgen -G "$t/kept.gif.*" >/dev/null && e2e_fail "$setting: a temporary file was left"
done <<END
__EGL_VENDOR_LIBRARY_FILENAMES=$t/no-vendor.json|$platform
LIBGL_DRIVERS_PATH=$t/no-drivers|$driver
GALLIUM_DRIVER=no-such-driver|$driver
END

# ---- Options that do not fit the 3D view ------------------------------------------------------------
while IFS='|' read -r args want; do
  # ARGS is split on purpose.
  # shellcheck disable=SC2086
  "$replay" render "$kept" $args >"$t/out" 2>"$t/err"
  e2e_expect_eq "$?:$(cat "$t/err")" "2:coopwell-replay: $want" "render $args"
done <<END
$t/kept.gif --view 3d --camera sideways|--camera takes flat, turned or spin, not 'sideways'
$t/kept.gif --camera spin|--camera spin needs --view 3d: the flat picture has no camera
$t/kept.gif --view 4d|--view takes 2d or 3d, not '4d'
$t/kept.wav --view 3d|--view 3d does not apply to a .wav, which is sound only
END
e2e_expect_eq "$(cat "$t/kept.gif")" "an older picture" "the older file after the refusals"

e2e_note "pass"

#!/usr/bin/env bash
# coopwell-replay render on the kept whole-level recording: the GIF's frames, size, palette and
# timing; its first and last frames against coopwell-sdl's window at scale 1 playing the same
# recording; the animated PNG frame for frame the same as the GIF; the WAV against what
# coopwell-sdl played through SDL's disk audio driver; a video with one picture and one sound
# stream of the game's length; --from, --to, --scale and --speed; and bad recordings, options
# and outputs refused in one line with nothing written, a stopped render leaving nothing behind.
source "$(dirname "$0")/lib.sh"
e2e_init render
e2e_need ffmpeg ffprobe xdotool script

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
hold=$COOPWELL_BIN_DIR/tests/e2e/libsdl_hold.so
freeze=$COOPWELL_BIN_DIR/tests/e2e/freeze_frame.so
compare_sound=$COOPWELL_BIN_DIR/tests/e2e/sound_compare
[[ -e $hold && -e $freeze && -x $compare_sound ]] ||
  e2e_fail "the test helpers sdl_hold, freeze_frame and sound_compare are not built"
sdl=$(e2e_program sdl)
kept=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr
t=$E2E_TMP

# probe FILE ENTRIES: ffprobe's answer for the first stream, "a|b|c".
probe() {
  ffprobe -v error -count_frames -select_streams 0 -show_entries "stream=$2" -of \
    compact=nokey=1:print_section=0 "$1"
}
# frames FILE PREFIX N...: pictures N (from 0) of an animation, as every frame is shown, in
# PREFIX-N.ppm; one pass over the animation for all of them.
frames() {
  local file=$1 prefix=$2 which="" n i=1
  shift 2
  for n in "$@"; do which+="${which:++}eq(n\,$n)"; done
  ffmpeg -v error -y -i "$file" -vf "select=$which" -fps_mode passthrough -c:v ppm \
    "$prefix-at-%d.ppm" || e2e_fail "cannot take frames $* of $file"
  # Numbered from 1 in the animation's order.
  for n in $(printf '%s\n' "$@" | sort -n -u); do
    mv "$prefix-at-$i.ppm" "$prefix-$n.ppm" 2>/dev/null || e2e_fail "$file has no frame $n"
    i=$((i + 1))
  done
}
# nothing_left NAME: no file of that name, nor a temporary one beside it.
nothing_left() {
  [[ -e $1 ]] && e2e_fail "$1 was written"
  compgen -G "$1.*" >/dev/null && e2e_fail "a temporary file was left: $(ls "$1".*)"
  return 0
}

# ---- coopwell-sdl playing the recording, while the pictures and sound are rendered and checked --
e2e_start_xvfb
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$t/disk.raw
# The first frame: coopwell-sdl stopped after it, its picture handed to the X server again.
e2e_spawn env FREEZE_FRAME=1 FREEZE_SHOW=1 FREEZE_MARK="$t/frozen" LD_PRELOAD="$freeze" \
  "$sdl" 1 --replay "$kept"
e2e_wait_until 20 test -e "$t/frozen"
win=$(xdotool search --onlyvisible --name '^coopwell$' | head -1)
[[ -n $win ]] || e2e_fail "no coopwell-sdl window"
e2e_screenshot "$t/sdl-first.ppm" "$win"
e2e_save_png "$t/sdl-first.ppm" sdl-first-frame
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null
rm -f "$t/disk.raw"
# The whole game with its sound, in real time (25.8 s), held as it shuts SDL down: the last
# picture stays on the screen. Its own output files: the checks below use $t/out and $t/err.
SDL_HOLD_READY=$t/held SDL_HOLD_RELEASE=$t/release LD_PRELOAD=$hold \
  "$sdl" 1 --replay "$kept" >"$t/play.out" 2>"$t/play.err" &
play_pid=$!
e2e_track "$play_pid"

# ---- The GIF ----------------------------------------------------------------------------------
out=$("$replay" render "$kept" "$t/game.gif")
e2e_expect_eq "$?" 0 "render to GIF: exit status"
e2e_expect_eq "$out" "$t/game.gif: frames 1 to 859 (25.8 seconds, 320 x 240), $(( ($(stat -c %s "$t/game.gif") + 1023) / 1024 )) KB" \
  "render's line"
compgen -G "$t/game.gif.*" >/dev/null && e2e_fail "a temporary file was left beside game.gif"
# Every frame of this recording changes something (the ducks, the timer): all 859 are there,
# 30 ms each.
e2e_expect_eq "$(probe "$t/game.gif" width,height,nb_read_frames,duration)" "320|240|25.770000|859" \
  "GIF: size, frames, length"
# The global colour table: coopwell-sdl's 16 colours in its order (GIF89a, 16 entries).
e2e_expect_eq "$(head -c 6 "$t/game.gif")" GIF89a "GIF signature"
e2e_expect_eq "$(od -An -tx1 -j10 -N1 "$t/game.gif" | tr -d ' ')" b3 "GIF: a global table of 16"
yellow=ffff00 cyan=00ffff
want=000000${yellow}ff00ff00ff00$yellow$yellow$yellow$yellow$cyan$cyan$cyan$cyan$yellow$yellow$yellow$yellow
e2e_expect_eq "$(od -An -v -tx1 -j13 -N48 "$t/game.gif" | tr -d ' \n')" "$want" "GIF: the palette"
# Only the changed rectangle is stored per frame: far below 859 whole frames (77 KB each raw).
size=$(stat -c %s "$t/game.gif")
((size < 600000)) || e2e_fail "GIF of $size bytes: whole frames stored?"

# The frames the checks below look at; its first against coopwell-sdl's, taken above.
frames "$t/game.gif" "$t/gif" 0 1 399 400 858
e2e_save_png "$t/gif-0.ppm" gif-first-frame
e2e_expect_eq "$(shot compare "$t/sdl-first.ppm" "$t/gif-0.ppm")" same \
  "GIF's first frame against coopwell-sdl's first frame at scale 1"

# ---- The sound ---------------------------------------------------------------------------------
"$replay" render "$kept" "$t/game.wav" >/dev/null || e2e_fail "render to WAV failed"
e2e_expect_eq "$(probe "$t/game.wav" codec_name,sample_rate,channels,duration)" \
  "pcm_s16le|44100|2|25.770000" "WAV: format and length"
# The game's first sound is the walking tone from a synthesiser in its start state: one sample
# of -16383, six half-periods of 84 samples at +-16383, five at +-8191, then silence.
first_sound=$(od -An -v -td2 -w2 -j44 "$t/game.wav" | awk '
  { v = $1 + 0 }
  NR == 1 { p = v; n = 0 }
  { if (v == p) n++; else { print p, n; p = v; n = 1 } }' |
  awk '$1 != 0 { on = 1 } on && $1 == 0 { exit } on { printf "%s*%s ", $1, $2 }')
e2e_expect_eq "$first_sound" \
  "-16383*1 16383*84 -16383*84 16383*84 -16383*84 16383*84 -16383*84 8191*84 -8191*84 8191*84 -8191*84 8191*84 " \
  "the WAV's first sound (the walking tone)"
# ---- The animated PNG ----------------------------------------------------------------------------
"$replay" render "$kept" "$t/game.png" >/dev/null || e2e_fail "render to PNG failed"
e2e_expect_eq "$(probe "$t/game.png" codec_name,width,height,nb_read_frames)" "apng|320|240|859" \
  "APNG: size and frames"
frames "$t/game.png" "$t/png" 0 1 400 858
for n in 0 1 400 858; do
  e2e_expect_eq "$(shot compare "$t/png-$n.ppm" "$t/gif-$n.ppm")" same "APNG frame $n against the GIF's"
done

# ---- Part of the game, larger, faster ------------------------------------------------------------
"$replay" render "$kept" "$t/part.gif" --from 400 --to 459 --scale 2 >/dev/null ||
  e2e_fail "render --from --to --scale failed"
e2e_expect_eq "$(probe "$t/part.gif" width,height,nb_read_frames,duration)" "640|480|1.800000|60" \
  "frames 400 to 459 at scale 2"
# Frame 400 (the 400th picture, n 399 of the whole) enlarged by 2.
frames "$t/part.gif" "$t/part" 0
ffmpeg -v error -y -i "$t/gif-399.ppm" -vf scale=640:480:flags=neighbor -c:v ppm "$t/gif-399x2.ppm"
e2e_expect_eq "$(shot compare "$t/part-0.ppm" "$t/gif-399x2.ppm")" same \
  "--from 400 --scale 2: the 400th picture, twice the size"
# Twice as fast: half the length. Frames of 15 ms are shorter than viewers show, so every
# other one goes: about 430 frames of 20 and 30 ms.
"$replay" render "$kept" "$t/fast.gif" --speed 2 >/dev/null || e2e_fail "render --speed 2 failed"
read -r length frames < <(probe "$t/fast.gif" nb_read_frames,duration | tr '|' ' ')
[[ $length == 12.8* || $length == 12.9* ]] || e2e_fail "--speed 2: $length seconds"
((frames >= 420 && frames <= 440)) || e2e_fail "--speed 2: $frames frames"

# ---- Bad options and outputs: one line, status 2, nothing written --------------------------------
echo "an older picture" >"$t/kept.gif"
mkdir "$t/bin.gif"
while IFS='|' read -r args want; do
  # ARGS is split on purpose.
  # shellcheck disable=SC2086
  "$replay" render $args >"$t/out" 2>"$t/err"
  status=$?
  e2e_expect_eq "$status" 2 "render $args: exit status"
  e2e_expect_eq "$(cat "$t/err")" "coopwell-replay: $want" "render $args: the message"
done <<EOF
$kept $t/kept.gif --scale 0|--scale takes a whole number from 1 to 9, not '0'
$kept $t/kept.gif --scale 2x|--scale takes a whole number from 1 to 9, not '2x'
$kept $t/kept.gif --to 860|--to 860 is past the recording's last frame (859)
$kept $t/kept.gif --from 500 --to 400|--from 500 is after the last frame rendered (400)
$kept $t/kept.gif --speed 0|--speed takes a number from 0.5 to 16, not '0'
$kept $t/kept.wav --speed 2|--speed does not apply to a .wav: the sound is kept as the game played it
$kept $t/game.jpg|$t/game.jpg: the name must end in .gif, .png, .wav, .mp4 or .webm
$kept $t/no-such-folder/game.gif|cannot write $t/no-such-folder/game.gif: No such file or directory
$kept $t/bin.gif|cannot write $t/bin.gif: it is a folder
EOF
e2e_expect_eq "$(cat "$t/kept.gif")" "an older picture" "an existing OUT after the refusals"
nothing_left "$t/game.jpg"
# No ffmpeg: the package named.
mkdir "$t/bin" && ln -s "$(command -v ffprobe)" "$t/bin/ffprobe"
PATH=$t/bin "$replay" render "$kept" "$t/nothing.mp4" 2>"$t/err"
e2e_expect_eq "$?:$(cat "$t/err")" \
  "2:coopwell-replay: making a video needs the ffmpeg program (Debian package ffmpeg)" \
  "a video without ffmpeg"
nothing_left "$t/nothing.mp4"

# ---- The last frame and the sound against coopwell-sdl's playing ----------------------------------
e2e_wait_until 120 test -e "$t/held"
win=$(xdotool search --onlyvisible --name '^coopwell$' | head -1)
[[ -n $win ]] || e2e_fail "no coopwell-sdl window at the end of the game: $(cat "$t/play.err")"
e2e_screenshot "$t/sdl-last.ppm" "$win"
touch "$t/release"
e2e_wait_exit "$play_pid" 20
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl --replay: exit status ($(cat "$t/play.err"))"
e2e_expect_eq "$(grep '^replay ' "$t/play.out")" "replay verified: 859 frames, score 2400, level 2" \
  "coopwell-sdl --replay: the verdict"
e2e_save_png "$t/gif-858.ppm" gif-last-frame
e2e_expect_eq "$(shot compare "$t/sdl-last.ppm" "$t/gif-858.ppm")" same \
  "GIF's last frame against coopwell-sdl's last picture"
# Against what coopwell-sdl played, sound by sound. The render starts each frame's sounds with
# the first 512-sample buffer mixed after the frame, as the desktop program does when every
# frame comes on time; a real run on a busy machine runs some frames late and then back to
# back, so where two sounds meet (a beep restarted, the noise of an egg under the walking
# beeps) they mix differently, and so does every sound after a cut-short one. A beep heard
# alone is the same sample for sample; at least half of them must be found in order (62 % in
# a run on the loaded development machine, the rest cut or mixed by late frames).
said=$("$compare_sound" "$t/game.wav" "$t/disk.raw" 50)
e2e_expect_eq "$?" 0 "WAV against coopwell-sdl's disk audio: $said"
e2e_note "sound against coopwell-sdl's: $said"


# ---- A video with its sound ----------------------------------------------------------------------
# (Once the playing is over: ffmpeg's encoders take every core, and its frames would run late.)
# Made on a terminal, larger: a render of more than a second, which shows a progress bar.
script -qec "$replay render $kept $t/game.mp4 --scale 3" "$t/typescript" >/dev/null ||
  e2e_fail "render to MP4 failed: $(tr '\r' '\n' <"$t/typescript" | tail -3)"
grep -q 'rendering \[#*\.*\] *[0-9]*% frame' "$t/typescript" || e2e_fail "no progress bar: $(tr '\r' '\n' <"$t/typescript" | tail -3)"
grep -qF "$t/game.mp4: frames 1 to 859 (25.8 seconds, 960 x 720)" "$t/typescript" ||
  e2e_fail "render to MP4: $(tr '\r' '\n' <"$t/typescript" | tail -3)"
streams=$(ffprobe -v error -show_entries stream=codec_type,duration -of compact=nokey=1:print_section=0 "$t/game.mp4")
e2e_expect_eq "$streams" "video|25.770000
audio|25.770000" "MP4: one picture and one sound stream, 25.77 s"
"$replay" render "$kept" "$t/game.webm" --to 100 --scale 2 >/dev/null || e2e_fail "render to WebM failed"
streams=$(ffprobe -v error -show_entries stream=codec_type:format=duration -of compact=nokey=1:print_section=0 "$t/game.webm")
[[ $streams == $'video\naudio\n3.0'* ]] || e2e_fail "WebM streams: $streams"


# ---- Bad recordings: what verify says, and nothing written -------------------------------------
head -c 100 "$kept" >"$t/truncated.cwr"
cp "$kept" "$t/flipped.cwr" && printf '\x13' | dd of="$t/flipped.cwr" bs=1 seek=40 conv=notrunc 2>/dev/null
"$replay" dump "$kept" | sed 's/^rules .*/rules 0123456789abcdef/' | "$replay" make "$t/rules.cwr"
"$replay" dump "$kept" | sed '0,/^0x02 0 24$/s//0x02 0 23\n0x00 0 1/' | "$replay" make "$t/edited.cwr"
for bad in truncated flipped rules missing edited; do
  "$replay" verify "$t/$bad.cwr" >"$t/verify.out" 2>"$t/verify.err"
  verify_status=$?
  for ext in gif png wav mp4; do
    "$replay" render "$t/$bad.cwr" "$t/bad.$ext" >"$t/render.out" 2>"$t/render.err"
    status=$?
    e2e_expect_eq "$status" "$verify_status" "$bad recording to .$ext: exit status"
    e2e_expect_eq "$(cat "$t/render.out")" "$(cat "$t/verify.out")" "$bad recording: what is said"
    if [[ $bad == edited ]]; then
      e2e_expect_eq "$(cat "$t/render.err")" "coopwell-replay: $t/bad.$ext not written: the recording does not play as it was recorded" "$bad: the note"
    else
      e2e_expect_eq "$(cat "$t/render.err")" "$(cat "$t/verify.err")" "$bad recording: the reason"
    fi
    nothing_left "$t/bad.$ext"
  done
done
e2e_note "an edited recording: $(cat "$t/verify.out" "$t/verify.err" | tr "\n" " ")"

# A render stopped half-way: the older file stays, nothing else is left, ffmpeg is gone.
echo "an older video" >"$t/stopped.mp4"
"$replay" render "$kept" "$t/stopped.mp4" --scale 4 >/dev/null 2>&1 &
pid=$!
e2e_wait_until 20 compgen -G "$t/stopped.mp4.*"
sleep 0.5
kill -TERM "$pid"
wait "$pid"
e2e_expect_eq "$?" 143 "a stopped render: exit status"
e2e_expect_eq "$(cat "$t/stopped.mp4")" "an older video" "the older file after a stopped render"
compgen -G "$t/stopped.mp4.*" >/dev/null && e2e_fail "a stopped render left $(ls "$t"/stopped.mp4.*)"
pgrep -f "ffmpeg .*$t/stopped" >/dev/null && e2e_fail "ffmpeg still runs after a stopped render"

e2e_note "pass"

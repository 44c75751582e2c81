#!/usr/bin/env bash
# coopwell-gl2's scene in a live OpenGL context (Xvfb, Mesa's software renderer), through the
# gl2_frame_probe program: late frames, the fixed-function path, the head-light of the turned
# view, the big duck and its cage where the 2D programs draw them, the score line over the top
# band in every camera; and the first frame of the flat view on both paths below that band
# exactly as in the fixture fixtures/gl2-flat.png (the flat view is not lit; the caged big duck
# and its cage are in the corner at level 1, as in the 2D programs), which was taken before the
# score line was drawn over the band.
source "$(dirname "$0")/lib.sh"
e2e_init gl2_frames
e2e_need pngtopnm pnmtopng pamcut
probe="$COOPWELL_BIN_DIR/tests/e2e/gl2_frame_probe"
[[ -x $probe ]] || e2e_fail "no $probe"
OUT="$COOPWELL_BIN_DIR/screenshots"
mkdir -p "$OUT"
e2e_start_xvfb 1024x768x24
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$probe" "$E2E_TMP" ||
  failed=1
# The frames, to look at.
for f in flat-shaders flat-fixed turned-shaders turned-fixed big-duck-{right,left}-{up,down} \
  score-line-turned; do
  [[ -f $E2E_TMP/$f.ppm ]] && pnmtopng "$E2E_TMP/$f.ppm" >"$OUT/gl2-probe-$f.png"
done
[[ -z ${failed:-} ]] || e2e_fail "gl2_frame_probe failed"
# The score line takes the top 21 playfield units, 42 rows of the 480.
band=42
pngtopnm "$COOPWELL_SRC_DIR/tests/e2e/fixtures/gl2-flat.png" | pamcut -top $band >"$E2E_TMP/fixture.ppm"
for path in shaders fixed; do
  pamcut -top $band "$E2E_TMP/flat-$path.ppm" | cmp -s "$E2E_TMP/fixture.ppm" - ||
    e2e_fail "$path: the flat view's first frame below the score line differs from the fixture (see $OUT/gl2-probe-flat-$path.png)"
done

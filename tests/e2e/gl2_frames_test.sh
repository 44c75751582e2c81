#!/usr/bin/env bash
# coopwell-gl2's scene in a live OpenGL context (Xvfb, Mesa's software renderer): late frames
# and the fixed-function path, through the gl2_frame_probe program.
source "$(dirname "$0")/lib.sh"
e2e_init gl2_frames
probe="$COOPWELL_BIN_DIR/tests/e2e/gl2_frame_probe"
[[ -x $probe ]] || e2e_fail "no $probe"
e2e_start_xvfb
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 "$probe" ||
  e2e_fail "gl2_frame_probe failed"

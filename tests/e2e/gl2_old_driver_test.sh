#!/usr/bin/env bash
# coopwell-gl2's shaders on drivers older than OpenGL 2.0 (Mesa told to offer an older version):
# the program says what it needs and what the driver offers, and exits with status 1, instead
# of calling entry points the driver does not have. From 2.0 on the shaders draw, and the
# fixed-function path draws without buffer objects (1.4; gl2_scene_test.sh plays it through on
# 1.1).
source "$(dirname "$0")/lib.sh"
e2e_init gl2_old_driver
e2e_need xdotool
GL2=$(e2e_program gl2)
e2e_start_xvfb 800x600x24
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

for version in 1.1 1.4 1.5; do
  MESA_GL_VERSION_OVERRIDE=$version e2e_spawn "$GL2"
  e2e_wait_exit "$E2E_PID" 20
  e2e_expect_eq "$E2E_STATUS" 1 "exit status of the shaders on OpenGL $version"
  grep -q "needs OpenGL 2.0 for its shaders, and this driver offers OpenGL $version" \
    "$E2E_TMP/err" || e2e_fail "OpenGL $version: no clear message, but: $(cat "$E2E_TMP/err")"
  grep -q "Option s draws without shaders" "$E2E_TMP/err" ||
    e2e_fail "OpenGL $version: the message does not point to option s"
done

# Enough to draw: the shaders on OpenGL 2.0, the fixed-function path on 1.4 (no buffer
# objects). The walls are drawn, and q ends the game.
for case in "2.0 shaders" "1.4 s"; do
  read -r version option <<<"$case"
  args=()
  [[ $option == s ]] && args=(s)
  MESA_GL_VERSION_OVERRIDE=$version e2e_spawn "$GL2" "${args[@]}"
  pid=$E2E_PID
  win=$(e2e_wait_window coopwell 20)
  e2e_focus "$win"
  sleep 0.5
  e2e_screenshot "$E2E_TMP/drawn.ppm" "$win"
  walls=$(shot find "$E2E_TMP/drawn.ppm" 00ff00 | cut -d' ' -f1)
  ((walls > 10000)) || e2e_fail "OpenGL $version, $option: $walls wall pixels drawn"
  xdotool key --window "$win" q
  e2e_wait_exit "$pid" 5
  e2e_expect_eq "$E2E_STATUS" 0 "OpenGL $version, $option: exit status after q"
  [[ -s $E2E_TMP/err ]] && e2e_fail "OpenGL $version, $option: $(cat "$E2E_TMP/err")"
done
true

#!/usr/bin/env bash
# How the three SDL programs' pictures reach the screen, in Xvfb (no GPU, Mesa's software
# OpenGL):
#  1. the hints each program sets for SDL: coopwell-sdl takes SDL's software renderer without
#     framebuffer acceleration here, and never loads OpenGL; --present forces either way;
#     renderer hints the user set are left alone; the OpenGL programs switch sdl12-compat's
#     OpenGL scaling off unless the user set it; a --present that names no way fails clearly;
#  2. the pictures are the same either way: a frame of the kept recording, at scales 1, 2, 3
#     and 9, pixel for pixel; in full screen the OpenGL programs show what a window shows;
#  3. every picture reaches the X server within its frame: stopped after a frame, the X server
#     has seen (X DAMAGE) as many pictures as the program presented;
#  4. frames made late leave their pictures out, and the program says how many at the end.
# The programs are stopped at a chosen frame by tests/e2e/freeze_frame (preloaded). The parts
# below run side by side, each on X servers of its own.
source "$(dirname "$0")/lib.sh"
e2e_init present
e2e_need xdotool
export SDL_AUDIODRIVER=dummy
unset SDL_RENDER_DRIVER SDL_FRAMEBUFFER_ACCELERATION SDL12COMPAT_OPENGL_SCALING
unset LIBGL_ALWAYS_SOFTWARE GALLIUM_DRIVER
freeze_lib=$COOPWELL_BIN_DIR/tests/e2e/freeze_frame.so
trace_lib=$COOPWELL_BIN_DIR/bench/libframetrace.so
watch=$COOPWELL_BIN_DIR/bench/damagewatch
[[ -e $freeze_lib ]] || e2e_fail "build the target freeze_frame first"
recording=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr

# frozen MARK FRAME [VAR=VALUE...] PROGRAM ARGS...: starts the program stopped after FRAME,
# waits until it is, and leaves its window id in $window.
frozen() {
  local mark=$1 frame=$2
  shift 2
  rm -f "$mark"
  e2e_spawn env FREEZE_FRAME="$frame" FREEZE_MARK="$mark" LD_PRELOAD="${PRELOAD:-$freeze_lib}" "$@"
  window=$(e2e_wait_window coopwell 30)
  e2e_wait_until 60 test -e "$mark"
}

# stop: ends the frozen program (its main thread sleeps for ever).
stop() {
  kill -KILL "$E2E_PID" 2>/dev/null
  wait "$E2E_PID" 2>/dev/null
}

# gl_loaded: whether the program has an OpenGL driver mapped.
gl_loaded() {
  if grep -qE 'swrast_dri|libgallium|libGLX_mesa|libGL\.so' "/proc/$E2E_PID/maps"; then
    echo yes
  else
    echo no
  fi
}

# ---- 1. Hints and path ---------------------------------------------------------------------------
hints() {
  e2e_start_xvfb 1024x768x24
  # program | environment | options | SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION,
  # SDL12COMPAT_OPENGL_SCALING as the program left them | OpenGL loaded
  cases=(
    "sdl | - | - | software 0 - | no"
    "sdl | - | --present gl | opengl - - | yes"
    "sdl | - | --present=software | software 0 - | no"
    "sdl | SDL_RENDER_DRIVER=opengl | - | opengl - - | yes"
    "sdl | SDL_FRAMEBUFFER_ACCELERATION=1 | - | - 1 - | yes"
    "sdl | SDL_RENDER_DRIVER=opengl | --present software | software 0 - | no"
    "sdl | LIBGL_ALWAYS_SOFTWARE=1 | - | software 0 - | no"
    "gl | - | - | - - 0 | yes"
    "gl | SDL12COMPAT_OPENGL_SCALING=1 | - | - - 1 | yes"
    "gl2 | - | - | - - 0 | yes"
    "gl2 | SDL12COMPAT_OPENGL_SCALING=1 | - | - - 1 | yes"
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r prog envs opts want want_gl <<<"$c"
    read -r prog <<<"$prog"
    read -ra envs <<<"$envs"
    read -ra opts <<<"$opts"
    read -r want <<<"$want"
    read -r want_gl <<<"$want_gl"
    [[ ${envs[0]} == - ]] && envs=()
    [[ ${opts[0]} == - ]] && opts=()
    frozen "$E2E_TMP/mark" 3 "${envs[@]}" "$(e2e_program "$prog")" "${opts[@]}" --timedemo "$recording"
    e2e_expect_eq "$(tr '\n' ' ' <"$E2E_TMP/mark")" "$want " "coopwell-$prog ${envs[*]} ${opts[*]}: hints"
    e2e_expect_eq "$(gl_loaded)" "$want_gl" "coopwell-$prog ${envs[*]} ${opts[*]}: OpenGL loaded"
    stop
  done
  e2e_note "hints and paths as chosen (${#cases[@]} cases)"

  # A --present that names no way: one line saying so, status 2, no window.
  for bad in "--present fast" "--present" "--present="; do
    read -ra args <<<"$bad"
    timeout 20 "$(e2e_program sdl)" "${args[@]}" >"$E2E_TMP/out" 2>"$E2E_TMP/err"
    e2e_expect_eq "$?" 2 "coopwell-sdl $bad: exit status"
    err=$(grep -v XDG_RUNTIME_DIR "$E2E_TMP/err")
    [[ $err =~ ^coopwell-sdl:\ --present\ takes\ auto,\ software\ or\ gl,\ not\ \"[a-z]*\"$ ]] ||
      e2e_fail "coopwell-sdl $bad: error output [$err]"
  done
  e2e_note "a bad --present fails clearly"
}

# ---- 2. The same pictures either way ---------------------------------------------------------------
# same LABEL FRAME "A-ENV-AND-COMMAND" "B-ENV-AND-COMMAND": frame FRAME of the time demo,
# screenshots of both runs, pixel for pixel.
same() {
  local label=$1 frame=$2 side cmd
  for side in a b; do
    if [[ $side == a ]]; then read -ra cmd <<<"$3"; else read -ra cmd <<<"$4"; fi
    FREEZE_SHOW=1 frozen "$E2E_TMP/mark" "$frame" "${cmd[@]}" --timedemo "$recording"
    e2e_screenshot "$E2E_TMP/$side.ppm" "$window"
    stop
  done
  if ! cmp -s "$E2E_TMP/a.ppm" "$E2E_TMP/b.ppm"; then
    e2e_save_png "$E2E_TMP/a.ppm" "$label-a"
    e2e_save_png "$E2E_TMP/b.ppm" "$label-b"
    e2e_fail "$label: the pictures differ"
  fi
}

sdl=$(e2e_program sdl)
# pictures PROGRAM: the scales of coopwell-PROGRAM; the OpenGL programs' full screen too.
pictures() {
  local prog=$1 scale program
  program=$(e2e_program "$prog")
  e2e_start_xvfb 1024x768x24
  for scale in 1 2 3 9; do
    if ((scale == 9)); then
      e2e_start_xvfb 2944x2200x24 >/dev/null
    fi
    case $prog in
      sdl) same "sdl-$scale" 40 "$sdl $scale --present software" "$sdl $scale --present gl" ;;
      *) same "$prog-$scale" 40 "$program $scale" "env SDL12COMPAT_OPENGL_SCALING=1 $program $scale" ;;
    esac
  done
  e2e_note "coopwell-$prog at scales 1, 2, 3 and 9: the same pictures either way"
  [[ $prog == sdl ]] && return
  # Full screen: the OpenGL programs show the whole picture, as in a window. (Here, with no
  # window manager and a screen that cannot change its mode, SDL centres a window of the
  # picture's size.)
  same "$prog-full" 40 "$program 2" "$program 2 f"
  e2e_note "coopwell-$prog full screen: the whole picture, as in a window"
}

# ---- 3. Every picture at the X server within its frame ----------------------------------------------
# Played at the game's pace for 60 frames, then stopped before the next frame's input: the X
# server has had every picture presented since the watch began (before the first frame), the
# last one included.
[[ -e $trace_lib && -x $watch ]] || e2e_fail "build the targets frametrace and damagewatch first"
at_the_server() {
  e2e_start_xvfb 2944x2200x24
  # counts: the presents that began after the watch did, and the pictures the X server drew since.
  counts() {
    awk 'FNR == 1 { f++ } f == 1 && $1 == "R" { ready = $2 } f == 1 && $1 == "D" { d++ }
         f == 2 && $1 == "P" && $4 > ready { p++ } END { print p + 0, d + 0 }' \
      "$E2E_TMP/damage" "$E2E_TMP/trace"
  }
  same_counts() { read -r p d < <(counts) && ((p == d && p > 0)); }
  for c in "sdl 2" "sdl 9" "gl 2" "gl2 2"; do
    read -r prog scale <<<"$c"
    rm -f "$E2E_TMP/mark" "$E2E_TMP/trace" "$E2E_TMP/damage"
    # The game's first frame waits for the watcher.
    e2e_spawn env FREEZE_FRAME=60 FREEZE_MARK="$E2E_TMP/mark" FREEZE_HOLD="$E2E_TMP/damage" \
      LD_PRELOAD="$trace_lib $freeze_lib" FRAMETRACE_OUT="$E2E_TMP/trace" \
      "$(e2e_program "$prog")" "$scale"
    game=$E2E_PID
    window=$(e2e_wait_window coopwell 30)
    "$watch" "$window" "$E2E_TMP/damage" &
    e2e_track $!
    e2e_wait_until 60 test -e "$E2E_TMP/mark"
    # The watcher reads its events in its own time: wait for it, up to a limit.
    for _ in $(seq 50); do same_counts && break; sleep 0.1; done
    read -r p d < <(counts)
    E2E_PID=$game
    stop
    ((p > 0)) || e2e_fail "coopwell-$c: no presents noted"
    e2e_expect_eq "$d" "$p" "coopwell-$c: pictures at the X server against pictures presented"
    e2e_note "coopwell-$c: $p pictures presented since the watch began, $d at the X server"
  done
}

# ---- 4. Late frames leave their pictures out, and say so ---------------------------------------------
# A few short stops (the machine busy elsewhere) make frames late: the game catches up without
# presenting them, and at the end the program says how many pictures it left out.
late_frames() {
  e2e_start_xvfb 1024x768x24
  e2e_spawn "$sdl" 2
  window=$(e2e_wait_window coopwell 30)
  e2e_focus "$window"
  sleep 0.3
  for _ in 1 2 3 4 5; do
    kill -STOP "$E2E_PID"
    sleep 0.08
    kill -CONT "$E2E_PID"
    sleep 0.2
  done
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl exit status after the stops"
  said=$(grep 'pictures not shown' "$E2E_TMP/err")
  [[ $said =~ ^coopwell-sdl:\ ([0-9]+)\ of\ ([0-9]+)\ pictures\ not\ shown:\ their\ frames\ were\ late ]] ||
    e2e_fail "coopwell-sdl after late frames said [$said]"
  ((BASH_REMATCH[1] > 0 && BASH_REMATCH[1] < BASH_REMATCH[2])) || e2e_fail "coopwell-sdl: $said"
  e2e_note "late frames: $said"
}

e2e_part hints hints
for prog in sdl gl gl2; do
  e2e_part "pictures-$prog" pictures "$prog"
done
e2e_part at-the-server at_the_server
e2e_part late-frames late_frames
e2e_wait_parts

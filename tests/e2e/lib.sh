# Shared helpers of the end-to-end tests. Source it from a *_test.sh script:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init sdl_layout            # temp dir $E2E_TMP, cleanup on exit, names the artifacts
#   e2e_start_xvfb                 # a private X server; exports DISPLAY
#   e2e_spawn "$(e2e_program sdl)" 3    # starts a program in the background: $E2E_PID
#   win=$(e2e_wait_window coopwell)     # the program's window id
#   e2e_screenshot "$E2E_TMP/a.ppm" "$win"
#   e2e_save_png "$E2E_TMP/a.ppm" first-frame    # kept as $E2E_ARTIFACTS/<test>-first-frame.png
#   e2e_expect_eq "$(shot pixel "$E2E_TMP/a.ppm" 0 0)" 000000 "top-left pixel"
#   xdotool key q; e2e_wait_exit "$E2E_PID"; e2e_expect_eq "$E2E_STATUS" 0 "exit status"
#
# coopwell-curses runs in a private tmux server instead:
#
#   e2e_curses_start               # 40 x 25, waits for the first frame
#   e2e_curses_line 23             # one line of the screen (e2e_curses_screen: all of it)
#   e2e_curses_keys q
#   e2e_curses_wait_exit q; e2e_expect_eq "$E2E_STATUS" 0 "exit status"
#   e2e_curses_restored || e2e_fail "terminal settings not restored"
#
# Environment: COOPWELL_BIN_DIR (the build dir) and COOPWELL_SRC_DIR, as CTest sets them. A
# script run by hand finds them from its own place when they are unset.
#
# Everything started through these helpers (X server, programs) is stopped when the script
# exits, and $E2E_TMP is removed unless E2E_KEEP=1. Failures print "FAIL: ..." on stderr and
# exit 1; a script that reaches its end passes.
# shellcheck shell=bash

set -uo pipefail

: "${COOPWELL_SRC_DIR:=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
: "${COOPWELL_BIN_DIR:=$COOPWELL_SRC_DIR/build}"
export COOPWELL_SRC_DIR COOPWELL_BIN_DIR

E2E_NAME=e2e
E2E_TMP=
E2E_PID=
E2E_ARTIFACTS="$COOPWELL_BIN_DIR/e2e-artifacts"
_e2e_pids=()
E2E_TMUX=()
_e2e_part=

# e2e_init NAME: a private temp dir and the cleanup trap. Call first.
e2e_init() {
  E2E_NAME=$1
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/coopwell-$1.XXXXXX") || e2e_fail "cannot make a temp dir"
  # The programs keep settings, scores and the quicksave there: each test starts from none, and
  # a test that mutes, switches to full screen or quicksaves leaves the player's own files alone.
  export XDG_CONFIG_HOME="$E2E_TMP/config" XDG_DATA_HOME="$E2E_TMP/data" \
    XDG_STATE_HOME="$E2E_TMP/state"
  trap _e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

_e2e_cleanup() {
  local status=$?
  _e2e_stop_started
  # Parts cut short (the script stopped, say by a time limit): what they said so far.
  _e2e_show_parts
  if [[ -n "$E2E_TMP" && "${E2E_KEEP:-0}" != 1 ]]; then
    rm -rf "$E2E_TMP"
  elif [[ -n "$E2E_TMP" ]]; then
    echo "kept $E2E_TMP" >&2
  fi
  exit "$status"
}

# Stops what this shell (the script, or one part of it) started: its tmux server, then its
# processes, newest first: programs before the X server they draw on.
_e2e_stop_started() {
  local pid i
  if [[ ${#E2E_TMUX[@]} -gt 0 ]]; then
    "${E2E_TMUX[@]}" kill-server 2>/dev/null
  fi
  for ((i = ${#_e2e_pids[@]} - 1; i >= 0; i--)); do
    pid=${_e2e_pids[i]}
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true  # gone meanwhile: fine, also under set -e
    fi
    wait "$pid" 2>/dev/null
  done
}

# ---- Parts of a script that run side by side ----
# Checks that mostly wait (for a window, a frame, a second of play) can overlap:
#
#   check_program() { e2e_start_xvfb; e2e_spawn "$(e2e_program "$1")"; ...; }
#   for prog in sdl gl gl2; do e2e_part "$prog" check_program "$prog"; done
#   e2e_wait_parts
#
# e2e_part NAME COMMAND...: runs COMMAND in the background in a shell of its own, as if it were
# a script of its own: its own $E2E_TMP (a folder in the script's), its own settings, scores and
# quicksave folders, its output in $E2E_TMP/NAME.log. What it starts (an X server of its own,
# programs) is stopped when it ends; a failure in it (e2e_fail) ends that part only.
_e2e_parts=()
e2e_part() {
  mkdir -p "$E2E_TMP/$1" || e2e_fail "cannot make $E2E_TMP/$1"
  _e2e_run_part "$@" >"$E2E_TMP/$1.log" 2>&1 &
  _e2e_parts+=("$!:$1")
  e2e_track "$!"
}

# The part's own shell (started in the background).
_e2e_run_part() {
  _e2e_pids=() E2E_TMUX=() E2E_PID='' _e2e_part=$1
  E2E_TMP="$E2E_TMP/$1"
  export XDG_CONFIG_HOME="$E2E_TMP/config" XDG_DATA_HOME="$E2E_TMP/data" \
    XDG_STATE_HOME="$E2E_TMP/state"
  trap _e2e_stop_started EXIT
  trap 'exit 130' INT TERM
  shift
  "$@"
}

# e2e_wait_parts: waits for every part started, shows each one's output in turn, and fails
# naming the parts that failed.
e2e_wait_parts() {
  local part failed_parts=()
  for part in "${_e2e_parts[@]}"; do
    wait "${part%%:*}" || failed_parts+=("${part#*:}")
  done
  _e2e_show_parts
  ((${#failed_parts[@]} == 0)) || e2e_fail "failed: ${failed_parts[*]}"
}

_e2e_show_parts() {
  local part
  for part in "${_e2e_parts[@]}"; do
    echo "---- $E2E_NAME: ${part#*:} ----"
    cat "$E2E_TMP/${part#*:}.log" 2>/dev/null
  done
  _e2e_parts=()
}

# e2e_fail MESSAGE...: reports and ends the test with status 1; a terminal test also shows the
# screen as it was.
e2e_fail() {
  echo "FAIL: $E2E_NAME: $*" >&2
  if [[ ${#E2E_TMUX[@]} -gt 0 ]]; then
    echo "--- screen ---" >&2
    "${E2E_TMUX[@]}" capture-pane -p -t game >&2 2>/dev/null
  fi
  exit 1
}

# e2e_note MESSAGE...: a line of progress on stdout (CTest shows it with --output-on-failure).
e2e_note() { echo "$E2E_NAME: $*"; }

# e2e_expect_eq GOT WANT WHAT: fails with both values shown unless they are equal.
e2e_expect_eq() {
  [[ "$1" == "$2" ]] || e2e_fail "$3: got [$1], want [$2]"
}

# e2e_need COMMAND...: fails naming the first command that is not installed.
e2e_need() {
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null 2>&1 || e2e_fail "$c is not installed (tools/setup.sh --test)"
  done
}

# e2e_program FRONTEND: the path of coopwell-FRONTEND in the build, checked to exist.
e2e_program() {
  local p="$COOPWELL_BIN_DIR/frontends/$1/coopwell-$1"
  [[ $1 == sdl ]] && p="$COOPWELL_BIN_DIR/frontends/raster/coopwell-sdl"
  [[ -x "$p" ]] || e2e_fail "$p is not built"
  echo "$p"
}

# e2e_tool NAME: a helper program of tools/ in the build (shot, closewin), checked to exist.
e2e_tool() {
  local p
  for p in "$COOPWELL_BIN_DIR/tools/$1/$1" "$COOPWELL_BIN_DIR/tools/shot/$1"; do
    [[ -x "$p" ]] && { echo "$p"; return; }
  done
  e2e_fail "tool $1 is not built (cmake --build ... --target $1)"
}

# shot ARGS...: the screenshot tool (tools/shot).
shot() { "$(e2e_tool shot)" "$@"; }

# e2e_track PID: stop PID at exit too.
e2e_track() { _e2e_pids+=("$1"); }

# e2e_start_xvfb [SCREEN [XVFB-OPTION...]]: starts a private Xvfb (default screen 1024x768x24,
# and the options given, such as "-extension GLX" for a display without OpenGL) on a display
# number it picks itself, waits until it accepts clients and exports DISPLAY. Its pid is
# $E2E_XVFB_PID.
e2e_start_xvfb() {
  e2e_need Xvfb
  local screen=${1:-1024x768x24} fifo="$E2E_TMP/displayfd" n
  (($# > 0)) && shift
  rm -f "$fifo"
  mkfifo "$fifo" || e2e_fail "cannot make $fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$fifo" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  e2e_track "$E2E_XVFB_PID"
  # The server writes its display number once it is ready for clients.
  if ! read -r -t 20 n <"$fifo" || [[ -z "$n" ]]; then
    cat "$E2E_TMP/xvfb.log" >&2
    e2e_fail "Xvfb did not start"
  fi
  export DISPLAY=":$n"
  unset WAYLAND_DISPLAY
  e2e_note "Xvfb on $DISPLAY ($screen)"
}

# e2e_spawn PROGRAM ARGS...: starts a program in the background with its output in
# $E2E_TMP/out and $E2E_TMP/err; its pid is $E2E_PID. Set the environment before calling.
e2e_spawn() {
  "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  E2E_PID=$!
  e2e_track "$E2E_PID"
}

# e2e_wait_exit PID [SECONDS]: waits for a spawned program to end (default 10 s) and sets
# E2E_STATUS to its exit status; fails if it is still running then. Call it directly, not in
# $(...): only this shell can collect its child's status.
E2E_STATUS=
e2e_wait_exit() {
  local pid=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && e2e_fail "process $pid still running after ${limit}s"
  E2E_STATUS=0
  wait "$pid" || E2E_STATUS=$?
}

# e2e_wait_until SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds; fails after
# SECONDS.
e2e_wait_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  e2e_fail "timed out after ${limit}s waiting for: $*"
}

# e2e_wait_window NAME [SECONDS]: waits until a visible window titled NAME is mapped and prints
# its id.
e2e_wait_window() {
  e2e_need xdotool
  local name=$1 limit=${2:-20} i id
  for ((i = 0; i < limit * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -1)
    if [[ -n "$id" ]]; then
      echo "$id"
      return
    fi
    if [[ -n "$E2E_PID" ]] && ! kill -0 "$E2E_PID" 2>/dev/null; then
      cat "$E2E_TMP/err" >&2 2>/dev/null
      e2e_fail "the program ended before its window \"$name\" appeared"
    fi
    sleep 0.1
  done
  e2e_fail "no window \"$name\" after ${limit}s"
}

# e2e_focus WINDOW: gives the window the keyboard (there is no window manager to do it) and
# puts the pointer inside it.
e2e_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool mousemove --window "$1" 4 4
}

# e2e_screenshot OUT.ppm [WINDOW]: the whole screen, or one window, as a PPM. The dump goes
# straight to the shot tool, which converts it by the screen's colour masks in one step (so a
# window's own colormap, which `xwdtopnm` would apply to an SDL window's true-colour pixels, plays
# no part) and only the window's pixels cross from the X server.
e2e_screenshot() {
  e2e_need xwd
  local out=$1 win=${2:-} dump_of=(-root)
  [[ -n "$win" ]] && dump_of=(-id "$win")
  xwd -silent "${dump_of[@]}" 2>"$out.err" | shot from-xwd - "$out" 2>>"$out.err" || {
    [[ -n "$win" ]] && e2e_fail "no screenshot of window $win: $(cat "$out.err")"
    e2e_fail "screenshot failed: $(cat "$out.err")"
  }
  rm -f "$out.err"
}

# e2e_window_geometry WINDOW: "X Y WIDTH HEIGHT" of the window on the screen (without a window
# manager a top-level window's position is its place on the root window).
e2e_window_geometry() {
  # shellcheck disable=SC2034 # all that xdotool sets, to keep them local
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  [[ -n "${WIDTH:-}" ]] || e2e_fail "no geometry for window $1"
  echo "$X $Y $WIDTH $HEIGHT"
}

# e2e_save_png IMAGE.ppm LABEL: keeps a screenshot as $E2E_ARTIFACTS/<test>-LABEL.png for a
# person to look at.
e2e_save_png() {
  e2e_need pnmtopng
  mkdir -p "$E2E_ARTIFACTS"
  pnmtopng "$1" >"$E2E_ARTIFACTS/$E2E_NAME-$2.png" 2>/dev/null ||
    e2e_fail "cannot write $E2E_ARTIFACTS/$E2E_NAME-$2.png"
  e2e_note "screenshot: $E2E_ARTIFACTS/$E2E_NAME-$2.png"
}

# e2e_key_hold KEY MILLISECONDS: holds a key down for a while, as a player does (to the window
# that has the focus, see e2e_focus).
e2e_key_hold() {
  xdotool keydown "$1"
  sleep "$(awk "BEGIN { print $2 / 1000 }")"
  xdotool keyup "$1"
}

# e2e_key_tap KEY: one press and release.
e2e_key_tap() { xdotool key "$1"; }

# ---- coopwell-curses in a private tmux server ----

# e2e_tmux ARGS...: a tmux command on this test's own server.
e2e_tmux() {
  if [[ ${#E2E_TMUX[@]} -eq 0 ]]; then
    e2e_need tmux
    E2E_TMUX=(tmux -L "coopwell-$E2E_NAME-$$${_e2e_part:+-$_e2e_part}" -f /dev/null)
  fi
  "${E2E_TMUX[@]}" "$@"
}

# e2e_curses_launch: starts coopwell-curses in a shell inside the pane "game" of CURSES_COLS x
# CURSES_LINES (40 x 25 unless set), with CURSES_ENV (assignments) in its environment and
# CURSES_ARGS (arguments, redirections) after it, in place of any earlier one; does not wait for
# it to draw. When it ends, the shell records the terminal settings before and after
# (e2e_curses_restored), then its exit status (e2e_curses_wait_exit).
e2e_curses_launch() {
  local program
  program=$(e2e_program curses)
  e2e_tmux kill-session -t game 2>/dev/null || true
  rm -f "$E2E_TMP/status" "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" "$E2E_TMP/pid"
  # The shell keeps a handler (not an ignore) for Ctrl-C and Ctrl-\, so it outlives the program
  # and the program starts with the default dispositions, as from an interactive shell. Signals
  # that dump core leave no core file behind.
  e2e_tmux new-session -d -x "${CURSES_COLS:-40}" -y "${CURSES_LINES:-25}" -s game \
    "trap : INT QUIT; ulimit -c 0; stty -g > $E2E_TMP/stty.before; ${CURSES_ENV:-} sh -c 'echo \$\$ > $E2E_TMP/pid; exec \"\$0\" \"\$@\"' $program ${CURSES_ARGS:-}; s=\$?; stty -g > $E2E_TMP/stty.after; echo \$s > $E2E_TMP/status; sleep 60" ||
    e2e_fail "tmux did not start"
  # The server stays when a test ends its session to start another (it would be on its way out
  # as the next one tried to reach it).
  e2e_tmux set-option -t game -g status off \; set-option -g exit-empty off >/dev/null
}

# e2e_curses_start: e2e_curses_launch, then waits for the first frame (the bottom wall of every
# layout is drawn on line 23).
e2e_curses_start() {
  e2e_curses_launch
  # Up to 20 s: on a machine busy with other tests a start can take far longer than alone.
  local end=$((SECONDS + 20))
  while ((SECONDS < end)); do
    e2e_curses_line 23 | grep -q '==' && return 0
    sleep 0.05
  done
  e2e_fail "no first frame"
}

# e2e_curses_screen: the whole pane as text; e2e_curses_line N: its line N, counted from 0.
e2e_curses_screen() { e2e_tmux capture-pane -p -t game; }
e2e_curses_line() { e2e_curses_screen | sed -n "$(($1 + 1))p"; }

# e2e_curses_keys KEY...: tmux send-keys to the program (".", "Escape", "C-c", -l TEXT, ...).
e2e_curses_keys() { e2e_tmux send-keys -t game "$@"; }

# e2e_curses_resize COLUMNS ROWS: the terminal changes size (and the program has a moment to
# redraw).
e2e_curses_resize() {
  e2e_tmux resize-window -t game -x "$1" -y "$2"
  sleep 0.1
}

# e2e_curses_pid: the program's process id.
e2e_curses_pid() { cat "$E2E_TMP/pid"; }

# e2e_curses_running: true until the program has ended.
e2e_curses_running() { [[ ! -s $E2E_TMP/status ]]; }

# e2e_curses_modes: "ALTERNATE-SCREEN CURSOR-VISIBLE" of the pane, "0 1" once the program has
# left cleanly.
e2e_curses_modes() { e2e_tmux display -p -t game '#{alternate_on} #{cursor_flag}'; }

# e2e_curses_wait_exit WHAT [SECONDS]: waits for the program to end (default 5 s) and sets
# E2E_STATUS to its exit status; fails naming WHAT if it is still running then.
e2e_curses_wait_exit() {
  local i
  for ((i = 0; i < ${2:-5} * 20; i++)); do
    if [[ -s $E2E_TMP/status ]]; then
      # shellcheck disable=SC2034 # for the test that calls this
      E2E_STATUS=$(<"$E2E_TMP/status")
      return 0
    fi
    sleep 0.05
  done
  e2e_fail "$1: the program did not end"
}

# e2e_curses_restored: true when the terminal settings after the program are those before it.
e2e_curses_restored() { cmp -s "$E2E_TMP/stty.before" "$E2E_TMP/stty.after"; }

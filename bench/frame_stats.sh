#!/usr/bin/env bash
# Frame pacing, CPU and key-to-picture latency of one SDL program, measured on the whole process
# under a private Xvfb. The program runs unchanged; bench/frametrace (preloaded) notes each
# present and each key press it takes, bench/damagewatch each picture that reaches the X server
# (X DAMAGE), bench/keyprobe presses keys and notes when.
#
#   bench/frame_stats.sh [-s SECONDS] [-k PRESSES] [-l LABEL] [-g SCALE] PROGRAM [ARGS...]
#
# -g: the scale the screen must hold (default: the program's digit option, else 2).
# Prints one line: frames measured (presents: the calls to SDL); frame interval mean / sd / p99 /
# max in ms; frames closer than 25 ms to the one before, per minute; CPU per frame in ms and in %
# of one core, for the program and for the X server (which does the program's presenting work);
# then the pictures that reached the X server, per second, and the CPU (program and X server
# together) per picture; key to picture median / max in ms when -k is given, twice: to the
# present that ends the frame whose input took the key (the SDL call), and to that picture at the
# X server (the first picture the X server drew after that present began). With sound, the
# audio callback: its size and its longest gap, and the gaps longer than two callbacks' worth of
# sound (where a device holding two callbacks would have run dry). The first second is not
# measured. Last, the pictures the program says it left out (late frames) in the whole run.
# Environment: COOPWELL_BIN_DIR (default build), extra variables pass to the program
# (SDL12COMPAT_*, SDL_RENDER_DRIVER, ...). Sound goes to SDL's disk driver into /dev/null.
# shellcheck source=tests/e2e/lib.sh
source "$(cd "$(dirname "$0")" && pwd)/../tests/e2e/lib.sh"

seconds=20 presses=0 label="" scale=""
while getopts "s:k:l:g:" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    k) presses=$OPTARG ;;
    l) label=$OPTARG ;;
    g) scale=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -ge 1 ]] || { echo "usage: $0 [-s SECONDS] [-k PRESSES] [-l LABEL] [-g SCALE] PROGRAM [ARGS...]" >&2; exit 2; }
program=$1
[[ -n "$label" ]] || label="$(basename "$program") ${*:2}"

e2e_init frame_stats
e2e_need xdotool awk getconf
trace_lib=$COOPWELL_BIN_DIR/bench/libframetrace.so
probe=$COOPWELL_BIN_DIR/bench/keyprobe
watch=$COOPWELL_BIN_DIR/bench/damagewatch
[[ -e "$trace_lib" && -x "$probe" && -x "$watch" ]] ||
  e2e_fail "build the targets frametrace, keyprobe and damagewatch first"

# A screen that holds the window at the largest scale asked for.
if [[ -z "$scale" ]]; then
  scale=2
  for a in "${@:2}"; do
    a=${a#-}
    [[ ${a:0:1} =~ [1-9] ]] && scale=${a:0:1}
  done
fi
e2e_start_xvfb "$((320 * scale + 64))x$((256 * scale + 64))x24" >/dev/null

trace=$E2E_TMP/trace
FRAMETRACE_OUT=$trace LD_PRELOAD=$trace_lib SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
  e2e_spawn "$@"
win=$(e2e_wait_window coopwell 30)
e2e_focus "$win"
"$watch" "$win" "$E2E_TMP/damage" &
e2e_track $!
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
xvfb_pid=$E2E_XVFB_PID
t0=$("$probe" now)
p0=$(cpu_ticks "$E2E_PID") x0=$(cpu_ticks "$xvfb_pid")
if ((presses > 0)); then
  "$probe" "$presses" period "$E2E_TMP/keys" || e2e_fail "keyprobe failed"
  remaining=$(awk -v s="$seconds" -v n="$presses" 'BEGIN { r = s - n * 0.225; print (r > 0 ? r : 0) }')
  sleep "$remaining"
else
  : >"$E2E_TMP/keys"
  sleep "$seconds"
fi
p1=$(cpu_ticks "$E2E_PID") x1=$(cpu_ticks "$xvfb_pid")
t1=$("$probe" now)
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended during the run: $(cat "$E2E_TMP/err")"
xdotool key Escape
e2e_wait_exit "$E2E_PID" 10
# What the program says of the pictures it left out (coopwell-sdl), over the whole run.
left_out=$(grep -o '[0-9]* of [0-9]* pictures not shown' "$E2E_TMP/err")

awk -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" -v label="$label" -v left_out="$left_out" \
  -v pcpu=$((p1 - p0)) -v xcpu=$((x1 - x0)) '
  # By name: an empty file (no key presses) has no first line to count.
  { file = FILENAME == ARGV[1] ? 1 : FILENAME == ARGV[2] ? 2 : 3 }
  file == 1 && $1 == "P" && $2 >= t0 && $2 <= t1 { p[np++] = $2 }
  file == 1 && $1 == "P" { all[na++] = $2; began[na - 1] = NF >= 4 ? $4 : $2 }
  file == 1 && $1 == "K" { k[nk++] = $2 }
  file == 1 && $1 == "A" && $2 >= t0 && $2 <= t1 { a[nca++] = $2; abytes = $3 }
  file == 2 && $1 == "S" { s[ns++] = $2 }
  file == 3 && $1 == "D" { dmg[nd++] = $2; if ($2 >= t0 && $2 <= t1) shown++ }
  function sort(a, n,   i, j, v) {
    for (i = 1; i < n; i++) { v = a[i]; for (j = i - 1; j >= 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
  }
  END {
    n = np - 1
    if (n < 2) { print label ": too few frames (" np ")"; exit 1 }
    for (i = 1; i < np; i++) { d[i - 1] = (p[i] - p[i - 1]) / 1e6; sum += d[i - 1]; if (d[i - 1] < 25) short++ }
    mean = sum / n
    for (i = 0; i < n; i++) var += (d[i] - mean) ^ 2
    sort(d, n)
    span = (t1 - t0) / 1e9
    line = sprintf("%s: %d frames in %.1f s (%.1f/s); interval mean %.2f sd %.2f p99 %.2f max %.1f ms; <25 ms: %.0f/min; CPU/frame %.2f ms (%.0f%%), X server %.2f ms (%.0f%%)",
      label, np, span, np / span, mean, sqrt(var / n), d[int(0.99 * (n - 1))], d[n - 1], short * 60 / span,
      pcpu / hz * 1000 / np, 100 * pcpu / hz / span, xcpu / hz * 1000 / np, 100 * xcpu / hz / span)
    line = line sprintf("; at the X server %d pictures (%.1f/s), CPU/picture %.2f ms",
      shown, shown / span, shown ? (pcpu + xcpu) / hz * 1000 / shown : 0)
    # Each press: the first key the program took after it was sent, then the present after that,
    # then the first picture the X server drew once that present began.
    ki = 0; pi = 0; di = 0; nl = 0; nx = 0
    for (i = 0; i < ns; i++) {
      while (ki < nk && k[ki] < s[i]) ki++
      if (ki == nk) break
      while (pi < na && all[pi] < k[ki]) pi++
      if (pi == na) break
      lat[nl++] = (all[pi] - s[i]) / 1e6
      while (di < nd && dmg[di] < began[pi]) di++
      if (di < nd) xlat[nx++] = (dmg[di] - s[i]) / 1e6
    }
    if (nl > 0) {
      sort(lat, nl)
      line = line sprintf("; key to present median %.1f max %.1f ms (%d presses)", lat[int(nl / 2)], lat[nl - 1], nl)
    }
    if (nx > 0) {
      sort(xlat, nx)
      line = line sprintf(", to the picture at the X server median %.1f max %.1f ms", xlat[int(nx / 2)], xlat[nx - 1])
    }
    if (nca > 1) {
      # 16-bit stereo at 44100 frames a second.
      period = abytes / 4 / 44100 * 1000
      for (i = 1; i < nca; i++) { g = (a[i] - a[i - 1]) / 1e6; if (g > gmax) gmax = g; if (g > 2 * period) dry++ }
      line = line sprintf("; audio %d-byte callbacks (%.1f ms), longest gap %.1f ms, %d gaps over two callbacks", abytes, period, gmax, dry)
    }
    if (left_out != "") line = line "; the program: " left_out " (the whole run)"
    print line
  }' "$trace" "$E2E_TMP/keys" "$E2E_TMP/damage"

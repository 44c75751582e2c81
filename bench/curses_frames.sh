#!/usr/bin/env bash
# Frame pacing of a whole coopwell-curses run: plays it untouched in a 40 x 25 tmux pane for a
# while, noting the time of every frame (bench/frame_stamps.cpp, preloaded), and prints the frame
# interval's mean, standard deviation, 99th percentile and maximum, the frames that came less
# than 25 ms after the one before, the drift against 30 ms and the CPU used.
#
#   bench/curses_frames.sh [SECONDS] [PROGRAM]
#
# SECONDS defaults to 60, PROGRAM to build/frontends/curses/coopwell-curses. The shim is taken
# from COOPWELL_BIN_DIR (default build). The machine's load shows in the figures: compare
# programs side by side, and repeat.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
bin=${COOPWELL_BIN_DIR:-$src/build}
seconds=${1:-60}
program=$(realpath "${2:-$bin/frontends/curses/coopwell-curses}")
shim="$bin/bench/frame_stamps.so"
[[ -x $program ]] || { echo "no program $program" >&2; exit 1; }
[[ -f $shim ]] || { echo "no $shim (cmake --build build --target frame_stamps)" >&2; exit 1; }

work=$(mktemp -d)
tm=(tmux -L "coopwell-bench-$$" -f /dev/null)
trap '"${tm[@]}" kill-server 2>/dev/null; rm -rf "$work"' EXIT

"${tm[@]}" new-session -d -x 40 -y 25 -s bench \
  "echo \$\$ > $work/pid; exec env LD_PRELOAD=$shim COOPWELL_FRAME_LOG=$work/frames $program"
sleep 1
pid=$(cat "$work/pid")
ticks=$(getconf CLK_TCK)
cpu_start=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
sleep "$seconds"
cpu_end=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
"${tm[@]}" send-keys -t bench q
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[[ -s $work/frames ]] || { echo "no frame times written" >&2; exit 1; }

# Intervals in ms, from one second in (past the start-up), sorted for the percentile.
awk '{ t = $1 / 1e6 } NR == 1 { t0 = t } t - t0 >= 1000 { if (n++) print t - last; last = t }' \
  "$work/frames" | sort -g >"$work/intervals"
awk -v cpu="$((cpu_end - cpu_start))" -v hz="$ticks" -v secs="$seconds" -v name="$program" '
  { d[NR] = $1; sum += $1; if ($1 < 25) short++ }
  END {
    n = NR; mean = sum / n
    for (i = 1; i <= n; i++) var += (d[i] - mean) ^ 2
    printf "%s\n  %d intervals: mean %.3f ms, sd %.3f ms, p99 %.3f ms, max %.3f ms, %d under 25 ms\n",
      name, n, mean, sqrt(var / n), d[int(n * 0.99)], d[n], short
    printf "  drift %+.2f %% against 30 ms; CPU %.2f %% of a core\n",
      (mean / 30 - 1) * 100, cpu / hz / secs * 100
  }' "$work/intervals"

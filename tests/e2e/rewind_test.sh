#!/usr/bin/env bash
# Taking a move back in coopwell-sdl, as a player does: the farmer walks right along the bottom
# floor of layout 1 and eats the grain at column 13; with Backspace held the game runs back, the
# grain is on the floor again and the farmer stands left of it; let go, the game plays on from
# there. The recording of that game is one timeline: it verifies, with fewer frames than were
# played.
source "$(dirname "$0")/lib.sh"
e2e_init rewind
e2e_need xdotool
e2e_start_xvfb
replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"

# Map tile (c, r) of the 640 x 480 window: column 32 * c, row 88 + 16 * (24 - r).
MAP_TOP=88
# The colour letter of the tile's most frequent colour ('p' the grain's purple, '.' empty).
tile() { shot tile-colours "$1" $((32 * $2)) $((MAP_TOP + 16 * (24 - $3))) 32 16 1 1; }
# The farmer's left edge in the window: his yellow in columns 6..19 of rows 2 to 4.
farmer_left() {
  shot find "$1" ffff00 192 $((MAP_TOP + 16 * 20)) 448 48 | awk '{ print $1 ? $2 : -1 }'
}
GRAIN_X=$((32 * 13))

export SDL_AUDIODRIVER=dummy
e2e_spawn "$(e2e_program sdl)" --record "$E2E_TMP/rewound.cwr"
started_ms=$(($(date +%s%N) / 1000000))
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
sleep 0.3
e2e_screenshot "$E2E_TMP/start.ppm" "$win"
e2e_expect_eq "$(tile "$E2E_TMP/start.ppm" 13 2)" p "the grain at column 13 at the start"
start_x=$(farmer_left "$E2E_TMP/start.ppm")

# Walking right until he is past the grain (and has eaten it), short of the wall at the right.
for _ in $(seq 20); do
  e2e_key_hold period 250
  sleep 0.1
  e2e_screenshot "$E2E_TMP/walked.ppm" "$win"
  (($(farmer_left "$E2E_TMP/walked.ppm") > GRAIN_X + 32)) && break
done
e2e_save_png "$E2E_TMP/walked.ppm" walked
walked_x=$(farmer_left "$E2E_TMP/walked.ppm")
((walked_x > GRAIN_X + 32)) || e2e_fail "the farmer did not walk past the grain (left edge $walked_x)"
e2e_expect_eq "$(tile "$E2E_TMP/walked.ppm" 13 2)" . "the grain at column 13 once he walked over it"

# Backspace held: the game runs back (two frames for every frame's time, so the standing still
# after the walk goes by first) until the grain is on the floor again and the farmer left of it.
xdotool keydown BackSpace
back=""
for _ in $(seq 40); do
  sleep 0.1
  e2e_screenshot "$E2E_TMP/rewound.ppm" "$win"
  rewound_x=$(farmer_left "$E2E_TMP/rewound.ppm")
  [[ $(tile "$E2E_TMP/rewound.ppm" 13 2) == p ]] && ((rewound_x < GRAIN_X)) && { back=1; break; }
done
xdotool keyup BackSpace
e2e_save_png "$E2E_TMP/rewound.ppm" rewound
[[ -n $back ]] || e2e_fail "Backspace held: the grain is not back with the farmer left of it (at $rewound_x)"
# Let go, the picture stays: nothing runs backwards any more, and the game plays on only when a
# frame passes; the farmer stands where he was shown.
sleep 0.3
e2e_screenshot "$E2E_TMP/released.ppm" "$win"
e2e_expect_eq "$(tile "$E2E_TMP/released.ppm" 13 2)" p "the grain after Backspace is let go"
released_x=$(farmer_left "$E2E_TMP/released.ppm")
((released_x <= rewound_x)) || e2e_fail "after the rewind the farmer is at $released_x, was $rewound_x"
e2e_note "farmer: start $start_x, walked $walked_x, rewound $rewound_x, released $released_x"
rewound_x=$released_x

# Let go: the game plays on from there, and walks again.
e2e_key_hold period 400
sleep 0.2
e2e_screenshot "$E2E_TMP/again.ppm" "$win"
again_x=$(farmer_left "$E2E_TMP/again.ppm")
((again_x > rewound_x)) || e2e_fail "the game did not play on after the rewind ($again_x)"

e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl's exit status"
out=$("$replay" verify "$E2E_TMP/rewound.cwr") || e2e_fail "the rewound game's recording: $out"
[[ $out == "replay verified: "* ]] || e2e_fail "the rewound game's recording: $out"
frames=${out#replay verified: }
frames=${frames%% frames*}
# Frames played: at least the seconds the program ran, less what was taken back.
played=$(( $(date +%s%N) / 1000000 - started_ms ))
played=$((played / 30))
((frames < played - 60)) || e2e_fail "the recording kept $frames frames of some $played played"
e2e_note "about $played frames played, $frames kept"
e2e_note "$out"
echo PASS

#!/usr/bin/env bash
# Quicksave and quickload in coopwell-sdl, as a player meets them. Paused (so the picture holds
# still), F5 saves; the game plays on and the farmer walks away; paused again, F9 brings back the
# saved game: the window's picture equals the one at the save, pixel for pixel. The game was
# recorded with --record: that recording of a game with a quickload verifies. Then the program is
# started afresh and F9 shows the same picture again, and coopwell-gl and coopwell-gl2 load the
# slot and play on, their recordings verifying. A slot with one byte changed, and a slot of other
# rules, are refused in one line each and the game goes on; neither is written over. Once the
# slot is saved, the runs that load it go side by side, each with a copy of the slot and an X
# server of its own.
source "$(dirname "$0")/lib.sh"
e2e_init quicksave
e2e_need xdotool gzip
e2e_start_xvfb
replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
slot=$XDG_STATE_HOME/coopwell/quicksave.slot
export SDL_AUDIODRIVER=dummy
saved=$E2E_TMP/saved.ppm

said() { grep -qF -- "$1" "$E2E_TMP/err"; }
# Waits for stderr to say $1, then for the window to settle (a save flashes it).
wait_said() {
  e2e_wait_until 20 said "$1"
  sleep 0.4
}
start() {
  e2e_spawn "$(e2e_program sdl)" "$@"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  sleep 0.3
}
# Pauses and waits until the picture holds still (the PAUSED picture is drawn once).
pause() {
  e2e_key_tap p
  sleep 0.4
}
same() { cmp -s "$1" "$2"; }

start --record "$E2E_TMP/game.cwr"
e2e_key_hold period 600
pause
e2e_screenshot "$E2E_TMP/saved.ppm" "$win"
e2e_key_tap F5
wait_said "quicksave: saved in $slot"
[[ -s $slot ]] || e2e_fail "no slot at $slot"
e2e_screenshot "$E2E_TMP/after-save.ppm" "$win"
same "$E2E_TMP/saved.ppm" "$E2E_TMP/after-save.ppm" || e2e_fail "the picture changed with the save"

# Walking on (a game key ends the pause), then paused away from the saved place.
e2e_key_hold period 800
pause
e2e_screenshot "$E2E_TMP/walked.ppm" "$win"
same "$E2E_TMP/saved.ppm" "$E2E_TMP/walked.ppm" && e2e_fail "the game did not go on after the save"

e2e_key_tap F9
wait_said "quickload: loaded $slot"
e2e_screenshot "$E2E_TMP/loaded.ppm" "$win"
e2e_save_png "$E2E_TMP/loaded.ppm" loaded
same "$E2E_TMP/saved.ppm" "$E2E_TMP/loaded.ppm" ||
  e2e_fail "the picture after F9 is not the one at the save ($(shot diff "$E2E_TMP/saved.ppm" "$E2E_TMP/loaded.ppm" 2>&1 | head -1))"
# The loaded game plays on.
e2e_key_hold period 400
pause
e2e_screenshot "$E2E_TMP/on.ppm" "$win"
same "$E2E_TMP/loaded.ppm" "$E2E_TMP/on.ppm" && e2e_fail "the loaded game did not play on"
e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl's exit status"
out=$("$replay" verify "$E2E_TMP/game.cwr") || e2e_fail "the recording of a game with a quickload: $out"
[[ $out == "replay verified: "* ]] || e2e_fail "the recording of a game with a quickload: $out"
e2e_note "$out"

# in_part SLOT: a part's own X server and its copy of SLOT in its quicksave folder; sets $slot.
in_part() {
  e2e_start_xvfb >/dev/null
  slot=$XDG_STATE_HOME/coopwell/quicksave.slot
  mkdir -p "${slot%/*}"
  cp "$1" "$slot"
}

# A new start: the slot of the last run loads, and shows the picture at the save.
next_run() {
  in_part "$1"
  start
  pause
  e2e_key_tap F9
  wait_said "quickload: loaded $slot"
  e2e_screenshot "$E2E_TMP/next-run.ppm" "$win"
  same "$saved" "$E2E_TMP/next-run.ppm" || e2e_fail "F9 in a new run: not the saved picture"
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
}

# The slot coopwell-sdl wrote loads in the two GL programs (the same game): F9, then a walk, and
# each one's recording is the loaded game's timeline, played on; it verifies.
other_program() {
  local program=$1 out
  in_part "$2"
  e2e_spawn "$(e2e_program "$program")" --record "$E2E_TMP/$program.cwr"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  sleep 0.3
  e2e_key_tap F9
  wait_said "quickload: loaded $slot"
  e2e_key_hold period 300
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "coopwell-$program's exit status"
  out=$("$replay" verify "$E2E_TMP/$program.cwr") || e2e_fail "coopwell-$program's recording: $out"
  [[ $out == "replay verified: "* ]] || e2e_fail "coopwell-$program's recording: $out"
  e2e_note "coopwell-$program, the slot loaded and played on: $out"
}

# Bad slots: refused in one line, the game (its picture) as it was, the slot not written over.
cp "$slot" "$E2E_TMP/good.slot"
size=$(stat -c %s "$slot")
# One byte of the state changed.
printf '\x55' | dd of="$slot" bs=1 seek=100 conv=notrunc status=none
cmp -s "$slot" "$E2E_TMP/good.slot" && e2e_fail "the slot was not changed"
cp "$slot" "$E2E_TMP/edited.slot"
# Other rules: the fingerprint changed in the slot and in its recording, both checksums made
# right again (gzip's trailer holds the same CRC-32).
crc_of() { head -c "$2" "$1" | gzip -c | tail -c 8 | head -c 4; }
other=$E2E_TMP/other.slot
cp "$E2E_TMP/good.slot" "$other"
state_size=$(od -An -tu4 -j20 -N4 "$other" | tr -d ' ')
rec_size=$(od -An -tu4 -j24 -N4 "$other" | tr -d ' ')
rec_at=$((28 + state_size))
printf '\x01\x02\x03\x04\x05\x06\x07\x08' | dd of="$other" bs=1 seek=12 conv=notrunc status=none
printf '\x01\x02\x03\x04\x05\x06\x07\x08' | dd of="$other" bs=1 seek=$((rec_at + 16)) conv=notrunc status=none
tail -c +$((rec_at + 1)) "$other" | head -c "$rec_size" >"$E2E_TMP/rec"
crc_of "$E2E_TMP/rec" $((rec_size - 4)) | dd of="$other" bs=1 seek=$((rec_at + rec_size - 4)) conv=notrunc status=none
crc_of "$other" $((size - 4)) | dd of="$other" bs=1 seek=$((size - 4)) conv=notrunc status=none

bad_slot() {
  local case=$1
  in_part "$2"
  start
  pause
  e2e_screenshot "$E2E_TMP/$case-before.ppm" "$win"
  e2e_key_tap F9
  case $case in
    edited) wait_said "quickload: $slot refused: damaged (checksum mismatch); the game goes on" ;;
    other) wait_said "quickload: $slot refused: saved with other game rules (fingerprint 0807060504030201, these rules " ;;
  esac
  [[ $(grep -c quickload "$E2E_TMP/err") == 1 ]] || e2e_fail "$case slot: not one line: $(cat "$E2E_TMP/err")"
  e2e_note "$case slot: $(grep quickload "$E2E_TMP/err")"
  e2e_screenshot "$E2E_TMP/$case-after.ppm" "$win"
  same "$E2E_TMP/$case-before.ppm" "$E2E_TMP/$case-after.ppm" || e2e_fail "$case slot: the picture changed"
  # The game goes on.
  e2e_key_hold period 400
  pause
  e2e_screenshot "$E2E_TMP/$case-on.ppm" "$win"
  same "$E2E_TMP/$case-after.ppm" "$E2E_TMP/$case-on.ppm" && e2e_fail "$case slot: the game did not go on"
  e2e_key_tap q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "exit status after the $case slot"
  cmp -s "$slot" "$2" || e2e_fail "the $case slot was written over"
}

e2e_part next-run next_run "$E2E_TMP/good.slot"
for program in gl gl2; do
  e2e_part "$program" other_program "$program" "$E2E_TMP/good.slot"
done
for case in edited other; do
  e2e_part "$case" bad_slot "$case" "$E2E_TMP/$case.slot"
done
e2e_wait_parts
echo PASS

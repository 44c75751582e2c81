#!/usr/bin/env bash
# The headless verifier on the whole-level recording kept in the repository: it verifies, its
# text form makes the same file again, an edited input diverges, and every kind of bad file is
# refused with one line and status 2.
source "$(dirname "$0")/lib.sh"
e2e_init replay_verify

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
kept=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr
t=$E2E_TMP

out=$("$replay" verify "$kept")
e2e_expect_eq "$?/$out" "0/replay verified: 859 frames, score 2400, level 2" "kept recording"
"$replay" info "$kept" >"$t/info" || e2e_fail "info failed"
grep -q '^frames 859 ' "$t/info" || e2e_fail "info: $(cat "$t/info")"
grep -q '(these rules)' "$t/info" || e2e_fail "info: $(cat "$t/info")"

# Text and back: the same bytes, the digest found again by playing.
"$replay" dump "$kept" >"$t/text" || e2e_fail "dump failed"
grep -v '^digest' "$t/text" | "$replay" make "$t/again.cwr" || e2e_fail "make failed"
cmp -s "$kept" "$t/again.cwr" || e2e_fail "dump | make does not give the same file"

# One frame of the first run changed, the recorded digest kept: the game goes otherwise.
sed '0,/^0x02 0 24$/s//0x02 0 23\n0x00 0 1/' "$t/text" >"$t/edited"
cmp -s "$t/text" "$t/edited" && e2e_fail "the edit did not apply"
"$replay" make "$t/edited.cwr" <"$t/edited" || e2e_fail "make of the edited text failed"
out=$("$replay" verify "$t/edited.cwr")
status=$?
e2e_expect_eq "$status" 1 "edited recording: exit status"
[[ $out == "replay diverged at frame 859: 859 frames, score "* ]] || e2e_fail "edited: $out"

# Bad files: FILE, then the words the one-line reason must contain.
head -c 100 "$kept" >"$t/truncated"
{ cat "$kept"; echo x; } >"$t/trailing"
: >"$t/empty"
cp "$kept" "$t/flipped" && printf '\x13' | dd of="$t/flipped" bs=1 seek=40 conv=notrunc 2>/dev/null
cp "$kept" "$t/magic" && printf 'X' | dd of="$t/magic" bs=1 seek=0 conv=notrunc 2>/dev/null
cp "$kept" "$t/version" && printf '\x07' | dd of="$t/version" bs=1 seek=8 conv=notrunc 2>/dev/null
cp "$kept" "$t/frames" && printf '\xff\xff\xff\x7f' | dd of="$t/frames" bs=1 seek=12 conv=notrunc 2>/dev/null
sed 's/^rules .*/rules 0123456789abcdef/' "$t/text" | "$replay" make "$t/rules"
cases=(
  "missing:No such file"
  "empty:empty file"
  "truncated:truncated"
  "trailing:trailing garbage"
  "flipped:checksum"
  "magic:not a coopwell recording"
  "version:version 7"
  "frames:absurd frame count"
  "rules:other game rules"
)
for c in "${cases[@]}"; do
  name=${c%%:*} want=${c#*:}
  "$replay" verify "$t/$name" >"$t/out" 2>"$t/err"
  status=$?
  e2e_expect_eq "$status" 2 "$name: exit status"
  e2e_expect_eq "$(wc -l <"$t/err")" 1 "$name: lines on stderr ($(cat "$t/err"))"
  grep -q "^coopwell-replay: $t/$name: .*$want" "$t/err" || e2e_fail "$name: $(cat "$t/err")"
  [[ -s $t/out ]] && e2e_fail "$name: printed a verdict: $(cat "$t/out")"
done
e2e_note "PASS"

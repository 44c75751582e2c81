#!/usr/bin/env bash
# The settings file as a player meets it in coopwell-sdl (in Xvfb, sound through SDL's disk
# driver): a file that binds right = d makes d walk right (and . no longer); m then q writes
# mute = yes into it, keeping its comments, order and the lines this version does not know, and
# the next start is silent; each bad line is one warning and the game starts, and a file with a
# bad value is left as it was at exit; --config names where each setting comes from.
source "$(dirname "$0")/lib.sh"
e2e_init settings
e2e_need xdotool cmp
e2e_start_xvfb

sdl=$(e2e_program sdl)
replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
ini=$XDG_CONFIG_HOME/coopwell/coopwell.ini
mkdir -p "${ini%/*}"
audio=$E2E_TMP/audio.raw
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
# The count of nonzero bytes of the recorded sound.
loud_bytes() { tr -d '\0' <"$audio" | wc -c; }
# Standard error without SDL's own notices.
errors() { grep -Ev 'XDG_RUNTIME_DIR|^CRITICAL:|pictures not shown' "$E2E_TMP/err"; }

cat >"$ini" <<'INI'
# my keys: left-handed
[keys]
right = d

# from a later version
[network]
port = 7
INI
cp "$ini" "$E2E_TMP/before.ini"

# ---- right = d: d walks right, and the recording says the game saw "right" ----------------------
rm -f "$audio"
e2e_spawn "$sdl" --record "$E2E_TMP/walk.cwr"
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
sleep 0.5
e2e_screenshot "$E2E_TMP/start.ppm" "$win"
e2e_key_hold period 600
e2e_key_hold d 900
sleep 0.3
e2e_screenshot "$E2E_TMP/walked.ppm" "$win"
e2e_save_png "$E2E_TMP/walked.ppm" after-d
cmp -s "$E2E_TMP/start.ppm" "$E2E_TMP/walked.ppm" && e2e_fail "nothing changed while d was held"
loud=$(loud_bytes)
((loud > 0)) || e2e_fail "no sound before mute: the silence test below would prove nothing"
e2e_key_tap m
sleep 0.2
e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "exit status"
e2e_expect_eq "$(errors)" \
  "coopwell: $ini:6: unknown section [network] (expected [video], [sound], [keys] or [curses])" \
  "warnings of the first start"
# Buttons of the runs: 0x01 is right, 0x02 left; the period key (right by default) gave nothing.
runs=$("$replay" dump "$E2E_TMP/walk.cwr" | awk '/^0x/ { print $1 }' | sort -u | tr '\n' ' ')
e2e_expect_eq "$runs" "0x00 0x01 " "buttons the game saw"

# ---- m was written back, the file's own lines kept ------------------------------------------------
expected="$(cat "$E2E_TMP/before.ini")

[sound]
mute = yes"
e2e_expect_eq "$(cat "$ini")" "$expected" "the file after m and q"

# ---- The next start is silent --------------------------------------------------------------------
rm -f "$audio"
e2e_spawn "$sdl"
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
e2e_key_hold d 1500
e2e_key_hold comma 1500
e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$(loud_bytes)" 0 "nonzero sound bytes after a start with mute = yes"
[[ $(stat -c %s "$audio") -gt 100000 ]] || e2e_fail "too little sound recorded to tell"
e2e_expect_eq "$(cat "$ini")" "$expected" "the file after a run that changed nothing"

# ---- Bad lines: one warning each, the game starts, the file is left as it was ------------------
cat >"$ini" <<'INI'
[video]
scale = 12
fullscreen = maybe
[keys]
jump = spacebar
up = d
left = F11
[sound]
volume = 50 # half
INI
cp "$ini" "$E2E_TMP/bad.ini"
e2e_spawn "$sdl"
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
sleep 0.3
e2e_key_tap m
e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "exit status with a bad file"
e2e_expect_eq "$(errors)" "coopwell: $ini:2: bad value \"12\" for scale (expected a whole number from 1 to 9)
coopwell: $ini:3: bad value \"maybe\" for fullscreen (expected yes or no)
coopwell: $ini:5: unknown key \"spacebar\" for jump (expected key names as SDL names them (Left, period, d, space, F11...))
coopwell: $ini:7: the key \"F11\" is bound to fullscreen already (expected each key bound to one action; left keeps comma Left)
coopwell: $ini:9: bad value \"50 # half\" for volume (expected a whole number from 0 to 100)
coopwell: $ini is left as it was (it has problems, said at start); not saved: mute = yes" \
  "warnings of a bad file"
cmp -s "$ini" "$E2E_TMP/bad.ini" || e2e_fail "the bad file was changed"

# A settings file that cannot be read: one warning, and the game plays.
rm "$ini"
mkdir "$ini"
e2e_spawn "$sdl"
win=$(e2e_wait_window coopwell)
e2e_key_tap q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$(errors)" "coopwell: $ini: cannot read it: Is a directory" "a folder as the file"
rmdir "$ini"

# ---- --config: each setting with its source ------------------------------------------------------
printf '[video]\nscale = 3\n[keys]\nright = d\n' >"$ini"
out=$("$sdl" --config f 2>&1) || e2e_fail "--config failed: $out"
grep -qx "Settings file: $ini" <<<"$out" || e2e_fail "--config does not name the file: $out"
for line in "\[video\] scale = 3 +\($ini:2\)" "\[video\] fullscreen = yes +\(option\)" \
  "\[keys\] right = d +\($ini:4\)" "\[sound\] mute = no +\(default\)"; do
  grep -qE "^$line\$" <<<"$out" || e2e_fail "--config: no line \"$line\" in: $out"
done
e2e_note "settings: bindings, write-back, bad lines and --config pass"

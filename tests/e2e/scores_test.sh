#!/usr/bin/env bash
# The table of the best games, as a player meets it: games played to their end in coopwell-curses
# (tmux) and coopwell-sdl (Xvfb) take their places in order, shown at the game's end with the new
# entry marked and again while paused; each entry's recording plays back to its entry
# (coopwell-replay scores --check); games helped by a level skip are marked; a damaged table is
# set aside with one line and a new one begun; two programs ending games at once keep both.
#
# A quick game to its end: `l` skips levels (each pays its bonus: about 1100 points after one,
# 3000 after two, 6000 after three, so the order is known), then the farmer walks left into the
# ducks of that level until his five lives are gone.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init scores_test

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
folder=$XDG_DATA_HOME/coopwell
table=$folder/scores.txt

# entries: the table's entry lines.
entries() { tail -n +2 "$table"; }

# curses_game SESSION SKIPS: plays a quick game in the coopwell-curses of tmux session SESSION
# (see above) and waits for its end: the table shown.
curses_game() {
  local session=$1 skips=$2 i
  for ((i = 0; i < skips; i++)); do
    e2e_tmux send-keys -t "$session" l
    sleep 0.2
  done
  # The terminal's keys latch; a new life lets them go, so the walk is asked for again and again
  # (a game's end takes no game key for a moment, so the last of these does not end the table).
  for ((i = 0; i < 300; i++)); do
    e2e_tmux capture-pane -p -t "$session" | grep -q "BEST GAMES" && return 0
    e2e_tmux send-keys -t "$session" ,
    sleep 0.1
  done
  e2e_fail "$session: no game over after $skips skips and a walk left"
}

# next_game: a game key once the table takes one: the next game.
next_game() {
  local i
  for ((i = 0; i < 50; i++)); do
    e2e_curses_keys .
    sleep 0.2
    e2e_curses_screen | grep -q "BEST GAMES" || return 0
  done
  e2e_fail "a game key did not end the table"
}

# marked_lines SESSION: the table lines drawn in reverse video (the new entries).
marked_lines() {
  e2e_tmux capture-pane -e -p -t "$1" | grep $'\e\\[[0-9;]*7[0-9;]*m *[0-9]\\+ 0' |
    sed 's/\x1b\[[0-9;]*m//g' || true
}

# ---- Three games in coopwell-curses --------------------------------------------------------------
e2e_curses_start
curses_game game 1
[[ $(entries | wc -l) -eq 1 ]] || e2e_fail "one game, not one entry: $(cat "$table")"
next_game
curses_game game 3
# The better game on top, marked; the first below it, not marked.
marked=$(marked_lines game)
[[ $marked =~ ^\ *1\ 0000[0-9]{4}\ L04\ 1/1\ .*A ]] || e2e_fail "the new entry is not marked first: [$marked]"
e2e_curses_screen | grep -q '^ *2 0000[0-9]\{4\} L02 1/1 .* A' || e2e_fail "the first game is not second"
next_game
curses_game game 2
marked=$(marked_lines game)
[[ $marked =~ ^\ *2\ 0000[0-9]{4}\ L03 ]] || e2e_fail "the third game is not marked second: [$marked]"
# Paused: the table again, no entry marked.
next_game
e2e_curses_keys p
e2e_wait_until 10 sh -c "${E2E_TMUX[*]} capture-pane -p -t game | grep -q 'Paused'"
e2e_curses_screen | grep -q '^ *3 0000[0-9]\{4\} L02 ' || e2e_fail "paused: no table"
[[ -z $(marked_lines game) ]] || e2e_fail "paused: an entry is marked: $(marked_lines game)"
e2e_curses_keys q
e2e_curses_wait_exit "q after three games"
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-curses' exit status"
e2e_note "after three games in coopwell-curses:"
cat "$table"

# The file: levels 4, 3, 2 in that order, scores falling, every entry assisted, one recording each.
e2e_expect_eq "$(entries | cut -d' ' -f2 | tr '\n' ' ')" "4 3 2 " "the levels of the entries in order"
entries | cut -d' ' -f1 | sort -n -r -c || e2e_fail "the scores are not in order"
e2e_expect_eq "$(entries | cut -d' ' -f5-6 | sort -u)" "coopwell-curses assisted" "program and mark"
e2e_expect_eq "$(find "$folder" -name '*.cwr' | wc -l)" 3 "recordings in $folder"
check=$("$replay" scores --check) || e2e_fail "scores --check: $check"
e2e_expect_eq "$(grep -c '^     matches$' <<<"$check")" 3 "recordings that match their entries"
e2e_note "$check"
# Each recording plays in a program as the game it is.
first=$(head -1 <<<"$check" | awk '{print $NF}')
"$replay" verify "$first" | grep -q "^replay verified: .*score $(entries | head -1 | cut -d' ' -f1), level 4$" ||
  e2e_fail "the best entry's recording does not verify as that game: $("$replay" verify "$first")"

# An entry its recording does not bear out is named (the level is not part of the order, so the
# table still reads).
cp "$table" "$E2E_TMP/table.good"
sed -i '2s/^\([0-9]*\) 4 /\1 9 /' "$table"
out=$("$replay" scores --check) && e2e_fail "scores --check passed a changed level: $out"
grep -q "does not match: its game ends with level 4$" <<<"$out" || e2e_fail "no mismatch named: $out"
e2e_note "a changed level: $(grep 'does not match' <<<"$out")"
cp "$E2E_TMP/table.good" "$table"

# ---- Two programs ending games at once --------------------------------------------------------
# In a part of its own (its own folders, so from no table), while coopwell-sdl (below) plays on
# the table above.
two_at_once() {
  folder=$XDG_DATA_HOME/coopwell
  table=$folder/scores.txt
  local curses s end
  curses=$(e2e_program curses)
  for s in one other; do
    e2e_tmux new-session -d -x 40 -y 25 -s "$s" \
      "XDG_DATA_HOME=$XDG_DATA_HOME $curses; echo \$? >$E2E_TMP/$s.status; sleep 60"
  done
  for s in one other; do
    e2e_wait_until 10 sh -c "${E2E_TMUX[*]} capture-pane -p -t $s | grep -q =="
  done
  for s in one other; do e2e_tmux send-keys -t "$s" l; done
  sleep 0.2
  # Both walk left until their games end. A game that has ended gets no more keys: a game key
  # a second after its end starts the next game, and on a busy machine one program's frames
  # can fall that far behind the other's.
  local -A ended=()
  end=$((SECONDS + 120))
  while ((${#ended[@]} < 2 && SECONDS < end)); do
    for s in one other; do [[ -n ${ended[$s]:-} ]] || e2e_tmux send-keys -t "$s" ,; done
    sleep 0.1
    for s in one other; do
      e2e_tmux capture-pane -p -t "$s" | grep -q "BEST GAMES" && ended[$s]=1
    done
  done
  ((${#ended[@]} == 2)) || e2e_fail "the two games did not both end (ended: ${!ended[*]})"
  e2e_expect_eq "$(entries | wc -l)" 2 "entries after two games ended at once"
  e2e_expect_eq "$(find "$folder" -name '*.cwr' | wc -l)" 2 "recordings after two games ended at once"
  check=$("$replay" scores --check) || e2e_fail "scores --check after two at once: $check"
  e2e_note "two at once: $(entries | tr '\n' ';')"
  for s in one other; do
    e2e_tmux send-keys -t "$s" q
    e2e_wait_until 10 test -s "$E2E_TMP/$s.status"
    e2e_expect_eq "$(cat "$E2E_TMP/$s.status")" 0 "q in the game ended with the other: exit status"
  done
}
e2e_part two two_at_once

# ---- coopwell-sdl: a game to its end, the table over the dimmed picture --------------------------
e2e_start_xvfb
sdl=$(e2e_program sdl)
e2e_spawn "$sdl" 2
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
e2e_screenshot "$E2E_TMP/playing.ppm" "$win"
white_before=$(shot find "$E2E_TMP/playing.ppm" ffffff | cut -d' ' -f1)
before=$(entries | wc -l)
xdotool key l
sleep 0.2
xdotool key l
sleep 0.2
xdotool key l
sleep 0.2
xdotool keydown Left
e2e_wait_until 60 sh -c "[ \$(tail -n +2 '$table' | wc -l) -gt $before ]"
xdotool keyup Left
sleep 0.5
e2e_screenshot "$E2E_TMP/over.ppm" "$win"
e2e_save_png "$E2E_TMP/over.ppm" game-over
# The marked row: white across most of the table's width.
read -r count x0 _ x1 _ < <(shot find "$E2E_TMP/over.ppm" ffffff)
read -r width _ < <(shot size "$E2E_TMP/over.ppm")
((count > white_before + 1000 && x1 - x0 > width * 3 / 4)) ||
  e2e_fail "no marked row over the picture ($count white pixels from x $x0 to $x1, width $width)"
grep -q ' coopwell-sdl assisted ' "$table" || e2e_fail "no coopwell-sdl entry: $(cat "$table")"
# Held: no frame runs until a game key (the picture stays as it is).
sleep 0.5
e2e_screenshot "$E2E_TMP/over2.ppm" "$win"
shot compare "$E2E_TMP/over.ppm" "$E2E_TMP/over2.ppm" >/dev/null || e2e_fail "the game went on under the table"
# A game key (once the table takes one) starts the next game.
for ((i = 0; i < 30; i++)); do
  xdotool key Right
  sleep 0.3
  e2e_screenshot "$E2E_TMP/next.ppm" "$win"
  (($(shot find "$E2E_TMP/next.ppm" ffffff | cut -d' ' -f1) < 1000)) && break
done
((i < 30)) || e2e_fail "a game key did not end the hold"
xdotool key q
e2e_wait_exit "$E2E_PID" 20
e2e_expect_eq "$E2E_STATUS" 0 "coopwell-sdl's exit status"
check=$("$replay" scores --check) || e2e_fail "scores --check after coopwell-sdl: $check"
e2e_note "after coopwell-sdl: $(grep -c matches <<<"$check") entries match"

# ---- A damaged table ------------------------------------------------------------------------------
cp "$table" "$E2E_TMP/before-damage"
printf 'garbage\n' >>"$table"
CURSES_ARGS="2>$E2E_TMP/damaged.err" e2e_curses_start
e2e_curses_keys q
e2e_curses_wait_exit "q with a damaged table"
e2e_expect_eq "$(wc -l <"$E2E_TMP/damaged.err")" 1 "lines said of a damaged table"
grep -q "^coopwell-curses: the score table $table is damaged (line [0-9]*: not the seven fields of an entry); set aside as $table.damaged, a new table begun$" \
  "$E2E_TMP/damaged.err" || e2e_fail "damaged table: $(cat "$E2E_TMP/damaged.err")"
cmp -s "$table.damaged" <(cat "$E2E_TMP/before-damage"; printf 'garbage\n') ||
  e2e_fail "the damaged table was not kept as it was"
e2e_note "$(cat "$E2E_TMP/damaged.err")"

e2e_wait_parts

e2e_note "PASS"

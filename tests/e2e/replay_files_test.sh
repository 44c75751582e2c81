#!/usr/bin/env bash
# Nothing lost, nothing clobbered: recording files under hostile conditions, through the real
# programs. Closed standard descriptors, device nodes and symlinks as targets, a full disk under
# `coopwell-replay make`, long and strange path names through `dump | make`, a long escape
# sequence in the terminal, every signal that ends a program, kill -9, a sticky folder of
# another user and a frame limit for the verifier. Each case states what the old file must be
# afterwards and that no temporary file is left beside it.
source "$(dirname "$0")/lib.sh"
e2e_init replay_files
e2e_need tmux xdotool
export SDL_AUDIODRIVER=dummy

replay=$COOPWELL_BIN_DIR/tools/replay/coopwell-replay
[[ -x $replay ]] || e2e_fail "$replay is not built"
sdl=$(e2e_program sdl)
gl2=$(e2e_program gl2)
kept=$COOPWELL_SRC_DIR/tests/replay/level1-all-eggs.cwr
t=$E2E_TMP
e2e_start_xvfb

# verified FILE: the headless verdict must be "replay verified".
verified() {
  local out
  out=$("$replay" verify "$1" 2>&1) || e2e_fail "$1 does not verify: $out"
  [[ $out == "replay verified: "* ]] || e2e_fail "$1: $out"
  echo "$out"
}
# no_leftovers FILE WHAT: nothing named FILE.* beside FILE.
no_leftovers() {
  local left
  left=$(compgen -G "$1.*") && e2e_fail "$2: temporary files left behind: $left"
  return 0
}
# recorded_quietly WHAT: nothing on $t/err about the recording.
recorded_quietly() {
  grep "cannot record" "$t/err" && e2e_fail "$1: $(cat "$t/err")"
  return 0
}
# sdl_walk: a few frames of play in the focused window.
sdl_walk() {
  xdotool keydown period
  sleep 0.4
  xdotool keyup period
  sleep 0.2
}
# curses_start ARGS...: coopwell-curses with these arguments, once it has drawn its first frame.
curses_start() {
  CURSES_ARGS="$*" e2e_curses_start
}
# ---- The terminal program and the tools, in a part of their own while the window programs ------
# play in the X server below (sections 2 to 7 and 9; 1, 6 and 8 for coopwell-sdl and -gl2 follow).
terminal_and_tools() {
  # ---- 2. Targets that are not regular files are refused at once; a symlink is replaced ------
  if [[ $(id -u) -eq 0 ]]; then
    # Private copies of /dev/null and /dev/full.
    mknod "$t/null" c 1 3 || e2e_fail "mknod failed"
    mknod "$t/full" c 1 7 || e2e_fail "mknod failed"
    ln -s "$t/null" "$t/link-to-null"
    for node in null full link-to-null; do
      curses_start --record "$t/$node" 2\>"$t/node.err"
      e2e_curses_keys . l
      sleep 0.3
      e2e_curses_running || e2e_fail "--record $node: the game did not go on"
      e2e_curses_keys Q
      e2e_curses_wait_exit "--record $node"
      e2e_expect_eq "$E2E_STATUS" 0 "--record $node: exit status"
      e2e_expect_eq "$(cat "$t/node.err")" \
        "coopwell-curses: cannot record to $t/$node: it is not a regular file; the game goes on unrecorded" \
        "--record $node: message"
      [[ -c $t/null && -c $t/full && -L $t/link-to-null ]] || e2e_fail "--record $node: a device node was replaced"
      no_leftovers "$t/$node" "--record $node"
      # The tool that makes recordings refuses it the same way.
      "$replay" dump "$kept" | "$replay" make "$t/$node" 2>"$t/make.err"
      e2e_expect_eq "$?/$(cat "$t/make.err")" "2/coopwell-replay: cannot write $t/$node: it is not a regular file" \
        "make onto $node"
      [[ -c $t/null && -c $t/full && -L $t/link-to-null ]] || e2e_fail "make $node: a device node was replaced"
    done
    e2e_note "device nodes refused"
  else
    e2e_note "SKIP: device nodes (mknod needs root)"
  fi
  # A symlink to a regular file: the link is replaced by the recording, the file it named is left.
  echo "an older file" >"$t/named.cwr"
  ln -s "$t/named.cwr" "$t/link.cwr"
  curses_start --record "$t/link.cwr"
  e2e_curses_keys . l
  sleep 0.3
  e2e_curses_keys Q
  e2e_curses_wait_exit "--record link"
  [[ -L $t/link.cwr ]] && e2e_fail "--record link: the link is still there"
  verified "$t/link.cwr" >/dev/null
  e2e_expect_eq "$(cat "$t/named.cwr")" "an older file" "the file the link named"

  # ---- 3. coopwell-replay make writes a whole new file or nothing ----------------------------
  "$replay" dump "$kept" >"$t/text"
  cp "$kept" "$t/made.cwr"
  # A full disk (a file size limit of nothing): the old recording stays whole. Standard error
  # through a pipe, which the limit does not cover.
  err=$(bash -c 'trap "" XFSZ; ulimit -f 0; exec "$@"' - "$replay" make "$t/made.cwr" <"$t/text" 2>&1)
  status=$?
  e2e_expect_eq "$status/$err" "2/coopwell-replay: cannot write $t/made.cwr: writing: File too large" \
    "make with a full disk"
  cmp -s "$kept" "$t/made.cwr" || e2e_fail "make with a full disk: the old recording was damaged"
  no_leftovers "$t/made.cwr" "make with a full disk"
  "$replay" make "$t/made.cwr" <"$t/text" || e2e_fail "make failed"
  cmp -s "$kept" "$t/made.cwr" || e2e_fail "make: not the same recording"
  no_leftovers "$t/made.cwr" "make"

  # ---- 4. dump | make with long and strange names ---------------------------------------------
  long=$(printf 'a%.0s' {1..240})
  for name in "$long.cwr" $'two\nlines.cwr' $'tab\tand \\ backslash.cwr'; do
    cp "$kept" "$t/$name"
    "$replay" dump "$t/$name" >"$t/named-text" || e2e_fail "dump of a strange name failed"
    e2e_expect_eq "$(grep -c '^# coopwell recording ' "$t/named-text")" 1 "the comment line of $(printf %q "$name")"
    grep -v '^digest' "$t/named-text" | "$replay" make "$t/again.cwr" ||
      e2e_fail "dump | make of $(printf %q "$name") failed"
    cmp -s "$kept" "$t/again.cwr" || e2e_fail "dump | make of $(printf %q "$name"): not the same recording"
    rm -f "$t/$name"
  done
  # Lines of any length: a comment of 100000 characters is skipped whole.
  {
    printf '# %0100000d\n' 0
    cat "$t/text"
  } | "$replay" make "$t/again.cwr" || e2e_fail "make with a long comment failed"
  cmp -s "$kept" "$t/again.cwr" || e2e_fail "make with a long comment: not the same recording"

  # Bad text: one line of reason, status 2, and the old file as it was.
  cp "$kept" "$t/made.cwr"
  # TEXT (printf %b escapes):REASON.
  bad_texts=(
    'frames 1\n0x00 0 1\0junk\n:a NUL byte'
    'version 9\n0x00 0 1\n:unknown version'
    'frames 2\n0x00 0 1\n:the runs hold 1 frames, the text says 2'
    '0x100 0 1\n:not a run'
  )
  for c in "${bad_texts[@]}"; do
    text=${c%:*} want=${c##*:}
    printf '%b' "$text" | "$replay" make "$t/made.cwr" 2>"$t/tool.err"
    e2e_expect_eq "$?/$(wc -l <"$t/tool.err")" "2/1" "make of bad text ($want): status and lines"
    grep -q "$want" "$t/tool.err" || e2e_fail "make of bad text: $(cat "$t/tool.err"), not \"$want\""
    cmp -s "$kept" "$t/made.cwr" || e2e_fail "make of bad text ($want): the old file changed"
  done
  no_leftovers "$t/made.cwr" "make of bad text"

  # ---- 5. A long unfinished escape sequence is dropped; the game goes on ----------------------
  curses_start
  # Esc [, 600 parameter bytes and a final "Q", which must not be taken for the quit key.
  csi=(1b 5b)
  for ((i = 0; i < 600; i++)); do csi+=(31); done
  csi+=(51)
  e2e_curses_keys -H "${csi[@]}"
  sleep 0.5
  e2e_curses_running || e2e_fail "a long escape sequence ended the game (status $(cat "$t/status"))"
  e2e_curses_keys Q
  e2e_curses_wait_exit "Q after a long escape sequence"
  e2e_expect_eq "$E2E_STATUS" 0 "Q after a long escape sequence: exit status"

  # ---- 6. Every signal that ends the program saves the recording, then ends it ---------------
  # coopwell-curses: it dies of the signal, with the terminal put back.
  for sig in QUIT USR1 USR2 PIPE ALRM VTALRM; do
    rm -f "$t/sig.cwr"
    curses_start --record "$t/sig.cwr"
    e2e_curses_keys .
    sleep 0.4
    kill -s "$sig" "$(e2e_curses_pid)"
    e2e_curses_wait_exit "coopwell-curses, SIG$sig" 20
    want=$((128 + $(kill -l "$sig")))
    e2e_expect_eq "$E2E_STATUS" "$want" "coopwell-curses, SIG$sig: exit status"
    e2e_curses_restored || e2e_fail "coopwell-curses, SIG$sig: terminal not restored"
    out=$(verified "$t/sig.cwr")
    no_leftovers "$t/sig.cwr" "coopwell-curses, SIG$sig"
    e2e_note "coopwell-curses, SIG$sig: $out"
  done
  # ---- 7. kill -9 leaves nothing behind -------------------------------------------------------
  echo "an older file" >"$t/killed.cwr"
  for round in 1 2 3; do
    curses_start --record "$t/killed.cwr"
    e2e_curses_keys .
    sleep 0.2
    kill -s KILL "$(e2e_curses_pid)"
    e2e_curses_wait_exit "a killed recording" 20
    no_leftovers "$t/killed.cwr" "kill -9, round $round"
  done
  e2e_expect_eq "$(cat "$t/killed.cwr")" "an older file" "the file after kill -9"

  # ---- 9. The verifier's frame limit ----------------------------------------------------------
  # 2^28 frames stated in 46 bytes: refused at once under a limit, with one line.
  printf 'frames 268435456\ndigest 0\n0x00 0 268435456\n' | "$replay" make "$t/huge.cwr" ||
    e2e_fail "make of a long recording failed"
  "$replay" verify --max-frames 100000 "$t/huge.cwr" >"$t/tool.out" 2>"$t/tool.err"
  e2e_expect_eq "$?/$(cat "$t/tool.err")/$(cat "$t/tool.out")" \
    "2/coopwell-replay: $t/huge.cwr: 268435456 frames, more than the 100000 allowed (--max-frames)/" \
    "verify --max-frames on a long recording"
  out=$("$replay" verify --max-frames 859 "$kept")
  e2e_expect_eq "$?/$out" "0/replay verified: 859 frames, score 2400, level 2" "verify --max-frames at the limit"
  for bad in "--max-frames" "--max-frames x" "--max-frames -1" "--max-frames 12q"; do
    # shellcheck disable=SC2086 # the option and its value as two words
    "$replay" verify $bad "$kept" >"$t/tool.out" 2>"$t/tool.err"
    status=$?
    e2e_expect_eq "$status/$(wc -l <"$t/tool.err")" "2/1" "verify $bad: status and one line ($(cat "$t/tool.err"))"
  done
}
e2e_part terminal terminal_and_tools

# ---- 1. Closed standard descriptors: the recording file never takes one --------------------
# What a program prints (SDL's "No joystick found") must not land in the recording, and the
# good old file is replaced only by a recording that verifies.
for p in "$sdl" "$gl2"; do
  name=$(basename "$p")
  for closed in ">&-" "<&- >&- 2>&-"; do
    cp "$kept" "$t/closed.cwr"
    eval "\"\$p\" --record \"\$t/closed.cwr\" $closed &"
    E2E_PID=$!
    e2e_track "$E2E_PID"
    win=$(e2e_wait_window coopwell)
    e2e_focus "$win"
    sdl_walk
    xdotool key q
    e2e_wait_exit "$E2E_PID"
    e2e_expect_eq "$E2E_STATUS" 0 "$name with $closed: exit status"
    out=$(verified "$t/closed.cwr")
    cmp -s "$kept" "$t/closed.cwr" && e2e_fail "$name with $closed: the game was not recorded"
    no_leftovers "$t/closed.cwr" "$name with $closed"
    e2e_note "$name --record with $closed: $out"
  done
done

# ---- 6. Every signal that ends the program saves the recording, then ends it (coopwell-sdl) --
# coopwell-sdl. (A background job starts with SIGQUIT ignored; a program started from a
# terminal does not.)
for sig in QUIT USR1 ALRM; do
  rm -f "$t/sdl-sig.cwr"
  e2e_spawn env --default-signal=QUIT "$sdl" --record "$t/sdl-sig.cwr"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  sdl_walk
  kill -s "$sig" "$E2E_PID"
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" "$((128 + $(kill -l "$sig")))" "coopwell-sdl, SIG$sig: exit status"
  out=$(verified "$t/sdl-sig.cwr")
  no_leftovers "$t/sdl-sig.cwr" "coopwell-sdl, SIG$sig"
  e2e_note "coopwell-sdl, SIG$sig: $out"
done

# A game in which no key was pressed: a single run of frames, saved as well.
for sig in TERM USR1; do
  rm -f "$t/idle.cwr"
  e2e_spawn "$sdl" --record "$t/idle.cwr"
  e2e_wait_window coopwell >/dev/null
  sleep 0.5
  kill -s "$sig" "$E2E_PID"
  e2e_wait_exit "$E2E_PID"
  recorded_quietly "coopwell-sdl, no key, SIG$sig"
  out=$(verified "$t/idle.cwr")
  e2e_note "coopwell-sdl, no key, SIG$sig: $out"
done

# ---- 8. A target that could not be replaced is reported at once ---------------------------
# A name as long as a file name may be: the temporary name is shortened to fit.
long=$t/$(printf 'b%.0s' {1..251}).cwr
e2e_spawn "$sdl" --record "$long"
win=$(e2e_wait_window coopwell)
e2e_focus "$win"
sdl_walk
xdotool key q
e2e_wait_exit "$E2E_PID"
e2e_expect_eq "$E2E_STATUS" 0 "a 255-character name: exit status"
recorded_quietly "a 255-character name"
verified "$long" >/dev/null
no_leftovers "$long" "a 255-character name"
if [[ $(id -u) -eq 0 ]]; then
  # Another user's file in a sticky folder (as /tmp): that user may not replace it.
  chmod 755 "$t"
  sticky=$t/sticky
  mkdir -m 1777 "$sticky"
  cp "$kept" "$sticky/theirs.cwr"
  setpriv --reuid=65534 --regid=65534 --clear-groups "$sdl" --record "$sticky/theirs.cwr" \
    >"$t/out" 2>"$t/err" &
  E2E_PID=$!
  e2e_track "$E2E_PID"
  win=$(e2e_wait_window coopwell)
  e2e_expect_eq "$(grep "cannot record" "$t/err")" \
    "coopwell-sdl: cannot record to $sticky/theirs.cwr: it belongs to another user, in a folder where only a file's owner may replace it; the game goes on unrecorded" \
    "another user's file in a sticky folder, at once"
  e2e_focus "$win"
  sdl_walk
  xdotool key q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "another user's file in a sticky folder: exit status"
  cmp -s "$kept" "$sticky/theirs.cwr" || e2e_fail "another user's file was changed"
  no_leftovers "$sticky/theirs.cwr" "another user's file"
  # A file of one's own in the same folder is recorded.
  setpriv --reuid=65534 --regid=65534 --clear-groups "$sdl" --record "$sticky/mine.cwr" \
    >"$t/out" 2>"$t/err" &
  E2E_PID=$!
  e2e_track "$E2E_PID"
  win=$(e2e_wait_window coopwell)
  e2e_focus "$win"
  sdl_walk
  xdotool key q
  e2e_wait_exit "$E2E_PID"
  e2e_expect_eq "$E2E_STATUS" 0 "one's own file in a sticky folder: exit status"
  recorded_quietly "one's own file in a sticky folder"
  verified "$sticky/mine.cwr" >/dev/null
  e2e_expect_eq "$(stat -c %u "$sticky/mine.cwr")" 65534 "the recording's owner"
else
  e2e_note "SKIP: another user's file (needs root to be another user)"
fi

e2e_wait_parts
e2e_note "PASS"

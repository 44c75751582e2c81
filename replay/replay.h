// Recording and playing back games, shared by every program and the headless verifier.
//
// A program hands its arguments to replay_option while parsing them, calls replay_input as the
// last thing its PollKeys does (after the input layer has set `buttons` and `cheat`), and runs
// the game through replay_run_game instead of run_game. Without a replay option all three do
// nothing the game can notice.
//
// What is recorded is exactly what the core reads from the input layer, `buttons` and `cheat`,
// frame by frame; nothing a front-end draws. So a recording made in one program plays back
// identically in any other, and a recording made with other rules is refused by its rules
// fingerprint.
#pragma once

#include <cstdint>

#include "coopwell.h"

// The options' lines for -h; the second only where --timedemo exists.
extern const char REPLAY_USAGE[];
extern const char REPLAY_USAGE_TIMEDEMO[];

// Looks at argv[i]: --record FILE, --replay FILE, and with `timedemo` --timedemo FILE (also
// written --record=FILE). Returns how many arguments it took, 0 when argv[i] is none of them.
// A file that cannot be played, a missing file name or two replay options end the program with
// status 2 and a one-line reason on stderr. `program` names the program in messages.
int replay_option(int argc, char **argv, int i, bool timedemo, const char *program);

// Called at the end of PollKeys: records the frame's input, or replaces it by the recorded one.
void replay_input();

// Nonzero while a --timedemo runs: the program draws every frame and never waits for the clock.
bool replay_unpaced();

// NewGame, then GameFrame for ever with replay_frame_done after each frame. A playback ends here
// after its last frame: the verdict is printed and leave(0) (verified) or leave(1) (diverged) is
// called; leave must end the process after putting the screen or terminal back.
[[noreturn]] void replay_run_game(void (*leave)(int status));
// For a host that runs GameFrame itself (a browser calls one frame per tick): replay_new_game
// instead of NewGame (a playback of no frames ends in it), then replay_frame_done after every
// frame.
void replay_new_game(void (*leave)(int status));
void replay_frame_done(FrameEnd end);

// Exit statuses.
constexpr int REPLAY_VERIFIED = 0;
constexpr int REPLAY_DIVERGED = 1;
constexpr int REPLAY_UNUSABLE = 2;

// A 64-bit fingerprint of the game's rules: the state list's names and sizes, the eight
// layouts and the rules revision. Recordings store it.
uint64_t rules_fingerprint();

// The game's score and level (counted from 1) as shown, for the verdict line.
long replay_score();
int replay_level();

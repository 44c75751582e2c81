// Recording and playing back games, shared by every program and the headless verifier.
//
// A program hands its arguments to replay_option while parsing them, calls replay_input as the
// last thing its PollKeys does (after the input layer has set `buttons` and `cheat`), and runs
// its games through a Session (session/session.h), which calls the other hooks. Without a replay
// option they do nothing the game can notice.
//
// What is recorded is exactly what the core reads from the input layer, `buttons` and `cheat`,
// frame by frame; nothing a front-end draws. So a recording made in one program plays back
// identically in any other, and a recording made with other rules is refused by its rules
// fingerprint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coopwell.h"
#include "replay_format.h"

// The options' lines for -h; the second only where --timedemo exists.
extern const char REPLAY_USAGE[];
extern const char REPLAY_USAGE_TIMEDEMO[];

// Looks at argv[i]: --record FILE, --replay FILE, and with `timedemo` --timedemo FILE (also
// written --record=FILE). Returns how many arguments it took, 0 when argv[i] is none of them.
// A file that cannot be played, a missing file name or two replay options end the program with
// status 2 and a one-line reason on stderr. `program` names the program in messages.
int replay_option(int argc, char **argv, int i, bool timedemo, const char *program);

// Records the games in memory only, for a program with no file to write (the browser page): as
// --record does, but nothing is written; replay_recording() hands the recording over. Called
// before the first game, outside a playback.
void replay_record_in_memory();
// The recording so far as a whole file: every game recorded up to the last frame that ran (its
// digest the state after that frame), or, during a playback, the recording played. Empty when
// nothing is recorded or played.
std::vector<uint8_t> replay_recording();
// A game was started afresh outside the session's frames (the page's players choice starts one
// with another number of players): a recording begins anew with it, the frames before dropped.
void replay_record_afresh();

// Called at the end of PollKeys: records the frame's input, or replaces it by the recorded one.
void replay_input();

// True while a time demo or a headless playback runs: every frame is drawn (if anything is
// drawn) and nothing waits for the clock.
bool replay_unpaced();

// Called once the first game is laid out (NewGame), before its first frame. True when a
// playback has nothing to play (a recording of no frames): it has ended already.
bool replay_begin();
// Called after every frame with how it ended: records the frame, or counts it against the
// recording. True once a playback has played its last frame; the verdict is then ready.
bool replay_frame_done(FrameEnd end);
// The end of the program's games: prints a playback's verdict on stdout ("replay verified: ...",
// "replay diverged at frame ...", or "replay stopped at frame F of N" when the player ended it
// early) and returns the exit status for it; REPLAY_VERIFIED when nothing was played back.
int replay_finish();

// The game went back (a rewind, a quickload) to the state after frame `frames` of the session
// (counted from replay_begin): a recording keeps its first `frames` frames and goes on from
// there, one timeline, `digest` being the state after its last frame as a playback finds it (the
// state as it is now, except at a game's start after a game over: then the finished game's).
// Called between frames.
void replay_cut_back(uint32_t frames, uint64_t digest);

// The game as played since replay_begin, one timeline (rewinds cut back, loads taken), whether or
// not it is recorded to a file: a recording file whose digest is the state after its last frame.
// False during a playback, and for a game longer than a recording may be.
bool replay_timeline(std::vector<uint8_t> *file);
// A loaded game: `r` (parsed and of these rules) replaces the timeline, `digest` being the state
// after its last frame as a playback finds it (before the new game that follows a game over); its
// number of players becomes the program's. A recording file is rewritten at once. Called between
// frames.
void replay_take_timeline(const replay::Recording &r, uint64_t digest);

// How a playback goes.
enum ReplayPlayback {
    REPLAY_WATCHED,   // at the game's pace (--replay)
    REPLAY_TIMED,     // as fast as it can be drawn, timed (--timedemo)
    REPLAY_HEADLESS,  // as fast as it goes, nothing drawn, the clock never read
};
// Plays `r` back in the games that follow (instead of a file given by option). Its rules
// fingerprint is the caller's to check (replay_check_rules).
void replay_play(replay::Recording r, ReplayPlayback how);
// Why a recording cannot be played under these rules, or "" when it can.
std::string replay_check_rules(const replay::Recording &r);

// The number of players of the games to come: a playback's own (its file says it), otherwise the
// one the program was given (--players; 1 by default). A recording records it.
int replay_players();
// Sets the number of players (1..MAX_PLAYERS) of the program's games, outside a playback.
void replay_set_players(int players);
// True while a recording is played back (watched, timed or headless).
bool replay_playing();

// Exit statuses.
constexpr int REPLAY_VERIFIED = 0;
constexpr int REPLAY_DIVERGED = 1;
constexpr int REPLAY_UNUSABLE = 2;

// The core's RulesFingerprint, worked out once (a signal handler may need it).
uint64_t rules_fingerprint();

// A front-end for tests: it runs the real game loop (the programs' Session: NewGame, then
// GameFrame, a new game after a game over) without pacing, feeds `buttons` from a script (one
// byte per frame), records the drawing callbacks when asked, and ends the session as a player
// quits once the script's frame budget is spent.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "coopwell.h"
#include "session.h"

namespace testfront {

// Called at the start of every PollKeys, before buttons are set; frame counts from 0.
extern std::function<void(long frame)> on_poll;
// Called by RenderFrame (the end of every frame) with the frame number.
extern std::function<void(long frame)> on_frame;
// Called by RenderBackground.
extern std::function<void()> on_background;
// Called whenever the session reads the input: before every frame (with the number of the frame
// about to run), and again and again while a screen is held. It may give commands.
extern std::function<void(long frame, Controls &controls)> on_read;
// Called when a game ends with its last life (SessionHost::game_over): true holds the finished
// game (Showing::GAME_OVER) until on_read gives a game key.
extern std::function<bool(const FinishedGame &game)> on_game_over;
// The screens the session showed during the last run_frames, in order.
extern std::vector<Showing> screens;
// Where the session keeps its quicksave slot (null: none), and what it told of the slot, one
// line each, during the last run_frames.
extern SlotStore *slot_store;
// When true, PollKeys ends as a program's does, with replay_input: the session's timeline (what
// a quicksave keeps) is then kept. Off by default, so the golden digests stay as pinned.
extern bool keep_timeline;
extern std::vector<std::string> told;

// Every callback, as text ("DrawTile(7,6,1)", "RenderBackground()"), while recording is on.
extern std::vector<std::string> calls;
extern const RasterOps recording_ops;

// Runs the session for `frames` frames; says why it ended (QUIT once the frames are run).
// buttons comes from script[frame], or `fill` past its end. raster is `ops` (may be null).
SessionEnd run_frames(long frames, const std::vector<uint8_t> &script = {}, uint8_t fill = 0,
                      const RasterOps *ops = nullptr);

// One frame with `pressed` as the buttons, outside run_frames (no hooks, no frame count): the
// whole GameFrame, or with finish false only PlayFrame, leaving the frame's end undone.
FrameEnd step(uint8_t pressed, bool finish = true);

// Frames run by the last run_frames (PollKeys calls that returned).
extern long frames_run;

// A hook may set this to end the run at the next PollKeys, that is once the loop has dealt with
// the end of the current frame (a lost life, a finished level, a new game). run_frames clears it.
extern bool stop_requested;

// Drops the on_poll, on_frame, on_background and on_read hooks.
void clear_hooks();

// Sets every core global back to zero, as at program start.
void reset_core();

// The map as layout-picture rows, row 24 first: '=' wall, 'H' ladder, 'o' egg, '.' grain.
std::vector<std::string> map_picture();

// ---------------------------------------------------------------------------------------------
// Replays: a script of button bytes, one per frame, run through the real session from the state
// of program start. The same script always gives the same game, bit for bit.

// One button byte held for a number of frames; scripts are written as runs of these.
struct Hold {
    uint8_t buttons;
    int frames;
};
std::vector<uint8_t> script(std::initializer_list<Hold> runs);
void append(std::vector<uint8_t> &script, std::initializer_list<Hold> runs);

// No button uses bit 0x40. In a replay script it stands for the level-skip key: `cheat` is set
// in that frame, as an input layer does, and the bit itself never reaches `buttons`.
constexpr uint8_t SKIP_LEVEL = 0x40;

// Resets the core, runs `frames` frames of `script` (0 past its end) and returns the digest of
// the state it leaves. per_frame, if set, is called at the end of every frame (from RenderFrame,
// before the loop checks for a lost life or a finished level) with the frame number. `ops` is
// published as `raster` meanwhile. on_poll and on_frame are restored afterwards.
uint64_t replay(const std::vector<uint8_t> &script, long frames,
                const std::function<void(long frame)> &per_frame = {},
                const RasterOps *ops = nullptr);

// Random play, the same for the same seed: buttons held for random stretches, weighted towards
// walking, climbing and jumping so that the farmer gets about the map. With `skips`, now and
// then a burst of SKIP_LEVEL frames (sometimes a long one, to reach the high levels) and, rarely,
// a frame with BTN_RESTART.
std::vector<uint8_t> random_script(uint64_t seed, long frames, bool skips = true);

// The core's StateDigest: every global of the game state list.
uint64_t state_digest();
// The same state as "name=value" lines, for a readable diff when two digests differ.
std::string state_text();

// The rules that must hold between frames, whatever the input: the farmer's two position forms
// agree, every mode, facing and direction is in its set, eggs_left matches the map, every tile
// value is legal, lifts are even and in 6..222, every digit is 0..9. Returns "" when all hold,
// else a description of the first one broken.
std::string check_invariants();

}  // namespace testfront

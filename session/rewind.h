// Going back in a game: a ring of the last REWIND_FRAMES frames, a snapshot of the whole game
// state every REWIND_INTERVAL frames and the input of every frame. A frame between two snapshots
// is rebuilt by restoring the one before it and running the frames up to it again quietly
// (QuietFrame): the game is deterministic, so that is the frame as it was played, exactly.
// Fixed storage, allocated with the ring; nothing is allocated while playing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "coopwell.h"

// 60 seconds of play at 30 ms a frame.
constexpr int REWIND_FRAMES = 2000;
// A snapshot every this many frames: at most REWIND_INTERVAL - 1 frames to run again to reach
// any frame, and a ring of a few hundred snapshots.
constexpr int REWIND_INTERVAL = 8;

class RewindRing {
public:
    // The game as it is now is frame `frame` (frames counted since the session began) and the
    // oldest one can go back to: a new game, a loaded one.
    void start(uint64_t frame);
    // After a frame ran (its input is frame_input): the game is now one frame on.
    void frame_done();
    // The frame the game is at, and the oldest it can go back to.
    uint64_t now() const { return now_; }
    uint64_t oldest() const { return oldest_; }
    // The frame start() was last given: the start of the game (or of the loaded one).
    uint64_t game_start() const { return start_; }
    // Goes back `frames` frames, or to oldest() when that is nearer, restoring the game state as
    // it was then; the frames after it are forgotten. Returns how many frames it went back.
    uint64_t back(uint64_t frames);
    // The ring's whole storage in bytes.
    static constexpr size_t memory() { return sizeof(RewindRing); }

private:
    static constexpr int SNAPSHOTS = REWIND_FRAMES / REWIND_INTERVAL + 2;
    static constexpr int INPUTS = REWIND_FRAMES + REWIND_INTERVAL;
    GameSnapshot
        snapshots_[SNAPSHOTS];   // frame f (a multiple of the interval) at f / I % SNAPSHOTS
    FrameInput inputs_[INPUTS];  // the input of frame f at f % INPUTS
    GameSnapshot start_state_;   // the state at start_, which need not be on the interval
    uint64_t start_ = 0;
    uint64_t now_ = 0;
    uint64_t oldest_ = 0;  // at least start_, and at most REWIND_FRAMES before any frame reached
};

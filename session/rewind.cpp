// The rewind ring: snapshots every few frames and the inputs between them.
#include "rewind.h"

void RewindRing::start(uint64_t frame) {
    start_ = now_ = oldest_ = frame;
    SaveGameState(&start_state_);
    if (frame % REWIND_INTERVAL == 0)
        snapshots_[frame / REWIND_INTERVAL % SNAPSHOTS] = start_state_;
}

void RewindRing::frame_done() {
    inputs_[now_ % INPUTS] = frame_input;
    now_++;
    // What falls out of reach stays out of reach after going back: its place is taken.
    if (now_ - oldest_ > uint64_t(REWIND_FRAMES)) oldest_ = now_ - REWIND_FRAMES;
    if (now_ % REWIND_INTERVAL == 0) SaveGameState(&snapshots_[now_ / REWIND_INTERVAL % SNAPSHOTS]);
}

uint64_t RewindRing::back(uint64_t frames) {
    const uint64_t first = oldest();
    const uint64_t target = now_ - first < frames ? first : now_ - frames;
    const uint64_t went = now_ - target;
    if (went == 0) return 0;
    // The nearest snapshot at or before the target: one on the interval, or the start's own. The
    // ring holds the snapshot on the interval below the oldest frame, and every input after it.
    uint64_t from = target - target % REWIND_INTERVAL;
    if (from < start_) {
        from = start_;
        RestoreGameState(&start_state_);
    } else {
        RestoreGameState(&snapshots_[from / REWIND_INTERVAL % SNAPSHOTS]);
    }
    for (uint64_t f = from; f < target; f++) QuietFrame(inputs_[f % INPUTS]);
    now_ = target;
    return went;
}

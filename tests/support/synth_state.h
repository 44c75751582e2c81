// The synthesiser as the tests see it: its whole state as one value, so that a run of mix_buffer
// can be compared or replayed from the same point, and its sample stream.
#pragma once

#include <vector>

#include "coopwell.h"

namespace synthtest {

struct SynthState {
    int period[2], cycles[2], level[2], pos[2], len[2], seed;
    bool operator==(const SynthState &) const = default;
};

inline SynthState save_synth() {
    SynthState s;
    for (int ch = 0; ch < 2; ch++) {
        s.period[ch] = tone_period[ch];
        s.cycles[ch] = tone_cycles[ch];
        s.level[ch] = tone_level[ch];
        s.pos[ch] = tone_pos[ch];
        s.len[ch] = tone_len[ch];
    }
    s.seed = seed;
    return s;
}

inline void restore_synth(const SynthState &s) {
    for (int ch = 0; ch < 2; ch++) {
        tone_period[ch] = s.period[ch];
        tone_cycles[ch] = s.cycles[ch];
        tone_level[ch] = s.level[ch];
        tone_pos[ch] = s.pos[ch];
        tone_len[ch] = s.len[ch];
    }
    seed = s.seed;
}

// The next n whole buffers, back to back.
inline std::vector<int> mix(int buffers) {
    std::vector<int> out;
    for (int b = 0; b < buffers; b++) {
        mix_buffer();
        out.insert(out.end(), next_buffer, next_buffer + MIX_SAMPLES);
    }
    return out;
}

}  // namespace synthtest

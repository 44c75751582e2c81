// The two-voice synthesiser: a noise channel (0) and a square-wave tone channel (1), each with a
// fixed volume envelope that ends the sound by itself. The game thread starts sounds; the audio
// thread renders them 512 samples at a time.
#include <atomic>

#include "coopwell.h"

// One cycle of each pitch, in samples at 44100 per second, in quarter-semitone steps with pitch
// 40 at 440 Hz: entry i = floor(44100 / (440 * 2^((i - 40) / 48)) + 0.004). The small bias lets
// the values that fall a hair under a whole number round up to it (pitch 187 gives 12).
// Sixteen pitches a row.
// clang-format off
const int period_lookup[256] = {
    178, 176, 173, 171, 168, 166, 163, 161, 159, 156, 154, 152, 150, 148, 145, 143,
    141, 139, 137, 135, 133, 131, 129, 128, 126, 124, 122, 120, 119, 117, 115, 114,
    112, 110, 109, 107, 106, 104, 103, 101, 100, 98, 97, 95, 94, 93, 91, 90,
    89, 88, 86, 85, 84, 83, 81, 80, 79, 78, 77, 76, 75, 74, 72, 71,
    70, 69, 68, 67, 66, 65, 64, 64, 63, 62, 61, 60, 59, 58, 57, 57,
    56, 55, 54, 53, 53, 52, 51, 50, 50, 49, 48, 47, 47, 46, 45, 45,
    44, 44, 43, 42, 42, 41, 40, 40, 39, 39, 38, 38, 37, 37, 36, 35,
    35, 34, 34, 33, 33, 32, 32, 32, 31, 31, 30, 30, 29, 29, 28, 28,
    28, 27, 27, 26, 26, 26, 25, 25, 25, 24, 24, 23, 23, 23, 22, 22,
    22, 22, 21, 21, 21, 20, 20, 20, 19, 19, 19, 19, 18, 18, 18, 17,
    17, 17, 17, 16, 16, 16, 16, 16, 15, 15, 15, 15, 14, 14, 14, 14,
    14, 13, 13, 13, 13, 13, 12, 12, 12, 12, 12, 12, 11, 11, 11, 11,
    11, 11, 10, 10, 10, 10, 10, 10, 9, 9, 9, 9, 9, 9, 9, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4,
};
// clang-format on

int16_t next_buffer[MIX_SAMPLES];

// Written only by the audio thread (see sound_start for how a start reaches it).
int tone_period[2];
int tone_cycles[2];
int tone_level[2];
int tone_pos[2];
int tone_len[2];
int seed = 0x4000;

namespace {

constexpr int beep_vol[] = {16383, 8191, 0};
constexpr int noise_vol[] = {8191,  16383, 16383, 16383, 16383, 16383, 16383,
                             16383, 16383, 16383, 16383, 16383, 16383, 16383,
                             16383, 16383, 16383, 16383, 16383, 8191,  0};
constexpr const int *tone_vol[2] = {noise_vol, beep_vol};

// The envelope advances once every this many samples (5 ms of playback).
constexpr int ENVELOPE_STEP = 441;

// A start travels from the game thread to the mixer as one word per channel: NO_REQUEST, or the
// period the channel is to restart with. The mixer is the only writer of the channel state, so a
// start can never land half-way through the mixer's own update of tone_pos and tone_period (which
// could otherwise leave the mixer reading past an envelope's terminating 0), and the audio
// callback still never waits for the game.
constexpr int NO_REQUEST = -1;
std::atomic<int> start_request[2] = {NO_REQUEST, NO_REQUEST};
static_assert(std::atomic<int>::is_always_lock_free, "the audio callback must not lock");

// Applies a pending start, if any, before the channel's next sample.
inline void take_request(int ch) {
    // The relaxed load keeps the common case (nothing pending) to a plain read.
    if (start_request[ch].load(std::memory_order_relaxed) == NO_REQUEST) return;
    int period = start_request[ch].exchange(NO_REQUEST, std::memory_order_acquire);
    if (period == NO_REQUEST) return;
    // tone_level, tone_cycles and tone_len carry on: the new sound finishes the running
    // half-period first, and its first envelope step may come early.
    tone_pos[ch] = 0;
    tone_period[ch] = period;
}

}  // namespace

void sound_start(int n, int channel) {
    int ch = channel != 0 ? 1 : 0;
    int period;
    if (ch == 1) {
        if (n < 0) n = 0;
        if (n > 255) n = 255;
        // 1.2 times the cycle, made one shorter when that is whole.
        period = (6 * period_lookup[n] - 1) / 5;
    } else {
        static constexpr int noise_period[4] = {6, 12, 25, 0};  // 0 stops the noise
        period = noise_period[n & 3];
    }
    // Released to the mixer, which takes it before it processes this channel's next sample.
    start_request[ch].store(period, std::memory_order_release);
}

int get_noise() {
    int b = seed & 1;
    seed >>= 1;
    b ^= seed & 1;
    seed = (seed & 0x7fff) | (b << 15);
    return seed & 1;
}

void mix_buffer() {
    for (int i = 0; i < MIX_SAMPLES; i++) {
        int sum = 0;  // two channels of at most 16383 each: always fits 16 bits
        for (int ch = 0; ch < 2; ch++) {
            take_request(ch);
            if (tone_period[ch] == 0) continue;  // a silent channel advances nothing
            const int *vol = tone_vol[ch];
            int a = vol[tone_pos[ch]];
            sum += tone_level[ch] ? a : -a;
            if (tone_cycles[ch] > 0) {
                tone_cycles[ch]--;
            } else {
                tone_level[ch] = ch == 0 ? get_noise() : 1 - tone_level[ch];
                // The envelope only steps at the end of a half-period, so a sound always ends
                // on a whole half-period.
                if (tone_len[ch] >= ENVELOPE_STEP) {
                    tone_len[ch] -= ENVELOPE_STEP;
                    tone_pos[ch]++;
                }
                if (vol[tone_pos[ch]] == 0) tone_period[ch] = 0;  // silent after this sample
                tone_cycles[ch] = tone_period[ch];
            }
            tone_len[ch]++;
        }
        next_buffer[i] = static_cast<int16_t>(sum);
    }
}

// For tests only: back to the state at program start, with no start pending. Must not run while
// another thread is mixing.
void synth_reset() {
    for (int ch = 0; ch < 2; ch++) {
        start_request[ch].store(NO_REQUEST, std::memory_order_relaxed);
        tone_period[ch] = tone_cycles[ch] = tone_level[ch] = tone_pos[ch] = tone_len[ch] = 0;
    }
    seed = 0x4000;
    for (int16_t &s : next_buffer) s = 0;
}

// sound_start on a "game" thread against mix_buffer on an "audio" thread, as in the running game,
// with no lock between them. In the ThreadSanitizer build any data race fails the run; in every
// build the mixer checks, after each buffer, that what it played and where it stands are things
// the envelopes allow: no torn start, no envelope read past its terminating 0.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "coopwell.h"

namespace {

constexpr int BUFFERS = 2000;
constexpr int MIN_STARTS = 20000;
// Where each envelope has its terminating 0: noise (channel 0) and tone (channel 1).
constexpr int ENVELOPE_END[2] = {20, 2};
constexpr int LONGEST_PERIOD = 213;

std::atomic<bool> mixing_done{false};
std::atomic<bool> game_running{false};
std::atomic<long> starts{0};

// A channel plays 0, +-8191 or +-16383; a sample is the sum of the two channels.
bool possible_sample(int v) {
    const int levels[] = {-16383, -8191, 0, 8191, 16383};
    for (int a : levels)
        for (int b : levels)
            if (a + b == v) return true;
    return false;
}

void game_thread() {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pitch(-20, 300);
    std::uniform_int_distribution<int> burst(1, 64);
    std::uniform_int_distribution<int> pause_us(0, 400);
    game_running.store(true);
    long n = 0;
    while (!mixing_done.load(std::memory_order_relaxed) || n < MIN_STARTS) {
        // Bursts of starts, then a pause now and then so that sounds also run to their end
        // while starts keep arriving.
        for (int i = burst(rng); i > 0; i--) {
            sound_start(pitch(rng), static_cast<int>(rng() & 1));
            n++;
        }
        if ((rng() & 7) == 0 && !mixing_done.load(std::memory_order_relaxed)) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause_us(rng)));
        }
    }
    starts.store(n);
}

// Returns the number of faults seen (0 on success).
int audio_thread(long *silent_buffers) {
    while (!game_running.load()) std::this_thread::yield();
    int faults = 0;
    *silent_buffers = 0;
    for (int b = 0; b < BUFFERS && faults < 10; b++) {
        mix_buffer();
        bool silent = true;
        for (int i = 0; i < MIX_SAMPLES; i++) {
            if (next_buffer[i] != 0) silent = false;
            if (!possible_sample(next_buffer[i])) {
                std::fprintf(stderr, "buffer %d sample %d: %d is no sum of envelope levels\n", b, i,
                             next_buffer[i]);
                faults++;
                break;
            }
        }
        if (silent) ++*silent_buffers;
        // The mixer's own state, read on the thread that writes it.
        for (int ch = 0; ch < 2; ch++) {
            bool sounding = tone_period[ch] != 0;
            // A sounding channel stands before its envelope's 0; a silent one at most on it.
            int last = sounding ? ENVELOPE_END[ch] - 1 : ENVELOPE_END[ch];
            if (tone_pos[ch] < 0 || tone_pos[ch] > last || tone_period[ch] < 0 ||
                tone_period[ch] > LONGEST_PERIOD || tone_cycles[ch] < 0 ||
                tone_cycles[ch] > LONGEST_PERIOD || (tone_level[ch] & ~1) != 0) {
                std::fprintf(stderr, "buffer %d channel %d: period %d cycles %d level %d pos %d\n",
                             b, ch, tone_period[ch], tone_cycles[ch], tone_level[ch], tone_pos[ch]);
                faults++;
            }
        }
    }
    mixing_done.store(true);
    return faults;
}

}  // namespace

int main() {
    int faults = 0;
    long silent_buffers = 0;
    std::thread game(game_thread);
    std::thread audio([&] { faults = audio_thread(&silent_buffers); });
    audio.join();
    game.join();
    std::printf("synth_race: %ld starts against %d buffers (%ld silent), %d faults\n",
                starts.load(), BUFFERS, silent_buffers, faults);
    return faults == 0 ? 0 : 1;
}

// The soak: a long stretch of random play through the real session, with the game's invariants
// checked before and after every frame. The input is seeded random button stretches with level
// skips and restarts (testfront::random_script), so every layout and level band gets played.
//
//   COOPWELL_SOAK_FRAMES  frames to play (default 1000000)
//   COOPWELL_SOAK_SEED    seed of the random input (default 1)
//
// Exit status 0 when every invariant held, 1 at the first broken one (with the frame, the seed
// and the whole state), 2 for a bad setting.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testfront.h"

namespace {

long Setting(const char *name, long fallback) {
    const char *text = std::getenv(name);
    if (!text || !*text) return fallback;
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 1) {
        std::fprintf(stderr, "soak: %s must be a whole number of at least 1, not \"%s\"\n", name,
                     text);
        std::exit(2);
    }
    return v;
}

int Three(const uint8_t *d) {
    return d[0] * 100 + d[1] * 10 + d[2];
}

bool Touches(int x, int y) {
    int dx = x - player_x;
    int dy = y - player_y;
    return dx >= -5 && dx <= 5 && dy >= -14 && dy <= 14;
}

struct Coverage {
    std::array<long, 8> layout_frames{};
    std::array<long, 5> band_frames{};  // levels 0-7, 8-15, 16-23, 24-31, 32 and up
    std::array<long, 5> mode_frames{};
    int highest_level = 0;
    long eggs = 0, levels_cleared = 0, skips = 0, restarts = 0, game_overs = 0;
    long extra_lives = 0;
    long by_duck = 0, by_big_duck = 0, by_lift = 0, by_fall = 0, by_clock = 0;
};

}  // namespace

int main() {
    const long frames = Setting("COOPWELL_SOAK_FRAMES", 1000000);
    const long soak_seed = Setting("COOPWELL_SOAK_SEED", 1);
    const auto script = testfront::random_script(static_cast<uint64_t>(soak_seed), frames);

    Coverage cov;
    // What the end of the previous frame showed, to tell what happened in this one.
    int prev_eggs = 0, prev_lives = 0;
    auto fail = [&](long frame, const char *when, const std::string &why) {
        std::fprintf(stderr,
                     "soak: frame %ld %s (COOPWELL_SOAK_SEED=%ld): %s\n"
                     "state:\n%s",
                     frame, when, soak_seed, why.c_str(), testfront::state_text().c_str());
        std::exit(1);
    };

    testfront::reset_core();
    testfront::on_poll = [&](long frame) {
        if (frame < frames && (script[frame] & testfront::SKIP_LEVEL)) {
            cheat = 1;
            cov.skips++;
        }
        std::string why = testfront::check_invariants();
        if (!why.empty()) fail(frame, "before it ran", why);
        prev_eggs = eggs_left;
        prev_lives = all_player_data[current_player].lives;
    };
    testfront::on_frame = [&](long frame) {
        std::string why = testfront::check_invariants();
        if (!why.empty()) fail(frame, "at its end", why);

        const int L = current_level;
        cov.layout_frames[L & 7]++;
        cov.band_frames[L > 31 ? 4 : L >> 3]++;
        cov.mode_frames[player_mode]++;
        if (L > cov.highest_level) cov.highest_level = L;
        cov.eggs += prev_eggs - eggs_left;
        if (all_player_data[current_player].lives > prev_lives) cov.extra_lives++;
        if (buttons & BTN_RESTART) cov.restarts++;

        if (is_dead || player_y <= 16) {
            bool duck_hit = false;
            for (int i = 0; i < num_ducks; i++) duck_hit |= Touches(duck[i].x, duck[i].y - 1);
            if (duck_hit) cov.by_duck++;
            if (have_big_duck && Touches(big_duck_x + 4, big_duck_y - 5)) cov.by_big_duck++;
            if (player_mode == MODE_LIFT && player_y > 220) cov.by_lift++;
            if (player_y <= 16) cov.by_fall++;
            if (Three(timer_ticks) == 0) cov.by_clock++;
            if (all_player_data[current_player].lives == 1) cov.game_overs++;
        } else if (eggs_left == 0) {
            cov.levels_cleared++;
        }
    };

    std::vector<uint8_t> pressed(script.size());
    for (size_t i = 0; i < script.size(); i++) pressed[i] = script[i] & ~testfront::SKIP_LEVEL;

    const auto t0 = std::chrono::steady_clock::now();
    testfront::run_frames(frames, pressed);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::printf("soak: %ld frames (seed %ld) in %.1f s, every invariant held\n",
                testfront::frames_run, soak_seed, seconds);
    std::printf("  frames per layout:");
    for (long n : cov.layout_frames) std::printf(" %ld", n);
    std::printf("\n  frames per level band (0-7, 8-15, 16-23, 24-31, 32+):");
    for (long n : cov.band_frames) std::printf(" %ld", n);
    std::printf("; highest level %d\n  frames per mode (walk, ladder, jump, fall, lift):",
                cov.highest_level + 1);
    for (long n : cov.mode_frames) std::printf(" %ld", n);
    std::printf(
        "\n  eggs %ld, levels cleared %ld, skipped %ld, restarts %ld, game overs %ld, "
        "extra lives %ld\n",
        cov.eggs, cov.levels_cleared, cov.skips, cov.restarts, cov.game_overs, cov.extra_lives);
    std::printf(
        "  lives lost to ducks %ld, the big duck %ld, the lift %ld, falls %ld, the clock "
        "%ld\n",
        cov.by_duck, cov.by_big_duck, cov.by_lift, cov.by_fall, cov.by_clock);
    return 0;
}

// Whole frames of the game core through the real session, without drawing callbacks and without
// pacing: PollKeys hands over the next byte of a ready-made script and RenderFrame does nothing.
// items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "testfront.h"

namespace {

constexpr long kFrames = 1L << 20;

// Random play on whatever level it reaches: with no skips that is mostly the first layout, with
// its two ducks, since random play loses its lives there.
void BM_RandomPlay(benchmark::State &state) {
    const auto script = testfront::random_script(1, kFrames, false);
    for (auto _ : state) {
        testfront::reset_core();
        testfront::run_frames(kFrames, script);
        benchmark::DoNotOptimize(player_x);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_RandomPlay)->Unit(benchmark::kMillisecond);

// Random play with level skips and restarts: every layout and level band, lifts and the big duck,
// up to five ducks served every eight frames from level 33 on.
void BM_RandomPlayAllLevels(benchmark::State &state) {
    const auto script = testfront::random_script(1, kFrames, true);
    for (auto _ : state) {
        testfront::replay(script, kFrames);
        benchmark::DoNotOptimize(player_x);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_RandomPlayAllLevels)->Unit(benchmark::kMillisecond);

// The farmer stands still at the start of the first level while the ducks walk, until one
// reaches him: the ducks, the timer and the loop, with the least farmer work.
void BM_StandingStill(benchmark::State &state) {
    const std::vector<uint8_t> script;
    for (auto _ : state) {
        testfront::reset_core();
        testfront::run_frames(kFrames, script);
        benchmark::DoNotOptimize(player_x);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_StandingStill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

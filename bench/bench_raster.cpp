// The software raster front-end's per-frame costs: the drawing callbacks of a busy frame, the
// rebuild of the picture at a level start, and the enlarged copy to the window at scales 2 and 9.
#include <benchmark/benchmark.h>

#include <vector>

#include "raster.h"
#include "testfront.h"

namespace {

// A level in play on layout 3 (a lift, three ducks), picture drawn as the game draws it.
void start_level_in_play() {
    testfront::reset_core();
    testfront::on_background = [] {
        DrawHUD();
        DrawCage();
    };
    long skips = 2;
    testfront::on_poll = [&](long frame) {
        if (frame < skips) cheat = 1;
    };
    testfront::run_frames(40, {}, BTN_RIGHT, &raster_4bit);
    testfront::on_poll = nullptr;
    testfront::on_background = nullptr;
}

// What a busy frame toggles: the farmer moved, one duck moved, the big duck flapped, a lift
// platform moved and a timer digit changed (each a pair of calls).
void BM_BusyFrameCallbacks(benchmark::State &state) {
    start_level_in_play();
    for (auto _ : state) {
        ErasePlayer();
        DrawPlayer();
        DrawDuck(0);
        DrawDuck(0);
        DrawBigDuck();
        DrawBigDuck();
        DrawLift(lift_x, lift_y[0]);
        DrawLift(lift_x, lift_y[0] + 1);
        DrawTimer(2);
        DrawTimer(2);
        benchmark::DoNotOptimize(pixels[100][80]);
    }
}
BENCHMARK(BM_BusyFrameCallbacks);

// The whole picture drawn from the state, as at every level start, every life and a rewind:
// clear, every tile, the score line and the cage, then everything that moves.
void BM_LevelRebuild(benchmark::State &state) {
    start_level_in_play();
    for (auto _ : state) {
        DrawWholePicture();
        benchmark::DoNotOptimize(pixels[100][80]);
    }
}
BENCHMARK(BM_LevelRebuild);

// RenderFrame's copy, into a surface of the window's size (4:3 window: 240 rows).
void BM_CopyPicture(benchmark::State &state) {
    const int scale = static_cast<int>(state.range(0));
    start_level_in_play();
    const int pitch = 320 * scale;
    std::vector<uint8_t> surface(static_cast<size_t>(pitch) * 240 * scale);
    for (auto _ : state) {
        copy_picture(surface.data(), pitch, scale, 1);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.size()));
}
BENCHMARK(BM_CopyPicture)->Arg(2)->Arg(9);

}  // namespace

BENCHMARK_MAIN();

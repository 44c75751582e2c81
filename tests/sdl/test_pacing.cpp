// Frame pacing: the 30 ms schedule, late frames, and the event loop that waits for the tick.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coopwell.h"
#include "sdl_layer.h"
#include "sdl_test_util.h"
#include "testfront.h"

using namespace sdltest;

namespace {

class SdlPacing : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        skip_frame = 0;
        next_time = 0;
    }
};

struct Tick {
    uint32_t now;
    int late;           // skip_frame after the call
    uint32_t next_due;  // next_time after the call
};
struct PacingCase {
    const char *name;
    uint32_t start;  // next_time before the first call
    std::vector<Tick> ticks;
};

const PacingCase pacing_cases[] = {
    {"first call starts the schedule", 0, {{5000, 0, 5030}}},
    {"first call at clock 0", 0, {{0, 0, 30}}},
    {"punctual frames", 0, {{1000, 0, 1030}, {1012, 0, 1060}, {1041, 0, 1090}}},
    {"a frame exactly on time is not late", 0, {{1000, 0, 1030}, {1030, 0, 1060}}},
    {"one ms late", 0, {{1000, 0, 1030}, {1031, 1, 1060}, {1040, 0, 1090}}},
    // A 100 ms frame: the schedule keeps its 30 ms steps and the game catches up.
    {"catching up after a long frame",
     0,
     {{1000, 0, 1030}, {1100, 1, 1060}, {1101, 1, 1090}, {1102, 1, 1120}, {1103, 0, 1150}}},
    // The tick clock wraps after 2^32 ms; the schedule goes on across the wrap.
    {"schedule wraps", 0xFFFFFFF0u, {{0xFFFFFFE0u, 0, 0x0000000Eu}, {0xFFFFFFFAu, 0, 0x0000002Cu}}},
    {"late across the wrap", 0xFFFFFFF0u, {{0x00000005u, 1, 0x0000000Eu}, {0x10u, 1, 0x2Cu}}},
    {"clock wraps before the due time", 0x00000010u, {{0xFFFFFFF0u, 0, 0x2Eu}}},
};

TEST_F(SdlPacing, Schedule) {
    for (const PacingCase &c : pacing_cases) {
        SCOPED_TRACE(c.name);
        next_time = c.start;
        skip_frame = 1;
        for (const Tick &t : c.ticks) {
            pace_frame(t.now);
            EXPECT_EQ(skip_frame, t.late) << "at " << t.now;
            EXPECT_EQ(next_time, t.next_due) << "at " << t.now;
        }
    }
}

// The event loop, with SDL's real queue, in a child process (see sdl_test_util.h).

std::string state() {
    SDL_Event e;
    int queued = 0;
    while (SDL_PollEvent(&e)) queued++;
    return "buttons=" + std::to_string(buttons) + " queued=" + std::to_string(queued);
}

void push(SDL_Event e) {
    if (SDL_PushEvent(&e) != 0) report(std::string("push failed: ") + SDL_GetError());
}

TEST_F(SdlPacing, PunctualFrameHandlesEventsUpToTheTick) {
    auto child = [&] {
        start_sdl_events();
        push(key_event('.', true));
        push(key_event('z', true));
        push(typed_event(SDL_USEREVENT));
        push(key_event(',', true));  // belongs to the next frame
        skip_frame = 0;
        wait_frame();
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=5 queued=1\n$");
}

TEST_F(SdlPacing, LateFrameEmptiesTheQueueWithoutWaiting) {
    auto child = [&] {
        start_sdl_events();
        push(key_event('.', true));
        push(axis_event(1, -20000));
        skip_frame = 1;
        wait_frame();  // no tick queued: must not block
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=9 queued=0\n$");
}

TEST_F(SdlPacing, LateFrameStopsAtAQueuedTick) {
    auto child = [&] {
        start_sdl_events();
        push(typed_event(SDL_USEREVENT));
        push(key_event('.', true));
        skip_frame = 1;
        wait_frame();
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=0 queued=1\n$");
}

TEST_F(SdlPacing, LateFrameWithAnEmptyQueueReturnsAtOnce) {
    auto child = [&] {
        start_sdl_events();
        skip_frame = 1;
        wait_frame();
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=0 queued=0\n$");
}

TEST_F(SdlPacing, QuitKeyInTheQueueEndsTheProgram) {
    auto child = [&] {
        start_sdl_events();
        push(key_event('.', true));
        push(key_event(SDLK_ESCAPE, true));
        push(typed_event(SDL_USEREVENT));
        wait_frame();
        report("still running");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(SdlPacing, TimerTicksPaceTheFrames) {
    auto child = [&] {
        start_sdl_events();
        if (!SDL_AddTimer(30, do_timer, nullptr)) report("no timer");
        // Each punctual frame blocks until the timer's next tick arrives.
        for (int frame = 0; frame < 3; frame++) {
            pace_frame(SDL_GetTicks());
            if (skip_frame == 0) wait_frame();
        }
        report("three frames");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^three frames\n$");
}

TEST_F(SdlPacing, DoTimerPushesOneTickAndKeepsItsPeriod) {
    auto child = [&] {
        start_sdl_events();
        int param = 0;
        Uint32 first = do_timer(30, nullptr);
        Uint32 second = do_timer(17, &param);
        int ticks = 0, others = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) (e.type == SDL_USEREVENT ? ticks : others)++;
        report(std::to_string(first) + " " + std::to_string(second) +
               " ticks=" + std::to_string(ticks) + " others=" + std::to_string(others));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^30 17 ticks=2 others=0\n$");
}

TEST_F(SdlPacing, FailingWaitIsFatal) {
    // Without SDL started the queue cannot be waited on.
    auto child = [&] {
        limit_child_time();
        skip_frame = 0;
        wait_frame();
        report("returned");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1), "^SDL_WaitEvent: [^\n]*\n$");
}

}  // namespace

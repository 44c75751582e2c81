// Frame pacing: the 30 ms schedule, late frames, stalls, and the input read without waiting.
#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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

constexpr int64_t MS = 1000000;

struct Frame {
    int64_t now;       // clock when the frame asks to run
    int64_t due;       // when it may run (what pace_frame returns)
    int late;          // skip_frame after the call
    int64_t next_due;  // next_time after the call
};
struct PacingCase {
    const char *name;
    std::vector<Frame> frames;
};

const PacingCase pacing_cases[] = {
    {"first frame starts the schedule now", {{5000 * MS, 5000 * MS, 0, 5030 * MS}}},
    {"punctual frames wait for their due time",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS},
      {1012 * MS, 1030 * MS, 0, 1060 * MS},
      {1041 * MS, 1060 * MS, 0, 1090 * MS}}},
    {"a frame exactly on time is not late",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS}, {1030 * MS, 1030 * MS, 0, 1060 * MS}}},
    // The schedule is absolute: a frame that wakes late does not move the ones after it.
    {"a frame woken a little late keeps the schedule",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS},
      {1030 * MS + 400000, 1030 * MS, 0, 1060 * MS},
      {1031 * MS, 1060 * MS, 0, 1090 * MS}}},
    // A 100 ms frame: the game catches up with frames back to back, then waits again.
    {"catching up after a long frame",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS},
      {1100 * MS, 1030 * MS, 1, 1060 * MS},
      {1101 * MS, 1060 * MS, 1, 1090 * MS},
      {1102 * MS, 1090 * MS, 0, 1120 * MS},
      {1103 * MS, 1120 * MS, 0, 1150 * MS}}},
    // Late (skip_frame) means a whole frame behind: the next frame is due already.
    {"late from one whole frame behind",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS},
      {1060 * MS - 1, 1030 * MS, 0, 1060 * MS},
      {1090 * MS, 1060 * MS, 1, 1090 * MS}}},
    {"six frames behind is still caught up",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS}, {1210 * MS, 1030 * MS, 1, 1060 * MS}}},
    // Stopped for 5 s: the missed frames are not replayed, the game goes on from now.
    {"a stall drops the backlog",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS},
      {6000 * MS, 6000 * MS, 0, 6030 * MS},
      {6001 * MS, 6030 * MS, 0, 6060 * MS}}},
    {"just over six frames behind is a stall",
     {{1000 * MS, 1000 * MS, 0, 1030 * MS}, {1210 * MS + 1, 1210 * MS + 1, 0, 1240 * MS + 1}}},
};

TEST_F(SdlPacing, Schedule) {
    for (const PacingCase &c : pacing_cases) {
        SCOPED_TRACE(c.name);
        next_time = 0;
        skip_frame = 1;
        for (const Frame &f : c.frames) {
            EXPECT_EQ(pace_frame(f.now), f.due) << "at " << f.now;
            EXPECT_EQ(skip_frame, f.late) << "at " << f.now;
            EXPECT_EQ(next_time, f.next_due) << "at " << f.now;
        }
    }
}

TEST_F(SdlPacing, RestartAfterAPauseHasNothingToCatchUp) {
    pace_frame(1000 * MS);
    pace_frame(1030 * MS);
    restart_frame_clock();  // held for 2 s, then going on
    EXPECT_EQ(pace_frame(3100 * MS), 3100 * MS);
    EXPECT_EQ(skip_frame, 0);
    EXPECT_EQ(pace_frame(3101 * MS), 3130 * MS);
    EXPECT_EQ(skip_frame, 0);
}

TEST_F(SdlPacing, TheFrameClockNeverGoesBack) {
    int64_t before = frame_clock();
    for (int i = 0; i < 1000; i++) {
        int64_t now = frame_clock();
        ASSERT_GE(now, before);
        before = now;
    }
}

TEST_F(SdlPacing, SleepEndsAtTheDeadline) {
    // The sleep is absolute: however it is woken, it returns only once the deadline has come.
    int64_t deadline = frame_clock() + 2 * MS;
    sleep_until(deadline);
    EXPECT_GE(frame_clock(), deadline);
    sleep_until(deadline - 1000 * MS);  // already past: returns at once
}

TEST_F(SdlPacing, WaitFrameSleepsUntilThePunctualFrameIsDue) {
    next_time = frame_clock() + 3 * MS;
    int64_t due = next_time;
    wait_frame();
    EXPECT_EQ(skip_frame, 0);
    EXPECT_GE(frame_clock(), due);
    EXPECT_EQ(next_time, due + FRAME_NS);
}

// The input side, with SDL's real queue, in a child process (see sdl_test_util.h).

std::string state() {
    SDL_Event e;
    int queued = 0;
    while (SDL_PollEvent(&e)) queued++;
    return "buttons=" + std::to_string(buttons) + " queued=" + std::to_string(queued);
}

void push(SDL_Event e) {
    if (SDL_PushEvent(&e) != 0) report(std::string("push failed: ") + SDL_GetError());
}

TEST_F(SdlPacing, CollectInputAppliesEverythingQueuedWithoutWaiting) {
    auto child = [&] {
        start_sdl_events();
        push(key_event('.', true));
        push(axis_event(1, -20000));
        push(typed_event(SDL_USEREVENT));  // not a tick any more: nothing stops the reading
        push(key_event('z', true));
        collect_input();
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=13 queued=0\n$");
}

TEST_F(SdlPacing, CollectInputWithAnEmptyQueueReturnsAtOnce) {
    auto child = [&] {
        start_sdl_events();
        collect_input();
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=0 queued=0\n$");
}

TEST_F(SdlPacing, AQuitKeyBehindAFullQueueEndsTheProgram) {
    auto child = [&] {
        start_sdl_events();
        // A queue filled with other input does not hide the quit key at its end.
        for (int i = 0; i < 100; i++) push(key_event('.', i % 2 == 0));
        push(key_event(SDLK_ESCAPE, true));
        collect_input();
        report("still running");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(SdlPacing, WaitEventUntilReturnsTheNextEventOrNothingAtTheDeadline) {
    auto child = [&] {
        start_sdl_events();
        SDL_Event e;
        push(key_event('.', true));
        int got = wait_event_until(&e, NO_DEADLINE);
        std::string seen = std::to_string(got) + ":" + std::to_string(e.type == SDL_KEYDOWN);
        int64_t deadline = frame_clock() + 12 * MS;
        int none = wait_event_until(&e, deadline);
        bool waited = frame_clock() >= deadline;
        int past = wait_event_until(&e, 0);  // long gone: looks once and returns
        report(seen + " " + std::to_string(none) + ":" + std::to_string(waited) + " " +
               std::to_string(past));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^1:1 0:1 0\n$");
}

// The program's start, with SDL's windowless driver, so its signal handling is in place.
void start_program_sdl() {
    limit_child_time();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    start_sdl();
}

TEST_F(SdlPacing, QuitSignalsEndTheProgramByTheSignalAtTheNextLook) {
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        auto child = [&] {
            start_program_sdl();
            std::raise(signo);  // noted, not yet acted on
            collect_input();
            report("still running");
        };
        EXPECT_EXIT(child(), ::testing::KilledBySignal(signo), "^$");
    }
}

void *send_sigterm(void *main_thread) {
    // Most likely while the main thread sleeps; a signal just before the sleep must work too.
    sleep_until(frame_clock() + 20 * MS);
    pthread_kill(*static_cast<pthread_t *>(main_thread), SIGTERM);
    return nullptr;
}

TEST_F(SdlPacing, AQuitSignalEndsTheSleep) {
    auto child = [&] {
        start_program_sdl();
        pthread_t self = pthread_self(), sender;
        pthread_create(&sender, nullptr, send_sigterm, &self);
        // A sleep of a minute would outlast the child's time limit (SIGALRM).
        sleep_until(frame_clock() + 60000 * MS);
        report("slept");
    };
    EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGTERM), "^$");
}

TEST_F(SdlPacing, AQuitSignalEndsTheWaitForAnEvent) {
    auto child = [&] {
        start_program_sdl();
        pthread_t self = pthread_self(), sender;
        pthread_create(&sender, nullptr, send_sigterm, &self);
        SDL_Event e;
        wait_event_until(&e, NO_DEADLINE);
        report("an event");
    };
    EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGTERM), "^$");
}

}  // namespace

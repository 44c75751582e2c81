// The SDL side of the frame's wait: the sleep, the input read without waiting, and quit signals.
// (The schedule itself is the session's: tests/session.)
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
    }
};

constexpr int64_t MS = 1000000;

TEST_F(SdlPacing, SleepEndsAtTheDeadline) {
    // The sleep is absolute: however it is woken, it returns only once the deadline has come.
    int64_t deadline = monotonic_ns() + 2 * MS;
    sleep_until(deadline);
    EXPECT_GE(monotonic_ns(), deadline);
    sleep_until(deadline - 1000 * MS);  // already past: returns at once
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
        Controls controls;
        collect_input(controls);
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=13 queued=0\n$");
}

TEST_F(SdlPacing, CollectInputWithAnEmptyQueueReturnsAtOnce) {
    auto child = [&] {
        start_sdl_events();
        Controls controls;
        collect_input(controls);
        report(state());
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^buttons=0 queued=0\n$");
}

TEST_F(SdlPacing, AQuitKeyBehindAFullQueueIsSeen) {
    auto child = [&] {
        start_sdl_events();
        // A queue filled with other input does not hide the quit key at its end.
        for (int i = 0; i < 100; i++) push(key_event('.', i % 2 == 0));
        push(key_event(SDLK_ESCAPE, true));
        Controls controls;
        collect_input(controls);
        report(controls.quit_requested() ? "quit" : "no quit");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^quit\n$");
}

TEST_F(SdlPacing, WaitEventUntilReturnsTheNextEventOrNothingAtTheDeadline) {
    auto child = [&] {
        start_sdl_events();
        SDL_Event e;
        push(key_event('.', true));
        int got = wait_event_until(NO_DEADLINE);
        // The event stays queued for the reading.
        SDL_PollEvent(&e);
        std::string seen = std::to_string(got) + ":" + std::to_string(e.type == SDL_KEYDOWN);
        int64_t deadline = monotonic_ns() + 12 * MS;
        int none = wait_event_until(deadline);
        bool waited = monotonic_ns() >= deadline;
        int past = wait_event_until(0);  // long gone: looks once and returns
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

TEST_F(SdlPacing, QuitSignalsQuitAtTheNextLookAndEndTheProgramByTheSignal) {
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        auto child = [&] {
            start_program_sdl();
            std::raise(signo);  // noted, not yet acted on
            Controls controls;
            collect_input(controls);
            if (!controls.quit_requested() || controls.quit_signal() != signo)
                report("not asked to quit by the signal");
            finish_sdl(0, controls.quit_signal());
            report("still running");
        };
        EXPECT_EXIT(child(), ::testing::KilledBySignal(signo), "^$");
    }
}

void *send_sigterm(void *main_thread) {
    // Most likely while the main thread sleeps; a signal just before the sleep must work too.
    sleep_until(monotonic_ns() + 20 * MS);
    pthread_kill(*static_cast<pthread_t *>(main_thread), SIGTERM);
    return nullptr;
}

TEST_F(SdlPacing, AQuitSignalEndsTheSleep) {
    auto child = [&] {
        start_program_sdl();
        pthread_t self = pthread_self(), sender;
        pthread_create(&sender, nullptr, send_sigterm, &self);
        // A sleep of a minute would outlast the child's time limit (SIGALRM).
        sleep_until(monotonic_ns() + 60000 * MS);
        report(quit_signal_pending() == SIGTERM ? "woken by SIGTERM" : "slept");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^woken by SIGTERM\n$");
}

TEST_F(SdlPacing, AQuitSignalEndsTheWaitForAnEvent) {
    auto child = [&] {
        start_program_sdl();
        pthread_t self = pthread_self(), sender;
        pthread_create(&sender, nullptr, send_sigterm, &self);
        int got = wait_event_until(NO_DEADLINE);
        report(got == 0 && quit_signal_pending() == SIGTERM ? "woken by SIGTERM" : "an event");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^woken by SIGTERM\n$");
}

}  // namespace

// Helpers shared by the SDL layer's tests: hand-made events, and running a piece of code that
// starts SDL in a child process, so the test program itself never starts SDL or its threads.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sdltest {

inline SDL_Event key_event(int sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLKey(sym);
    return e;
}

inline SDL_Event axis_event(int axis, int value, int which = 0) {
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = Uint8(which);
    e.jaxis.axis = Uint8(axis);
    e.jaxis.value = Sint16(value);
    return e;
}

inline SDL_Event joy_button_event(int button, bool down, int which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.which = Uint8(which);
    e.jbutton.button = Uint8(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

inline SDL_Event typed_event(int type) {
    SDL_Event e{};
    e.type = Uint8(type);
    return e;
}

// In a child process: writes `report` and a newline to stderr and exits 0, so the parent can
// match what the child saw with EXPECT_EXIT.
[[noreturn]] inline void report(const std::string &text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

// In a child process: a child that blocks where it should not is killed by SIGALRM after a
// while, which fails its EXPECT_EXIT instead of hanging the test program.
inline void limit_child_time() {
    alarm(20);
}

// In a child process: starts SDL's video (dummy driver, no window) and timer, which the event
// queue needs, and empties the queue of anything SDL put there itself.
inline void start_sdl_events() {
    limit_child_time();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0)
        report(std::string("SDL_Init failed: ") + SDL_GetError());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

}  // namespace sdltest

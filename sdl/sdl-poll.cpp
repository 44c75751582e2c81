// The input layer's program-facing half: the joystick set-up that SDL_main runs and the
// per-frame PollKeys that the game loop calls. Tests link the rest of the layer without this
// file and bring their own PollKeys; every program calls init_input, which pulls PollKeys in.
#include <cstdio>

#include "coopwell.h"
#include "replay.h"
#include "sdl_layer.h"

void init_input() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        std::printf("SDL_INIT_JOYSTICK failed\n");
        std::fflush(stdout);
        return;
    }
    if (SDL_NumJoysticks() == 0) {
        std::printf("No joystick found\n");
        std::fflush(stdout);
        return;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    joystick = SDL_JoystickOpen(0);
}

void PollKeys() {
    // A time demo never waits for the clock.
    if (!replay_unpaced()) wait_frame();
    // Read after the wait, so the frame acts on the keys as they are when it runs.
    collect_input();
    replay_input();
}

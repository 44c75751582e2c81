// The input layer's program-facing half: the joystick set-up that SDL_main runs and the
// per-frame PollKeys that the game loop calls. Tests link the rest of the layer without this
// file and bring their own PollKeys; every program calls init_input, which pulls PollKeys in.
#include <cstdio>
#include <cstdlib>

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

// Acts on what the keys and the window asked for: a switch to or from full screen, and showing
// the picture again where the window lost it.
static void attend_window(int paused_picture) {
    if (fullscreen_requested) {
        fullscreen_requested = 0;
        toggle_fullscreen();
        repaint_requested = 1;
    }
    if (repaint_requested) {
        repaint_requested = 0;
        RepaintWindow(paused_picture);
    }
    if (screenshot_requested) {
        screenshot_requested = 0;
        take_screenshot(paused_picture);
    }
}

// The game held: no frame runs until the player goes on, so a paused game is, frame for frame,
// the same game. Only the input and the window are attended to.
static void hold_paused() {
    RepaintWindow(1);
    SDL_Event event;
    while (paused) {
        if (wait_event_until(&event, NO_DEADLINE)) handle_event(&event);
        attend_window(paused);
    }
    RepaintWindow(0);
    // The schedule starts afresh: the time spent paused is not owed to the game.
    restart_frame_clock();
}

void PollKeys() {
    // A time demo never waits for the clock.
    if (!replay_unpaced()) wait_frame();
    // Read after the wait, so the frame acts on the keys as they are when it runs.
    collect_input();
    attend_window(0);
    if (paused) hold_paused();
    // After the pause, so that a recording holds the buttons of the frame that runs: a paused
    // game is recorded as no frames at all.
    replay_input();
}

// Keyboard and joystick events into button bits, the camera keys of the 3D program, and the
// frame pacing that holds the game to one frame per 30 ms tick.
#include <cstdio>
#include <cstdlib>

#include "coopwell.h"
#include "sdl_layer.h"

int skip_frame;
uint32_t next_time;
SDL_Joystick *joystick;
float rotate_x, rotate_y;
int projection_mode;

namespace {

// Row i lists the keys of button bit i. Each row ends at SDLK_ESCAPE (27), which therefore can
// never be bound to a button.
const int32_t keys[5][6] = {
    {SDLK_PERIOD, SDLK_RIGHT, SDLK_ESCAPE, 0, 0, 0},
    {SDLK_COMMA, SDLK_LEFT, SDLK_ESCAPE, 0, 0, 0},
    {SDLK_z, SDLK_DOWN, SDLK_ESCAPE, 0, 0, 0},
    {SDLK_a, SDLK_UP, SDLK_ESCAPE, 0, 0, 0},
    {SDLK_SPACE, SDLK_HOME, SDLK_END, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_ESCAPE},
};

constexpr int32_t END_OF_ROW = SDLK_ESCAPE;
constexpr int DEAD_ZONE = 3200;  // axis values -3200..3200 give no direction
constexpr float ROTATE_STEP = 0.2f;

[[noreturn]] void quit() {
    SDL_Quit();
    std::exit(0);
}

void handle_key(const SDL_KeyboardEvent &key) {
    bool pressed = key.state == SDL_PRESSED;
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_q:
            quit();
        // The rotation keys act on the press and on the release alike.
        case SDLK_f:
            rotate_x += ROTATE_STEP;
            return;
        case SDLK_h:
            rotate_x -= ROTATE_STEP;
            return;
        case SDLK_t:
            rotate_y += ROTATE_STEP;
            return;
        case SDLK_g:
            rotate_y -= ROTATE_STEP;
            return;
        case SDLK_o:
            // A view held while the key is down; it leaves the toggled view of 'i' alone.
            if (pressed) {
                projection_mode = 1;
            } else if (projection_mode == 1) {
                projection_mode = 0;
            }
            return;
        case SDLK_i:
            if (!pressed) projection_mode = projection_mode == 2 ? 0 : 2;
            return;
        case SDLK_l:
            if (!pressed) cheat = 1;
            return;
        default:
            break;
    }
    for (int row = 0; row < 5; row++) {
        uint8_t bit = uint8_t(1u << row);
        for (int k = 0; keys[row][k] != END_OF_ROW; k++) {
            if (keys[row][k] != key.keysym.sym) continue;
            if (pressed) {
                buttons |= bit;
            } else {
                buttons &= uint8_t(~bit);
            }
        }
    }
}

void handle_axis(const SDL_JoyAxisEvent &axis) {
    if (axis.axis == 0) {
        buttons &= uint8_t(~(BTN_RIGHT | BTN_LEFT));
        if (axis.value < -DEAD_ZONE) {
            buttons |= BTN_LEFT;
        } else if (axis.value > DEAD_ZONE) {
            buttons |= BTN_RIGHT;
        }
    } else if (axis.axis == 1) {
        buttons &= uint8_t(~(BTN_DOWN | BTN_UP));
        if (axis.value < -DEAD_ZONE) {
            buttons |= BTN_UP;
        } else if (axis.value > DEAD_ZONE) {
            buttons |= BTN_DOWN;
        }
    }
}

}  // namespace

void pace_frame(uint32_t now) {
    if (next_time == 0) next_time = now;
    // Signed so that the comparison survives the tick clock wrapping after 49 days.
    skip_frame = int32_t(next_time - now) < 0 ? 1 : 0;
    next_time += 30;
}

int handle_event(const SDL_Event *event) {
    switch (event->type) {
        case SDL_USEREVENT:
            return 1;
        case SDL_QUIT:
            quit();
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(event->key);
            return 0;
        case SDL_JOYAXISMOTION:
            handle_axis(event->jaxis);
            return 0;
        // Any button of any joystick jumps; the last event, key or joystick, decides.
        case SDL_JOYBUTTONDOWN:
            buttons |= BTN_JUMP;
            return 0;
        case SDL_JOYBUTTONUP:
            buttons &= uint8_t(~BTN_JUMP);
            return 0;
        default:
            return 0;
    }
}

void wait_frame() {
    SDL_Event event;
    for (;;) {
        if (skip_frame) {
            // A late frame only takes what is already queued, so the game can catch up.
            if (!SDL_PollEvent(&event)) return;
        } else if (SDL_WaitEvent(&event) != 1) {
            // Without the event queue there is no pace and no quit key: nothing to play on with.
            std::fprintf(stderr, "SDL_WaitEvent: %s\n", SDL_GetError());
            std::exit(1);
        }
        if (handle_event(&event)) return;
    }
}

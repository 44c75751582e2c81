// Keyboard and joystick events into button bits, the camera keys of the 3D program, and the
// commands (quit, pause) that the session acts on.
#include <cstdio>
#include <cstdlib>

#include "coopwell.h"
#include "sdl_layer.h"

int skip_frame;
SDL_Joystick *joystick;
float rotate_x, rotate_y;
int projection_mode;
std::atomic<int> paused;
std::atomic<int> muted;
int fullscreen_requested;
int repaint_requested;
int screenshot_requested;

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

constexpr uint8_t INPUT_BITS = BTN_RIGHT | BTN_LEFT | BTN_DOWN | BTN_UP | BTN_JUMP;

void handle_key(const SDL_KeyboardEvent &key, Controls &controls) {
    bool pressed = key.state == SDL_PRESSED;
    SDLKey sym = key.keysym.sym;
    if (sym == SDLK_F11 || (sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT))) {
        if (pressed) fullscreen_requested = 1;
        return;
    }
    if (sym == SDLK_F12) {
        if (pressed) screenshot_requested++;
        return;
    }
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_q:
            controls.quit();
            return;
        case SDLK_p:
            if (pressed) controls.toggle_pause();
            return;
        case SDLK_m:
            if (pressed) muted = !muted;
            return;
        default:
            break;
    }
    // While paused the camera and the level skip wait too; 'o' still follows its key, so that a
    // view held across the pause ends when the key comes up.
    if (controls.paused() && (sym == SDLK_f || sym == SDLK_h || sym == SDLK_t || sym == SDLK_g ||
                              sym == SDLK_i || sym == SDLK_l))
        return;
    switch (sym) {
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
            if (keys[row][k] != sym) continue;
            if (pressed) {
                buttons |= bit;
                controls.go_on();  // a game key ends a pause, and counts
            } else {
                buttons &= uint8_t(~bit);
            }
        }
    }
}

void handle_focus(const SDL_ActiveEvent &active, Controls &controls) {
    if (active.gain || !(active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) return;
    // The keys held now will report no release to this window: let go of them, and wait for
    // the player to come back.
    buttons &= uint8_t(~INPUT_BITS);
    controls.pause();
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

void handle_event(const SDL_Event *event, Controls &controls) {
    switch (event->type) {
        case SDL_QUIT:
            controls.quit();
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(event->key, controls);
            return;
        case SDL_JOYAXISMOTION:
            handle_axis(event->jaxis);
            return;
        // Any button of any joystick jumps; the last event, key or joystick, decides.
        case SDL_JOYBUTTONDOWN:
            buttons |= BTN_JUMP;
            controls.go_on();
            return;
        case SDL_JOYBUTTONUP:
            buttons &= uint8_t(~BTN_JUMP);
            return;
        case SDL_ACTIVEEVENT:
            handle_focus(event->active, controls);
            return;
        case SDL_VIDEOEXPOSE:
        case SDL_VIDEORESIZE:
            repaint_requested = 1;
            return;
        default:
            return;
    }
}

void collect_input(Controls &controls) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(&event, controls);
    // A quit signal that came while the queue was read is as good as a quit key.
    if (int signo = quit_signal_pending()) controls.quit(signo);
}

int wait_event_until(int64_t deadline) {
    for (;;) {
        if (quit_signal_pending()) return 0;
        SDL_PumpEvents();
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0) return 1;
        int64_t now = monotonic_ns();
        if (now >= deadline) return 0;
        // SDL 1.2 offers no wait that ends at a given time, so look at the queue again every
        // few milliseconds, or at the deadline if that comes first.
        sleep_until(deadline - now < EVENT_POLL_NS ? deadline : now + EVENT_POLL_NS);
    }
}

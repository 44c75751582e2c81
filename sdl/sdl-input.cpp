// Keyboard and joystick events into button bits, the camera keys of the 3D program, and the
// frame pacing that holds the game to one frame every 30 ms.
#include <cstdio>
#include <cstdlib>

#include "coopwell.h"
#include "sdl_layer.h"

int skip_frame;
int64_t next_time;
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

void go_on() {
    paused = 0;
}

void handle_key(const SDL_KeyboardEvent &key) {
    bool pressed = key.state == SDL_PRESSED;
    SDLKey sym = key.keysym.sym;
    if (sym == SDLK_F11 || (sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT))) {
        if (pressed) fullscreen_requested = 1;
        return;
    }
    if (sym == SDLK_F12) {
        if (pressed) screenshot_requested = 1;
        return;
    }
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_q:
            quit();
        case SDLK_p:
            if (pressed) paused = !paused;
            return;
        case SDLK_m:
            if (pressed) muted = !muted;
            return;
        default:
            break;
    }
    // While paused the camera and the level skip wait too; 'o' still follows its key, so that a
    // view held across the pause ends when the key comes up.
    if (paused && (sym == SDLK_f || sym == SDLK_h || sym == SDLK_t || sym == SDLK_g ||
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
                go_on();  // a game key ends a pause, and counts
            } else {
                buttons &= uint8_t(~bit);
            }
        }
    }
}

void handle_focus(const SDL_ActiveEvent &active) {
    if (active.gain || !(active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) return;
    // The keys held now will report no release to this window: let go of them, and wait for
    // the player to come back.
    buttons &= uint8_t(~INPUT_BITS);
    paused = 1;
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

int64_t pace_frame(int64_t now) {
    // The first frame starts the schedule; a stall of more than a few frames (the process
    // stopped, the machine suspended) restarts it, rather than replaying every missed frame
    // with the player unable to act.
    if (next_time == 0 || now - next_time > STALL_FRAMES * FRAME_NS) next_time = now;
    int64_t due = next_time;
    // Behind schedule, this frame runs at once and the next ones follow until caught up. A
    // whole frame behind, the next one is due already: this one is late and may save its
    // drawing (waking a little after the due time is not late).
    skip_frame = now - due >= FRAME_NS ? 1 : 0;
    next_time = due + FRAME_NS;
    return due;
}

void restart_frame_clock() {
    next_time = 0;
}

void handle_event(const SDL_Event *event) {
    switch (event->type) {
        case SDL_QUIT:
            quit();
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(event->key);
            return;
        case SDL_JOYAXISMOTION:
            handle_axis(event->jaxis);
            return;
        // Any button of any joystick jumps; the last event, key or joystick, decides.
        case SDL_JOYBUTTONDOWN:
            buttons |= BTN_JUMP;
            go_on();
            return;
        case SDL_JOYBUTTONUP:
            buttons &= uint8_t(~BTN_JUMP);
            return;
        case SDL_ACTIVEEVENT:
            handle_focus(event->active);
            return;
        case SDL_VIDEOEXPOSE:
        case SDL_VIDEORESIZE:
            repaint_requested = 1;
            return;
        default:
            return;
    }
}

void collect_input() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(&event);
    // A quit signal that came while the queue was read is as good as a quit key.
    check_quit_signal();
}

void wait_frame() {
    int64_t due = pace_frame(frame_clock());
    if (!skip_frame) sleep_until(due);
}

int wait_event_until(SDL_Event *event, int64_t deadline) {
    for (;;) {
        check_quit_signal();
        if (SDL_PollEvent(event)) return 1;
        int64_t now = frame_clock();
        if (now >= deadline) return 0;
        // SDL 1.2 offers no wait that ends at a given time, so look at the queue again every
        // few milliseconds, or at the deadline if that comes first.
        sleep_until(deadline - now < EVENT_POLL_NS ? deadline : now + EVENT_POLL_NS);
    }
}

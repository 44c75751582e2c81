// Keyboard and joystick events into button bits, the camera keys of the 3D program, and the
// commands (quit, pause) that the session acts on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "coopwell.h"
#include "sdl_layer.h"

int skip_frame;
SDL_Joystick *joystick;
float rotate_x, rotate_y;
int projection_mode;
std::atomic<int> paused;
std::atomic<int> muted;
std::atomic<int> output_volume{100};
int fullscreen_requested;
int repaint_requested;
int screenshot_requested;

namespace {

// The binding table: the action of each key (prefs::Action), or NO_ACTION. Made from the
// defaults until bind_keys is given the player's settings.
constexpr int8_t NO_ACTION = -1;
int8_t key_actions[SDLK_LAST];
bool keys_bound;

// The button bit of each moving action (left, right, up, down, jump).
constexpr uint8_t ACTION_BITS[] = {BTN_LEFT, BTN_RIGHT, BTN_UP, BTN_DOWN, BTN_JUMP};

// Key names as SDL 1.2 names them (SDL_GetKeyName), in key_token's form. A library without the
// names (the browser's SDL answers "unknown key" for all) gets the names of the keys a player
// would bind: characters, the arrows, the editing keys and the function keys.
const std::vector<std::pair<std::string, SDLKey>> &key_names() {
    static std::vector<std::pair<std::string, SDLKey>> names;
    if (!names.empty()) return names;
    auto add = [](const std::string &token, int key) {
        for (const auto &n : names)
            if (n.first == token) return;
        names.emplace_back(token, SDLKey(key));
    };
    for (int k = 1; k < SDLK_LAST; k++) {
        const char *name = SDL_GetKeyName(SDLKey(k));
        if (name && *name && std::strcmp(name, "unknown key") != 0) add(prefs::key_token(name), k);
    }
    for (int c = 33; c < 127; c++)
        if (c < 'A' || c > 'Z') add(std::string(1, char(c)), c);
    const std::pair<const char *, int> others[] = {
        {"space", SDLK_SPACE},   {"escape", SDLK_ESCAPE},       {"return", SDLK_RETURN},
        {"tab", SDLK_TAB},       {"backspace", SDLK_BACKSPACE}, {"delete", SDLK_DELETE},
        {"left", SDLK_LEFT},     {"right", SDLK_RIGHT},         {"up", SDLK_UP},
        {"down", SDLK_DOWN},     {"home", SDLK_HOME},           {"end", SDLK_END},
        {"pageup", SDLK_PAGEUP}, {"pagedown", SDLK_PAGEDOWN},   {"insert", SDLK_INSERT}};
    for (const auto &o : others) add(o.first, o.second);
    for (int f = 1; f <= 15; f++) add("f" + std::to_string(f), SDLK_F1 + f - 1);
    return names;
}

SDLKey key_of_token(const std::string &token) {
    for (const auto &n : key_names())
        if (n.first == token) return n.second;
    return SDLK_UNKNOWN;
}

int action_of(SDLKey sym) {
    if (!keys_bound) bind_keys(prefs::Settings(nullptr, nullptr));
    return sym > 0 && sym < SDLK_LAST ? key_actions[sym] : NO_ACTION;
}

constexpr int DEAD_ZONE = 3200;  // axis values -3200..3200 give no direction
constexpr float ROTATE_STEP = 0.2f;

constexpr uint8_t INPUT_BITS = BTN_RIGHT | BTN_LEFT | BTN_DOWN | BTN_UP | BTN_JUMP;

void handle_key(const SDL_KeyboardEvent &key, Controls &controls) {
    bool pressed = key.state == SDL_PRESSED;
    SDLKey sym = key.keysym.sym;
    if (sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT)) {
        if (pressed) fullscreen_requested = 1;
        return;
    }
    const int action = action_of(sym);
    switch (action) {
        case prefs::ACT_FULLSCREEN:
            if (pressed) fullscreen_requested = 1;
            return;
        case prefs::ACT_SCREENSHOT:
            if (pressed) screenshot_requested++;
            return;
        case prefs::ACT_QUIT:
            controls.quit();
            return;
        case prefs::ACT_PAUSE:
            if (pressed) controls.toggle_pause();
            return;
        case prefs::ACT_MUTE:
            if (pressed) muted = !muted;
            return;
        case prefs::ACT_SKIP:
            // While paused the level skip waits too.
            if (!pressed && !controls.paused()) cheat = 1;
            return;
        case prefs::ACT_LEFT:
        case prefs::ACT_RIGHT:
        case prefs::ACT_UP:
        case prefs::ACT_DOWN:
        case prefs::ACT_JUMP: {
            const uint8_t bit = ACTION_BITS[action];
            if (pressed) {
                buttons |= bit;
                controls.go_on();  // a game key ends a pause, and counts
            } else {
                buttons &= uint8_t(~bit);
            }
            return;
        }
        case prefs::ACT_REWIND:
            // Held, the game runs backwards; let go, it plays on from the frame shown.
            controls.hold_rewind(pressed);
            return;
        case prefs::ACT_QUICKSAVE:
            if (pressed) controls.quicksave();
            return;
        case prefs::ACT_QUICKLOAD:
            if (pressed) controls.quickload();
            return;
        default:
            break;
    }
    // The camera keys of the 3D program, which a binding takes over. While paused the camera
    // waits too; 'o' still follows its key, so that a view held across the pause ends when the
    // key comes up.
    if (controls.paused() &&
        (sym == SDLK_f || sym == SDLK_h || sym == SDLK_t || sym == SDLK_g || sym == SDLK_i))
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
        default:
            return;
    }
}

void handle_focus(const SDL_ActiveEvent &active, Controls &controls) {
    if (active.gain || !(active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) return;
    // The keys held now will report no release to this window: let go of them, and wait for
    // the player to come back.
    buttons &= uint8_t(~INPUT_BITS);
    controls.hold_rewind(false);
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

bool sdl_key_known(const std::string &token) {
    return !token.empty() && key_of_token(token) != SDLK_UNKNOWN;
}

int sdl_key_action(SDLKey sym) {
    return action_of(sym);
}

void bind_keys(const prefs::Settings &settings) {
    std::memset(key_actions, NO_ACTION, sizeof key_actions);
    for (int a = 0; a < prefs::ACTION_COUNT; a++)
        for (const std::string &token : settings.keys(prefs::KEYS_WINDOW, a)) {
            SDLKey k = key_of_token(token);
            if (k != SDLK_UNKNOWN) key_actions[k] = int8_t(a);
        }
    keys_bound = true;
}

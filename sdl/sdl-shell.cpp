// The helpers every SDL program's start-up shares: the fatal-error exit, the ways out, the
// frame clock and the options common to all three programs.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "replay.h"
#include "sdl_layer.h"

void die(const char *format, ...) {
    std::fputs("Error: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    // A full-screen mode or an open audio device would outlive the process on some systems;
    // SDL_Quit hands both back. Before SDL is started there is nothing to release.
    if (SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) SDL_Quit();
    std::exit(1);
}

// The signal that asked the program to end, or 0. Set by the handler, acted on by the main
// thread at its next look (every frame, and at once when it was asleep).
static volatile sig_atomic_t quit_signal;

static void note_quit_signal(int signo) {
    quit_signal = signo;
}

int quit_signal_pending() {
    return quit_signal;
}

void sleep_until(int64_t deadline) {
    timespec ts;
    ts.tv_sec = time_t(deadline / 1000000000);
    ts.tv_nsec = long(deadline % 1000000000);
    // An absolute deadline: waking late once does not push the later frames back. A signal
    // ends the sleep, so a quit signal is acted on at once; one that came just before the sleep
    // is seen before it.
    while (!quit_signal && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

int finish_sdl(int status, int signo) {
    // Sound and SDL's threads stopped and the window closed first.
    SDL_Quit();
    if (signo == 0) return status;
    // Then end as the signal asked, so that whoever sent it sees the program die of it (the
    // recording is saved by its own handler, which runs first).
    std::signal(signo, SIG_DFL);
    std::raise(signo);
    return 128 + signo;
}

// Runs at every exit, including the ones the program does not choose (Xlib ends the process
// when the display goes away): the audio thread must not go on calling into the synthesiser
// while the process is being torn down. The video side is left alone: its display may be gone.
static void stop_threads_at_exit() {
    if (SDL_WasInit(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK))
        SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK);
}

// What -h shows after the program's own lines: the keys of all three programs.
static const char KEYS_HELP[] =
    "Keys: . , or Right Left walk    a z or Up Down climb    Space Home End PgUp PgDn jump\n"
    "      p pause and go on (any game key goes on too)    m mute    F12 screenshot\n"
    "      F11 or Alt+Enter full screen and back    l next level    q or Esc quit\n"
    "      Backspace held: back in time    F5 quicksave    F9 quickload\n"
    "--config: the settings in force and where each comes from; the keys are the settings'\n"
    "[keys] (see the README)\n";

static prefs::Settings *settings_in_force;

prefs::Settings &player_settings() {
    if (!settings_in_force)
        settings_in_force = new prefs::Settings(sdl_key_known, prefs::terminal_key);
    return *settings_in_force;
}

void load_player_settings() {
    delete settings_in_force;
    settings_in_force = new prefs::Settings(sdl_key_known, prefs::terminal_key);
    const std::string path = prefs::default_path();
    if (!path.empty()) settings_in_force->load(path);
    for (const std::string &w : settings_in_force->warnings())
        std::fprintf(stderr, "coopwell: %s\n", w.c_str());
}

void save_player_settings() {
    prefs::Settings &settings = player_settings();
    // Mute is the audio thread's; the switch to full screen is noted where it happens.
    settings.change("sound", "mute", muted ? "yes" : "no");
    std::string message;
    if (!settings.save(&message)) std::fprintf(stderr, "coopwell: %s\n", message.c_str());
}

bool parse_common_args(int argc, char **argv, int *scale, int *fullscreen, char extra,
                       int *extra_flag, const char *usage) {
    const char *program = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    program = program ? program + 1 : argc > 0 ? argv[0] : "coopwell";
    load_player_settings();
    prefs::Settings &settings = player_settings();
    bool show_config = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--config") == 0) {
            show_config = true;
            continue;
        }
        // --record, --replay and --timedemo take the next argument as their file.
        int used = replay_option(argc, argv, i, true, program);
        if (used) {
            i += used - 1;
            continue;
        }
        const char *arg = argv[i];
        if (*arg == '-') arg++;
        // One option per argument: only its first character counts.
        char option = *arg;
        if (option >= '1' && option <= '9') {
            settings.set_option("video", "scale", std::string(1, option));
        } else if (option == 'f') {
            settings.set_option("video", "fullscreen", "yes");
        } else if (option == 'h') {
            std::printf("%s\n%s%s%s%s", usage, PLAYERS_USAGE, REPLAY_USAGE, REPLAY_USAGE_TIMEDEMO,
                        KEYS_HELP);
            return false;
        } else if (extra != 0 && option == extra) {
            *extra_flag = 0;
        }
    }
    *scale = settings.scale();
    *fullscreen = settings.fullscreen() ? 1 : 0;
    muted = settings.mute() ? 1 : 0;
    output_volume = settings.volume();
    bind_keys(settings);
    if (show_config) {
        std::printf("Settings file: %s\n%s",
                    settings.path().empty() ? "(none: HOME is not set)" : settings.path().c_str(),
                    settings.report().c_str());
        return false;
    }
    return true;
}

void start_sdl() {
    // No timer subsystem: the frames are paced on the monotonic clock, and a timer thread would
    // be one more thread to outlive the display.
    if (SDL_Init(SDL_INIT_VIDEO) == -1) die("SDL_Init: %s\n", SDL_GetError());
    std::atexit(stop_threads_at_exit);
    // SDL turns these signals into a quit event, which a queue full of input can lose; the
    // program's own handler is never lost and wakes the frame wait.
    struct sigaction action {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
    char name[32];
    if (!std::getenv("SDL_VIDEODRIVER") && SDL_VideoDriverName(name, sizeof name) &&
        (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0))
        die("SDL_Init: no display to open a window on\n");
}

int fitting_scale(int scale, int height, int screen_width, int screen_height) {
    if (screen_width <= 0 || screen_height <= 0) return scale;
    while (scale > 1 && (320 * scale > screen_width || height * scale > screen_height)) scale--;
    return scale;
}

int window_scale(int scale, int height, int fullscreen) {
    // Full screen has its own ways to fit the picture.
    if (fullscreen) return scale;
    // Before the first SDL_SetVideoMode the video information holds the desktop's size.
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (!info) return scale;
    int fit = fitting_scale(scale, height, info->current_w, info->current_h);
    // The scale that fitted is kept for the next start, unless the command line asked for one.
    if (fit != scale && !player_settings().from_option("video", "scale"))
        player_settings().change("video", "scale", std::to_string(fit));
    if (fit != scale)
        std::fprintf(stderr,
                     "coopwell: a window of scale %d (%dx%d) is larger than the %dx%d screen; "
                     "using scale %d (%dx%d)\n",
                     scale, 320 * scale, height * scale, info->current_w, info->current_h, fit,
                     320 * fit, height * fit);
    return fit;
}

SDL_Surface *open_window(int width, int height, int depth, Uint32 flags) {
    SDL_Surface *surface = SDL_SetVideoMode(width, height, depth, flags);
    // No window, or no OpenGL on this display: nothing to play on, and a failure to say so.
    if (!surface) die("SDL_SetVideoMode: %s\n", SDL_GetError());
    SDL_WM_SetCaption("coopwell", "coopwell");
    return surface;
}

void toggle_fullscreen() {
    SDL_Surface *surface = SDL_GetVideoSurface();
    if (!surface) return;
    // SDL keeps the surface, the OpenGL context and the picture's size; in full screen it shows
    // the picture as large as the screen allows with its own shape, bordered in black.
    if (!SDL_WM_ToggleFullScreen(surface)) {
        std::fprintf(stderr, "coopwell: cannot switch to or from full screen here: %s\n",
                     SDL_GetError());
        return;
    }
    player_settings().change("video", "fullscreen",
                             (surface->flags & SDL_FULLSCREEN) ? "yes" : "no");
}

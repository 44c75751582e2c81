// The helpers every SDL program's start-up shares: the fatal-error exit, the frame timer's
// callback and the options common to all three programs.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

Uint32 do_timer(Uint32 interval, void * /*param*/) {
    // Runs on SDL's timer thread: it only queues the tick that PollKeys waits for. A push that
    // fails (the queue is full of unread input) costs one tick; the next one comes 30 ms later.
    SDL_Event tick{};
    tick.type = SDL_USEREVENT;
    SDL_PushEvent(&tick);
    return interval;
}

void parse_common_args(int argc, char **argv, int *scale, int *fullscreen, char extra,
                       int *extra_flag, const char *usage) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (*arg == '-') arg++;
        // One option per argument: only its first character counts.
        char option = *arg;
        if (option >= '1' && option <= '9') {
            *scale = option - '0';
        } else if (option == 'f') {
            *fullscreen = 1;
        } else if (option == 'h') {
            std::printf("%s\n", usage);
            std::exit(0);
        } else if (extra != 0 && option == extra) {
            *extra_flag = 0;
        }
    }
}

void start_sdl() {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) == -1) die("SDL_Init: %s\n", SDL_GetError());
    char name[32];
    if (!std::getenv("SDL_VIDEODRIVER") && SDL_VideoDriverName(name, sizeof name) &&
        (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0))
        die("SDL_Init: no display to open a window on\n");
}

SDL_Surface *open_window(int width, int height, int depth, Uint32 flags) {
    SDL_Surface *surface = SDL_SetVideoMode(width, height, depth, flags);
    if (!surface) {
        SDL_Quit();
        std::fputs("SDL_SetVideoMode failed\n", stderr);
        return nullptr;
    }
    SDL_WM_SetCaption("coopwell", "coopwell");
    return surface;
}

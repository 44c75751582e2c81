// The least that presenting through SDL 1.2 costs here: a window of coopwell-sdl's size and
// format (8 bits, 16-colour palette) that changes a few small rectangles every 30 ms and
// presents them, and nothing else. Run it through frame_stats.sh, as the game is, to compare
// SDL's choices (SDL_RENDER_DRIVER, the SDL12COMPAT_* hints) with the game's own figures.
//   present_floor [SCALE] [full]   full: present the whole window every frame
// Esc or closing the window ends it.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

static long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int main(int argc, char **argv) {
    int scale = argc > 1 ? std::atoi(argv[1]) : 2;
    bool full = argc > 2 && std::strcmp(argv[2], "full") == 0;
    if (scale < 1 || scale > 9) scale = 2;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    SDL_Surface *screen = SDL_SetVideoMode(320 * scale, 240 * scale, 8, 0);
    if (!screen) return 1;
    SDL_WM_SetCaption("coopwell", "coopwell");
    SDL_Color colours[16] = {};
    for (int i = 1; i < 16; i++) colours[i] = {Uint8(i * 16), 255, Uint8(255 - i * 16), 0};
    SDL_SetPalette(screen, SDL_LOGPAL | SDL_PHYSPAL, colours, 0, 16);

    // Like a busy frame of the game: the farmer, five ducks, a lift pair and a digit or two
    // each move, about 16 x 16 picture pixels each (32 x 16 window pixels at scale 1).
    constexpr int MOVERS = 10;
    SDL_Rect rects[MOVERS];
    long long due = now_ns();
    for (int frame = 0;; frame++) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) {
                SDL_Quit();
                return 0;
            }
        }
        SDL_LockSurface(screen);
        for (int m = 0; m < MOVERS; m++) {
            SDL_Rect &r = rects[m];
            r.w = Uint16(32 * scale);
            r.h = Uint16(16 * scale);
            r.x = Sint16((m * 29 + frame) % (320 - 32) * scale);
            r.y = Sint16((m * 23 + frame / 2) % (240 - 16) * scale);
            for (int y = 0; y < r.h; y++)
                std::memset(static_cast<Uint8 *>(screen->pixels) + (r.y + y) * screen->pitch + r.x,
                            (frame + m) & 15, r.w);
        }
        SDL_UnlockSurface(screen);
        if (full)
            SDL_UpdateRect(screen, 0, 0, 0, 0);
        else
            SDL_UpdateRects(screen, MOVERS, rects);
        // The game's pacing: absolute 30 ms deadlines, and more than six frames behind it goes
        // on from now (back-to-back frames would let SDL merge presents and flatter the floor).
        due += 30000000;
        if (now_ns() - due > 6 * 30000000LL) due = now_ns();
        long long wait = due - now_ns();
        if (wait > 0) {
            timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
            nanosleep(&ts, nullptr);
        }
    }
}

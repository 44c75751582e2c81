// A library preloaded into coopwell-sdl (LD_PRELOAD) that holds a picture on the screen, so
// that a test can take a screenshot of exactly that picture:
//   SDL_HOLD=first   the first frame's picture, as the program presents it
//   SDL_HOLD=quit    the last picture, as the program shuts SDL down
// While it holds, the program presents that picture again and again; after half a second of
// it the file $SDL_HOLD_READY is created, and the program goes on once the file
// $SDL_HOLD_RELEASE exists (or after a minute).
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

template <typename Fn>
static Fn real(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

static bool wanted(const char *when) {
    const char *v = std::getenv("SDL_HOLD");
    return v && std::strcmp(v, when) == 0;
}

static auto update_rect =
    real<void (*)(SDL_Surface *, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
static auto update_rects = real<void (*)(SDL_Surface *, int, SDL_Rect *)>("SDL_UpdateRects");
// SDL calls its own exported functions too (SDL_UpdateRect calls SDL_UpdateRects): only the
// program's own calls count.
static int depth;

static void hold(SDL_Surface *s) {
    const char *ready = std::getenv("SDL_HOLD_READY"), *release = std::getenv("SDL_HOLD_RELEASE");
    depth++;
    for (int i = 0; i < 1200; i++) {
        SDL_PumpEvents();
        if (s) update_rect(s, 0, 0, 0, 0);
        SDL_Delay(50);
        if (i == 10 && ready) close(open(ready, O_WRONLY | O_CREAT, 0644));
        if (i > 10 && release && access(release, F_OK) == 0) break;
    }
    depth--;
}

extern "C" {

// A whole repaint (the window exposed, at the start): not a frame.
void SDL_UpdateRect(SDL_Surface *s, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    depth++;
    update_rect(s, x, y, w, h);
    depth--;
}

// Each frame's changed rectangles.
void SDL_UpdateRects(SDL_Surface *s, int n, SDL_Rect *rects) {
    static bool held;
    depth++;
    update_rects(s, n, rects);
    depth--;
    if (depth == 0 && !held && wanted("first")) {
        held = true;
        hold(s);
    }
}

void SDL_Quit() {
    static auto fn = real<void (*)()>("SDL_Quit");
    if (wanted("quit")) hold(SDL_GetVideoSurface());
    fn();
}
}

// A library preloaded into coopwell-sdl (LD_PRELOAD) that holds the last picture on the screen
// as the program shuts SDL down (after a replay's verdict, say), so that a test can take a
// screenshot of it. While it holds, the program presents that picture again and again; after
// half a second of it the file $SDL_HOLD_READY is created, and the program goes on once the
// file $SDL_HOLD_RELEASE exists (or after a minute).
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

template <typename Fn>
static Fn real(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" void SDL_Quit() {
    static auto fn = real<void (*)()>("SDL_Quit");
    static auto update =
        real<void (*)(SDL_Surface *, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
    const char *ready = std::getenv("SDL_HOLD_READY"), *release = std::getenv("SDL_HOLD_RELEASE");
    SDL_Surface *s = SDL_GetVideoSurface();
    for (int i = 0; ready && release && i < 1200; i++) {
        SDL_PumpEvents();
        if (s) update(s, 0, 0, 0, 0);
        SDL_Delay(50);
        if (i == 10) close(open(ready, O_WRONLY | O_CREAT, 0644));
        if (i > 10 && access(release, F_OK) == 0) break;
    }
    fn();
}

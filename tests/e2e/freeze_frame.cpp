// Preloaded into an SDL program (LD_PRELOAD), this stops it after frame N, before it reads
// the next frame's input, so that a test can look at exactly that frame's picture: compare two
// runs of a time demo pixel by pixel whatever the program's speed, or see whether what the
// program presented has reached the X server.
//   FREEZE_FRAME=N     the frame to stop after
//   FREEZE_MARK=FILE   written when stopped: the program's SDL_RENDER_DRIVER,
//                      SDL_FRAMEBUFFER_ACCELERATION and SDL12COMPAT_OPENGL_SCALING, one a line
//                      ("-" for unset), as it set them for SDL
//   FREEZE_HOLD=FILE   the first frame waits until FILE has something in it (a watcher of the
//                      window is ready)
//   FREEZE_SHOW=1      first hand the whole picture to the X server again and flush the
//                      connection (for screenshots); without it nothing is presented for it
// A frame ends its input by reading the queue until it is empty, exactly once (nothing else
// empties it in play or in a time demo): the first read after the N-th empty one is frame
// N + 1's. The main thread then sleeps for ever: end the program with SIGKILL.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

template <typename Fn>
static Fn find(void *where, const char *name) {
    return reinterpret_cast<Fn>(dlsym(where, name));
}

static void freeze() {
    const char *show = std::getenv("FREEZE_SHOW");
    if (show && std::strcmp(show, "1") == 0) {
        // Looked up, not linked: the library may be preloaded into programs without SDL too.
        auto surface = find<SDL_Surface *(*)()>(RTLD_DEFAULT, "SDL_GetVideoSurface");
        auto update = find<void (*)(SDL_Surface *, Sint32, Sint32, Uint32, Uint32)>(
            RTLD_DEFAULT, "SDL_UpdateRect");
        SDL_Surface *screen = surface ? surface() : nullptr;
        if (screen && update && !(screen->flags & SDL_OPENGL)) update(screen, 0, 0, 0, 0);
        // An OpenGL program (or SDL's OpenGL renderer) may leave its picture in Xlib's queue.
        auto current = find<void *(*)()>(RTLD_DEFAULT, "glXGetCurrentDisplay");
        auto sync = find<int (*)(void *, int)>(RTLD_DEFAULT, "XSync");
        if (current && sync && current()) sync(current(), 0);
    }
    if (const char *mark = std::getenv("FREEZE_MARK")) {
        std::string hints;
        for (const char *name :
             {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION", "SDL12COMPAT_OPENGL_SCALING"}) {
            const char *value = std::getenv(name);
            hints += std::string(value ? value : "-") + "\n";
        }
        // Written whole under another name and renamed: the test waits for the mark.
        std::string temporary = std::string(mark) + ".part";
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            bool whole = write(fd, hints.data(), hints.size()) == ssize_t(hints.size());
            close(fd);
            if (whole) rename(temporary.c_str(), mark);
        }
    }
    for (;;) pause();
}

extern "C" int SDL_PollEvent(SDL_Event *event) {
    static auto real = find<int (*)(SDL_Event *)>(RTLD_NEXT, "SDL_PollEvent");
    static long emptied = 0, target = [] {
        const char *n = std::getenv("FREEZE_FRAME");
        return n ? std::atol(n) : -1;
    }();
    static bool frame_start = true, first = true;
    if (first) {
        first = false;
        struct stat st {};
        const char *hold = std::getenv("FREEZE_HOLD");
        for (int i = 0; hold && i < 6000 && (stat(hold, &st) != 0 || st.st_size == 0); i++)
            usleep(10000);
    }
    if (frame_start && emptied == target) freeze();
    int got = real(event);
    frame_start = got == 0;
    if (got == 0) emptied++;
    return got;
}

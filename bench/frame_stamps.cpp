// Frame times of a whole coopwell-curses run, for bench/curses_frames.sh: loaded with
// LD_PRELOAD, it notes the monotonic time of every screen refresh (the last call of every frame)
// and writes them, one per line in nanoseconds, to the file named by COOPWELL_FRAME_LOG when
// the program exits.
#include <curses.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MAX_FRAMES = 1 << 20;
int64_t stamps[MAX_FRAMES];
int frames;

struct Writer {
    ~Writer() {
        const char *path = std::getenv("COOPWELL_FRAME_LOG");
        if (path == nullptr) return;
        FILE *out = std::fopen(path, "w");
        if (out == nullptr) return;
        for (int i = 0; i < frames; i++) std::fprintf(out, "%lld\n", (long long)stamps[i]);
        std::fclose(out);
    }
} writer;

}  // namespace

extern "C" int wrefresh(WINDOW *window) {
    using Real = int (*)(WINDOW *);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wrefresh"));
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (frames < MAX_FRAMES) stamps[frames++] = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return real(window);
}

// A library preloaded into an SDL program (LD_PRELOAD) that notes, on a monotonic clock, when
// each picture was presented and when the program took each key press from SDL's queue, without
// changing the program. frame_stats.sh turns the notes into frame intervals and key-to-picture
// latencies. FRAMETRACE_OUT names the file; each line is
//   P <ns> <pixels> <start ns>   a present returned (pixels: the area handed to SDL, 0 for a GL
//                                swap; start: when the call began)
//   K <ns>            SDL handed the program a key press
//   A <ns> <bytes>    the audio device's callback was called for that many bytes
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

static int out_fd = -2;
// SDL may call its own exported functions: only the outermost call is the program's.
static thread_local int depth;

static long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void note(char kind, long long a, long long b, long long c = -1) {
    if (out_fd == -2) {
        const char *path = std::getenv("FRAMETRACE_OUT");
        out_fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644) : -1;
    }
    if (out_fd < 0) return;
    char line[80];
    int n = c < 0 ? std::snprintf(line, sizeof line, "%c %lld %lld\n", kind, a, b)
                  : std::snprintf(line, sizeof line, "%c %lld %lld %lld\n", kind, a, b, c);
    // One write per line: the notes survive the program being killed.
    if (write(out_fd, line, size_t(n)) != n) out_fd = -1;
}

template <typename Fn>
static Fn real(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

static long long area(SDL_Surface *s, int n, const SDL_Rect *r) {
    long long sum = 0;
    for (int i = 0; i < n; i++) sum += (r[i].w && r[i].h) ? r[i].w * r[i].h : s->w * s->h;
    return sum;
}

static void note_key(int got, const SDL_Event *e) {
    if (got == 1 && e && e->type == SDL_KEYDOWN) note('K', now_ns(), e->key.keysym.sym);
}

extern "C" {

void SDL_UpdateRects(SDL_Surface *s, int n, SDL_Rect *rects) {
    static auto fn = real<void (*)(SDL_Surface *, int, SDL_Rect *)>("SDL_UpdateRects");
    long long start = now_ns();
    depth++;
    fn(s, n, rects);
    if (--depth == 0) note('P', now_ns(), area(s, n, rects), start);
}

void SDL_UpdateRect(SDL_Surface *s, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    static auto fn =
        real<void (*)(SDL_Surface *, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
    long long start = now_ns();
    depth++;
    fn(s, x, y, w, h);
    SDL_Rect r{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    if (--depth == 0) note('P', now_ns(), area(s, 1, &r), start);
}

int SDL_Flip(SDL_Surface *s) {
    static auto fn = real<int (*)(SDL_Surface *)>("SDL_Flip");
    long long start = now_ns();
    depth++;
    int result = fn(s);
    if (--depth == 0) note('P', now_ns(), (long long)s->w * s->h, start);
    return result;
}

void SDL_GL_SwapBuffers() {
    static auto fn = real<void (*)()>("SDL_GL_SwapBuffers");
    long long start = now_ns();
    depth++;
    fn();
    if (--depth == 0) note('P', now_ns(), 0, start);
}

int SDL_PollEvent(SDL_Event *e) {
    static auto fn = real<int (*)(SDL_Event *)>("SDL_PollEvent");
    depth++;
    int got = fn(e);
    if (--depth == 0) note_key(got, e);
    return got;
}

int SDL_WaitEvent(SDL_Event *e) {
    static auto fn = real<int (*)(SDL_Event *)>("SDL_WaitEvent");
    depth++;
    int got = fn(e);
    if (--depth == 0) note_key(got, e);
    return got;
}

static SDL_AudioSpec program_audio;

static void noted_callback(void *userdata, Uint8 *stream, int len) {
    note('A', now_ns(), len);
    program_audio.callback(userdata, stream, len);
}

int SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained) {
    static auto fn = real<int (*)(SDL_AudioSpec *, SDL_AudioSpec *)>("SDL_OpenAudio");
    program_audio = *desired;
    SDL_AudioSpec spec = *desired;
    spec.callback = noted_callback;
    int result = fn(&spec, obtained);
    // Without `obtained`, SDL 1.2 writes what it opened into `desired`.
    if (!obtained) {
        *desired = spec;
        desired->callback = program_audio.callback;
    }
    return result;
}

}  // extern "C"

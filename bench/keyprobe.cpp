// Presses a key through the X server's test extension, as a player would, and notes on the
// monotonic clock when each press was sent: frame_stats.sh matches the notes with the program's
// (frametrace) to get key-to-picture latency.
//   keyprobe COUNT KEYSYM OUT   e.g. keyprobe 40 period /tmp/keys
//   keyprobe now                the monotonic clock in ns, to mark a stretch of the notes
// Presses come 150 to 180 ms apart (the phase against the 30 ms frame varies), each held 60 ms.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

static long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void sleep_ms(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

int main(int argc, char **argv) {
    if (argc == 2 && argv[1][0] == 'n') {
        std::printf("%lld\n", now_ns());
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: keyprobe COUNT KEYSYM OUT | keyprobe now\n");
        return 2;
    }
    int count = std::atoi(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "keyprobe: cannot open the display\n");
        return 1;
    }
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
    if (!code) {
        std::fprintf(stderr, "keyprobe: no key %s\n", argv[2]);
        return 1;
    }
    FILE *out = std::fopen(argv[3], "w");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    std::srand(unsigned(now_ns()));
    for (int i = 0; i < count; i++) {
        sleep_ms(150 + std::rand() % 31);
        long long sent = now_ns();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False);
        std::fprintf(out, "S %lld\n", sent);
        sleep_ms(60);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }
    std::fclose(out);
    XCloseDisplay(display);
    return 0;
}

// Notes every picture that reaches the X server in one window, through the X DAMAGE extension:
// what a player sees, whatever the program's calls to SDL did with it. frame_stats.sh runs it
// beside the program and bench/frametrace's notes of the SDL calls.
//   damagewatch WINDOW OUT   WINDOW: the window's id (decimal or 0x hex)
// Each line of OUT is
//   R <ns>            the watch started: pictures from here on are noted
//   D <ns> <pixels>   a drawing request into the window ended (the monotonic clock when this
//                     process read it; pixels: the area it covered)
// One request is one picture (a shared-memory put, or a GL swap); a request that damages
// several rectangles gives one line. Ends on SIGTERM or SIGINT, or when the window goes.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

static volatile sig_atomic_t stop;

static void on_signal(int) {
    stop = 1;
}

static long long now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int gone;

static int on_x_error(Display *, XErrorEvent *error) {
    // The window was destroyed under us: the program ended.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) gone = 1;
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: damagewatch WINDOW OUT\n");
        return 2;
    }
    char *end = nullptr;
    Window window = std::strtoul(argv[1], &end, 0);
    if (!*argv[1] || *end || window == 0) {
        std::fprintf(stderr, "damagewatch: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "damagewatch: cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        std::fprintf(stderr, "damagewatch: the X server has no DAMAGE extension\n");
        return 1;
    }
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (out < 0) {
        std::perror(argv[2]);
        return 1;
    }
    XSetErrorHandler(on_x_error);
    XSelectInput(display, window, StructureNotifyMask);
    Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    if (gone) {
        std::fprintf(stderr, "damagewatch: no window %s\n", argv[1]);
        return 1;
    }
    // The X server reports the whole window as damaged when the watch is made: no picture.
    XEvent event;
    while (XCheckTypedWindowEvent(display, window, event_base + XDamageNotify, &event)) {
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    char ready[32];
    int length = std::snprintf(ready, sizeof ready, "R %lld\n", now_ns());
    if (write(out, ready, size_t(length)) != length) return 1;

    long long pixels = 0;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (!stop && !gone) {
        if (XPending(display) == 0) {
            poll(&fd, 1, 100);
            continue;
        }
        XNextEvent(display, &event);
        if (event.type == DestroyNotify) break;
        if (event.type != event_base + XDamageNotify) continue;
        const auto &notify = reinterpret_cast<const XDamageNotifyEvent &>(event);
        pixels += (long long)notify.area.width * notify.area.height;
        // The rectangles of one request come together, the last without `more`.
        if (notify.more) continue;
        char line[64];
        int n = std::snprintf(line, sizeof line, "D %lld %lld\n", now_ns(), pixels);
        pixels = 0;
        if (write(out, line, size_t(n)) != n) break;
    }
    XDamageDestroy(display, damage);
    close(out);
    XCloseDisplay(display);
    return 0;
}

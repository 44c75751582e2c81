// closewin: asks an X window to close, as a window manager's close button does, by sending it
// WM_DELETE_WINDOW. The end-to-end tests run without a window manager, and xdotool's
// windowclose destroys the window under the program instead of asking it.
//
//   closewin WINDOW-ID      (decimal or 0x hexadecimal, as xdotool prints it)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: closewin WINDOW-ID\n", stderr);
        return 2;
    }
    char *end;
    Window window = std::strtoul(argv[1], &end, 0);
    if (*argv[1] == '\0' || *end != '\0') {
        std::fprintf(stderr, "closewin: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("closewin: cannot open the display\n", stderr);
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    if (!sent) {
        std::fprintf(stderr, "closewin: could not send to window %s\n", argv[1]);
        return 1;
    }
    return 0;
}

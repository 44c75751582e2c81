// How the SDL programs' pictures reach the screen: SDL's hints set before it starts, and the
// look at the display that chooses coopwell-sdl's presenting path.
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sdl_layer.h"

void prefer_env(const char *name, const char *value) {
    // What the user set is theirs: overwrite nothing.
    setenv(name, value, 0);
}

void fitted_box(int width, int height, int window_width, int window_height, int box[4]) {
    if (window_width <= 0 || window_height <= 0) window_width = width, window_height = height;
    // Whole pixels, rounded down, so the box never leaves the window.
    int w = window_width, h = window_height;
    if (int64_t(window_width) * height > int64_t(window_height) * width) {
        w = int(int64_t(window_height) * width / height);
    } else {
        h = int(int64_t(window_width) * height / width);
    }
    box[0] = (window_width - w) / 2;
    box[1] = (window_height - h) / 2;
    box[2] = w;
    box[3] = h;
}

int parse_present_way(const char *text) {
    if (std::strcmp(text, "auto") == 0) return PRESENT_AUTO;
    if (std::strcmp(text, "software") == 0) return PRESENT_SOFTWARE;
    if (std::strcmp(text, "gl") == 0) return PRESENT_GL;
    return -1;
}

namespace {

// Nonzero when the variable is set to something other than "", "0" or "false".
bool env_true(const char *name) {
    const char *v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0 && strcasecmp(v, "false") != 0;
}

bool env_is_one_of(const char *name, std::initializer_list<const char *> values) {
    const char *v = std::getenv(name);
    if (!v) return false;
    for (const char *value : values)
        if (strcasecmp(v, value) == 0) return true;
    return false;
}

// A GPU that Mesa could render on: a render node (or, on older kernels, a card) this user may
// open. Without one, Mesa renders OpenGL in software whatever the X server offers.
bool gpu_device_usable() {
    for (const char *pattern : {"/dev/dri/renderD*", "/dev/dri/card*"}) {
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; i++) {
                int fd = open(found.gl_pathv[i], O_RDWR | O_CLOEXEC);
                if (fd >= 0) {
                    close(fd);
                    globfree(&found);
                    return true;
                }
            }
        }
        globfree(&found);
    }
    return false;
}

// The probe's connection to the X server, kept open until SDL has its own: an X server that
// resets when its last client leaves (Xvfb, xvfb-run) would otherwise reset in between, which
// costs SDL's connection a tenth of a second.
void *probe_display;
int (*probe_close)(void *);

// What the X server says about OpenGL here, asked over the X protocol only (libX11 opened at
// run time, no OpenGL library loaded: loading Mesa's software renderer to ask it would cost
// more than a tenth of a second). 1: OpenGL can only run in software (or there is none), 0: a
// GPU may render, -1: no X display to ask.
int x_server_renders_in_software(const char **why) {
    const char *display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) return -1;
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver && std::strcmp(driver, "x11") != 0) return -1;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return -1;
    using Open = void *(*)(const char *);
    using Query = int (*)(void *, const char *, int *, int *, int *);
    auto open_display = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
    auto query = reinterpret_cast<Query>(dlsym(x11, "XQueryExtension"));
    probe_close = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XCloseDisplay"));
    if (!open_display || !query || !probe_close) return -1;
    probe_display = open_display(nullptr);
    if (!probe_display) return -1;
    int opcode, event, error;
    auto has = [&](const char *name) {
        return query(probe_display, name, &opcode, &event, &error);
    };
    if (!has("GLX")) {
        *why = "the X server offers no OpenGL (no GLX)";
        return 1;
    }
    // NVIDIA's own driver renders directly without DRI.
    if (has("NV-GLX")) {
        *why = "NVIDIA's OpenGL";
        return 0;
    }
    if (!has("DRI3") && !has("DRI2")) {
        *why = "the X server offers no direct rendering (no DRI2 or DRI3): its OpenGL is software";
        return 1;
    }
    if (!gpu_device_usable()) {
        *why = "no GPU device (/dev/dri) to render on: OpenGL would be software";
        return 1;
    }
    *why = "the X server offers direct rendering on a GPU";
    return 0;
}

}  // namespace

PresentChoice choose_present(int way) {
    PresentChoice choice{0, ""};
    if (way == PRESENT_SOFTWARE) {
        choice = {1, "asked for with --present software"};
    } else if (way == PRESENT_GL) {
        choice = {0, "asked for with --present gl"};
        setenv("SDL_RENDER_DRIVER", "opengl", 1);
        return choice;
    } else if (std::getenv("SDL_RENDER_DRIVER") || std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) {
        // Either alone changes little or makes it worse; whoever set one chose the pair.
        return {0, "SDL_RENDER_DRIVER or SDL_FRAMEBUFFER_ACCELERATION set in the environment"};
    } else if (env_true("LIBGL_ALWAYS_SOFTWARE")) {
        choice = {1, "LIBGL_ALWAYS_SOFTWARE asks for software OpenGL"};
    } else if (env_is_one_of("GALLIUM_DRIVER", {"llvmpipe", "softpipe", "swr"})) {
        choice = {1, "GALLIUM_DRIVER names a software renderer"};
    } else {
        const char *why = "no X display to ask: SDL's default";
        int software = x_server_renders_in_software(&why);
        choice = {software == 1, why};
    }
    if (choice.software) {
        // SDL's software renderer draws into the window's own shared-memory image; both are
        // needed: without the second it would still draw through OpenGL's framebuffer.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    return choice;
}

void end_present_probe() {
    if (probe_display) probe_close(probe_display);
    probe_display = nullptr;
}

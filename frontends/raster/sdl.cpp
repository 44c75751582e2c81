// coopwell-sdl: the game drawn in software into a 4-bit picture and shown, enlarged, in an 8-bit
// paletted SDL window. The core draws through raster_4bit from the first frame on; this file only
// opens the window and copies the picture to it once per frame.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coopwell.h"
#include "raster.h"
#include "replay.h"
#include "sdl_layer.h"

const RasterOps *raster = &raster_4bit;

static int scale = 2;
static int fullscreen = 0;
// Nonzero: leave out 16 empty picture rows so the 256-row picture fits a 4:3 window.
static int aspect_hack = 1;
static SDL_Surface *sdlscreen;
// The surface's own enlargement: `scale`, or 1 when SDL enlarges the surface to the window.
static int surface_scale = 1;

// How the picture goes to the screen: --present auto (default), software or gl. A settings
// file, when the game has one, gives its `present` line here, before the command line.
static int present_way = PRESENT_AUTO;

// Takes --present WAY (or --present=WAY) out of the arguments, so that the one-letter options
// never see its value.
// False after a bad value, which is said on stderr.
static bool take_present_option(int &argc, char **argv) {
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i], *value = nullptr;
        if (std::strcmp(arg, "--present") == 0) {
            value = i + 1 < argc ? argv[++i] : "";
        } else if (std::strncmp(arg, "--present=", 10) == 0) {
            value = arg + 10;
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        present_way = parse_present_way(value);
        if (present_way < 0) {
            std::fprintf(stderr, "coopwell-sdl: --present takes auto, software or gl, not \"%s\"\n",
                         value);
            return false;
        }
    }
    argc = kept;
    return true;
}

// The exit status when the program is to end at once (its help, a bad option); -1 to play.
static int parse_args(int argc, char **argv) {
    if (!take_present_option(argc, argv)) return 2;
    const bool play = parse_common_args(
        argc, argv, &scale, &fullscreen, 'a', &aspect_hack,
        "Usage: coopwell -123456789fa\n"
        "Options: 1 to 9 window scale (320x240 times it, 2 by default), f full screen,\n"
        "         a all 256 rows of the picture, h this help,\n"
        "         --present software: SDL's software renderer, gl: its OpenGL renderer,\n"
        "         auto (the default): software where OpenGL would run in software");
    return play ? -1 : 0;
}

void RenderBackground() {
    DrawHUD();
    DrawCage();
}

// Pictures left unshown because their frame was late, and pictures shown.
static long pictures_skipped, pictures_shown;
// 1 when the surface is presented whole (sdl12-compat, see choose_surface_scale).
static int present_whole;

static void present(int n, SDL_Rect *rects) {
    // sdl12-compat shows changed rectangles only at a later event pump, and then not at all
    // when the last picture was shown less than a frame of its own (about 15 ms) before: the
    // picture would come a frame late, or never. The whole surface is shown at once; it is the
    // 320 x 240 one that SDL enlarges, so that costs no more.
    if (present_whole) {
        SDL_UpdateRect(sdlscreen, 0, 0, 0, 0);
    } else {
        SDL_UpdateRects(sdlscreen, n, rects);
    }
    pictures_shown++;
}

void RenderFrame() {
    // A frame a whole frame late is not shown: the changes wait in the picture's list for the
    // next frame that is on time, so a window too large to present in 30 ms keeps the game on
    // time (pictures_skipped counts what it cost).
    if (skip_frame) {
        if (picture_changed()) pictures_skipped++;
        return;
    }
    // Only what the drawing calls changed since the last picture is copied, enlarged, and
    // presented: a few small rectangles in a frame of play instead of the whole window.
    PictureRect changed[MAX_CHANGED_RECTS];
    SDL_Rect update[MAX_CHANGED_RECTS];
    int n = take_changed_rects(changed), shown = 0;
    if (n == 0) return;
    if (SDL_LockSurface(sdlscreen) < 0) die("SDL_LockSurface: %s\n", SDL_GetError());
    for (int i = 0; i < n; i++) {
        const PictureRect &r = changed[i];
        int top = window_row(r.y0, aspect_hack), bottom = window_row(r.y1, aspect_hack);
        if (bottom == top) continue;  // only rows the window leaves out
        copy_picture_rect(static_cast<uint8_t *>(sdlscreen->pixels), sdlscreen->pitch,
                          surface_scale, aspect_hack, r);
        const int s = surface_scale;
        update[shown++] = {Sint16(r.x0 * 2 * s), Sint16(top * s), Uint16((r.x1 - r.x0) * 2 * s),
                           Uint16((bottom - top) * s)};
    }
    SDL_UnlockSurface(sdlscreen);
    if (shown) present(shown, update);
}

// Said at the end: pictures a late frame did not show are not hidden.
static void report_skipped() {
    if (pictures_skipped > 0)
        std::fprintf(stderr,
                     "coopwell-sdl: %ld of %ld pictures not shown: their frames were late "
                     "(presenting or the machine too slow for every 30 ms)\n",
                     pictures_skipped, pictures_skipped + pictures_shown);
}

// The whole picture to the window: after a pause, or when the window lost it.
static void show_picture() {
    if (SDL_LockSurface(sdlscreen) < 0) die("SDL_LockSurface: %s\n", SDL_GetError());
    copy_picture(static_cast<uint8_t *>(sdlscreen->pixels), sdlscreen->pitch, surface_scale,
                 aspect_hack);
    SDL_UnlockSurface(sdlscreen);
    SDL_UpdateRect(sdlscreen, 0, 0, 0, 0);
}

void RedrawGame() {
    DrawWholePicture();
    // Shown whole at once: the changes the drawing noted are all in it.
    PictureRect changed[MAX_CHANGED_RECTS];
    take_changed_rects(changed);
    show_picture();
}

// The banner's letters: a colour of their own past the game's sixteen, so that dimming the
// game's colours leaves the banner bright.
constexpr uint8_t BANNER_INK = 16;

// The window's pixels for a screenshot: the surface's colour indices through its palette as it
// is now (dimmed while paused), enlarged as SDL enlarges it to the window.
bool ScreenshotPixels(std::vector<uint8_t> *rgb, int *width, int *height) {
    const SDL_Palette *palette = sdlscreen->format->palette;
    if (!palette || SDL_LockSurface(sdlscreen) < 0) return false;
    const int k = scale / surface_scale, w = sdlscreen->w * k, h = sdlscreen->h * k;
    rgb->resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; y++) {
        const uint8_t *src = static_cast<const uint8_t *>(sdlscreen->pixels) +
                             size_t(y / k) * size_t(sdlscreen->pitch);
        uint8_t *dst = rgb->data() + size_t(y) * size_t(w) * 3;
        for (int x = 0; x < w; x++) {
            const SDL_Color &c = palette->colors[src[x / k] % palette->ncolors];
            dst[3 * x] = c.r;
            dst[3 * x + 1] = c.g;
            dst[3 * x + 2] = c.b;
        }
    }
    SDL_UnlockSurface(sdlscreen);
    *width = w;
    *height = h;
    return true;
}

void FlashWindow() {
    SDL_FillRect(sdlscreen, nullptr, BANNER_INK);
    SDL_UpdateRect(sdlscreen, 0, 0, 0, 0);
}

// The game's sixteen colours, at full strength or dimmed for the pause, and the banner's white.
static void set_palette(int dimmed) {
    SDL_Color colours[17];
    for (int i = 0; i < 16; i++) {
        colours[i].r = uint8_t(dimmed ? raster_palette[i][0] * 2 / 5 : raster_palette[i][0]);
        colours[i].g = uint8_t(dimmed ? raster_palette[i][1] * 2 / 5 : raster_palette[i][1]);
        colours[i].b = uint8_t(dimmed ? raster_palette[i][2] * 2 / 5 : raster_palette[i][2]);
        colours[i].unused = 0;
    }
    colours[BANNER_INK] = SDL_Color{255, 255, 255, 0};
    SDL_SetPalette(sdlscreen, SDL_LOGPAL | SDL_PHYSPAL, colours, 0, 17);
}

static void fill_banner(int x, int y, int width, int height, int ink) {
    for (int row = 255 - y; row < 255 - y + height; row++)
        for (int col = x; col < x + width; col++) pixels[row][col] = ink ? BANNER_INK : 0;
}

void RepaintWindow(int paused_picture) {
    set_palette(paused_picture);
    if (!paused_picture) {
        show_picture();
        return;
    }
    // The banner (or the table of the best games) goes into the picture for this one copy only:
    // the core's drawing toggles what is in the picture, so what lies under it is put back right
    // after.
    static uint8_t under[PICTURE_HEIGHT][PICTURE_WIDTH];
    std::memcpy(under, pixels, sizeof pixels);
    HeldBanner(fill_banner);
    show_picture();
    std::memcpy(pixels, under, sizeof pixels);
}

// SDL 1.2 as a layer over SDL 2 (sdl12-compat, version 1.2.50 on) shows the surface through a
// renderer whatever its size, and presenting a window-sized surface costs it a conversion and
// an upload of every pixel. Given a surface of 320 x 240 and asked to scale the window, it
// enlarges on the renderer instead: about a third of the cost at scale 2 and a sixth at
// scale 9, measured with bench/present_floor. Nearest-pixel scaling keeps the blocks sharp.
// The classic SDL 1.2 cannot scale, and gets a surface of the window's size.
static void choose_surface_scale() {
    const SDL_version *v = SDL_Linked_Version();
    bool compat = v->major == 1 && v->minor == 2 && v->patch >= 50;
    surface_scale = compat ? 1 : scale;
    present_whole = compat;
    if (!compat) return;
    // Scale 1 too: it may follow an earlier choice when the window had to shrink to fit.
    char factor[2] = {char('0' + scale), 0};
    setenv("SDL12COMPAT_WINDOW_SCALING", factor, 1);
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
}

// Entered from the SDL layer's entry shim (main), with the program's arguments.
int SDL_main(int argc, char **argv) {
    if (int status = parse_args(argc, argv); status >= 0) return status;
    // SDL takes its scaling method and renderer when it starts, and the enlargement when the
    // window opens.
    choose_surface_scale();
    choose_present(present_way);
    start_sdl();
    end_present_probe();

    int height = aspect_hack ? 240 : 256;
    scale = window_scale(scale, height, fullscreen);
    choose_surface_scale();
    sdlscreen = open_window(320 * surface_scale, height * surface_scale, 8,
                            fullscreen ? SDL_FULLSCREEN : 0);
    set_palette(0);
    SDL_ShowCursor(SDL_DISABLE);

    std::atexit(report_skipped);

    init_sound();
    init_input();
    return run_sdl_session();
}

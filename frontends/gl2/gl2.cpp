// coopwell-gl2: the playfield as small 3D models under a camera that can turn, lit by a
// head-light once it turns. Draws through a GLSL program by default (OpenGL 2.0), or the
// fixed-function pipeline with option "s" (any OpenGL 1.1 driver).
#include "gl2.h"

#include "coopwell.h"
#include "replay.h"
#include "sdl_layer.h"

const RasterOps *raster = nullptr;
// The scene is drawn whole every frame from the map: no background to keep.
void RenderBackground() {}

int scale = 2;
static int fullscreen = 0;
int shaders = 1;
static SDL_Surface *sdlscreen;

// False when the program is only to show its help.
static bool parse_args(int argc, char **argv) {
    return parse_common_args(
        argc, argv, &scale, &fullscreen, 's', &shaders,
        "Usage: coopwell -123456789fs\n"
        "Options: 1 to 9 window scale (320x240 times it, 2 by default), f full screen,\n"
        "         s without shaders (fixed-function OpenGL), h this help\n"
        "Camera: hold o for a spinning view, i a turned view and back, f h turn it, t g tilt it");
}

int SDL_main(int argc, char **argv) {
    if (!parse_args(argc, argv)) return 0;
    // The scene is drawn at the window's size already: sdl12-compat's OpenGL scaling would
    // only add a clear and a copy of the whole window to every frame.
    prefer_env("SDL12COMPAT_OPENGL_SCALING", "0");
    start_sdl();

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Ask for a depth buffer explicitly: not every driver gives one by default.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    scale = window_scale(scale, 240, fullscreen);
    sdlscreen =
        open_window(320 * scale, 240 * scale, 32, SDL_OPENGL | (fullscreen ? SDL_FULLSCREEN : 0));
    SDL_ShowCursor(SDL_DISABLE);
    init_sound();
    init_input();
    InitGL();
    // In full screen the window is larger than the scene's viewport.
    fit_viewport(scale * 320, scale * 240);
    return run_sdl_session();
}

// coopwell-gl: the game drawn through fixed-function OpenGL as textured quads cut from one
// atlas texture. This file holds everything that talks to GL and the program entry; what to
// draw is decided in scene.cpp and atlas.cpp.
#include "gl.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "coopwell.h"
#include "replay.h"
#include "sdl_layer.h"

// Every frame is redrawn in full from the globals: no drawing callbacks.
const RasterOps *raster = nullptr;

static int scale = 2;
static int fullscreen = 0;
static SDL_Surface *sdlscreen = nullptr;

unsigned int tex_handle = 0;

// ---- the atlas texture ----------------------------------------------------------------------

void FinishTextures() {
    GLuint handle = 0;
    glGenTextures(1, &handle);
    tex_handle = handle;
    glBindTexture(GL_TEXTURE_2D, handle);
    // Nearest: one texel per playfield unit, and no bleeding from the neighbours in the atlas.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ATLAS_SIZE, ATLAS_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex_buffer);
    if (glGetError() != GL_NO_ERROR) die("Failed to load texture\n");
    // It stays bound for the whole run: nothing else is ever drawn from.
}

void LoadTextures() {
    PackTextures();
    FinishTextures();
}

// ---- drawing ----------------------------------------------------------------------------------

void RenderSprite(const GlTexture *e, float x, float y) {
    glBegin(GL_QUADS);
    glTexCoord2f(e->left, e->top);
    glVertex2f(x, y);
    glTexCoord2f(e->left, e->bottom);
    glVertex2f(x, y - e->height);
    glTexCoord2f(e->right, e->bottom);
    glVertex2f(x + e->width, y - e->height);
    glTexCoord2f(e->right, e->top);
    glVertex2f(x + e->width, y);
    glEnd();
}

void RenderScene() {
    static_assert(sizeof(SceneVert) == 16, "the batch is drawn with a 16-byte stride");
    if (scene_verts == 0) return;  // nothing built yet: scene_array may still be null
    glVertexPointer(2, GL_FLOAT, sizeof(SceneVert), &scene_array[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SceneVert), &scene_array[0].u);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_QUADS, 0, scene_verts);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void RenderBackground() {
    BuildBackground();
}

static void DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    RenderScene();
    // The players' digits and hats come first, then everything else that changes in play;
    // later quads are drawn over earlier ones.
    EmitFrameSprites(RenderSprite);
}

static void Present() {
    SDL_GL_SwapBuffers();
    if (glGetError() != GL_NO_ERROR) die("Error rendering frame\n");
}

void RenderFrame() {
    DrawFrame();
    Present();
}

// Every frame is drawn whole from the game state already.
void RedrawGame() {
    RenderFrame();
}

static void FillBanner(int x, int y, int width, int height, int ink) {
    const float c = ink ? 1.0f : 0.0f;
    glColor4f(c, c, c, 1.0f);
    glVertex2f(x, y);
    glVertex2f(x, y - height);
    glVertex2f(x + width, y - height);
    glVertex2f(x + width, y);
}

void RepaintWindow(int paused_picture) {
    // The window may have changed size (full screen and back).
    fit_viewport(scale * 320, scale * 240);
    DrawFrame();
    if (paused_picture) {
        // The picture dimmed under a half-dark veil, and the banner over it, untextured.
        glDisable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        glColor4f(0, 0, 0, 0.6f);
        glVertex2f(0, 0);
        glVertex2f(160, 0);
        glVertex2f(160, 240);
        glVertex2f(0, 240);
        HeldBanner(FillBanner);
        glEnd();
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
    }
    Present();
}

// ---- program entry ----------------------------------------------------------------------------

// False when the program is only to show its help.
static bool parse_args(int argc, char **argv) {
    int no_extra = 0;  // coopwell-gl has no option of its own
    return parse_common_args(
        argc, argv, &scale, &fullscreen, 0, &no_extra,
        "Usage: coopwell -123456789f\n"
        "Options: 1 to 9 window scale (320x240 times it, 2 by default), f full "
        "screen, h this help");
}

static void InitGL() {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 0);

    LoadTextures();

    fit_viewport(scale * 320, scale * 240);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 160, 0, 240, 1, -1);
    // Model-view, texture environment and colour keep their defaults (identity, modulate,
    // white), so texels show in their own colours.
}

int SDL_main(int argc, char **argv) {
    if (!parse_args(argc, argv)) return 0;
    // The picture is drawn at the window's size already: sdl12-compat's OpenGL scaling would
    // only add a clear and a copy of the whole window to every frame.
    prefer_env("SDL12COMPAT_OPENGL_SCALING", "0");
    start_sdl();

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    scale = window_scale(scale, 240, fullscreen);
    sdlscreen =
        open_window(320 * scale, 240 * scale, 32, SDL_OPENGL | (fullscreen ? SDL_FULLSCREEN : 0));
    SDL_ShowCursor(SDL_DISABLE);

    init_sound();
    init_input();
    InitGL();

    return run_sdl_session();
}

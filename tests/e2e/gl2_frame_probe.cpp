// Draws frames of coopwell-gl2's real scene in a real OpenGL window and checks what only a live
// context can show: a late frame advances the camera but draws and presents nothing, and the
// fixed-function path draws the same picture as the shaders. Run by gl2_frames_test.sh in Xvfb.
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "coopwell.h"
#include "gl2.h"
#include "matrix.h"
#include "sdl_layer.h"

const RasterOps *raster = nullptr;
void PollKeys() {}
int scale = 1;
int shaders = 1;

// Counts the frames presented: the probe is linked with --wrap=SDL_GL_SwapBuffers.
static int swaps = 0;
extern "C" void __real_SDL_GL_SwapBuffers();
extern "C" void __wrap_SDL_GL_SwapBuffers() {
    swaps++;
    __real_SDL_GL_SwapBuffers();
}

static int failures = 0;
static void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    }
}

// What the frame drew. The read buffer is left as the context has it: SDL's 1.2 layer may draw
// into a framebuffer object of its own, which has no front and back to name.
static std::vector<unsigned char> read_frame() {
    std::vector<unsigned char> p(320 * 240 * 4);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    check(glGetError() == GL_NO_ERROR, "reading the frame back");
    return p;
}

static int count_colour(const std::vector<unsigned char> &p, int r, int g, int b) {
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] == r && p[i + 1] == g && p[i + 2] == b;
    return n;
}

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "no SDL\n"), 2;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (!SDL_SetVideoMode(320, 240, 32, SDL_OPENGL)) return std::fprintf(stderr, "no window\n"), 2;
    InitGL();
    start_game();
    SetupLevel();
    LoadLevel();
    StartLevel();

    // A punctual frame draws the map and presents it.
    skip_frame = 0;
    RenderFrame();
    check(swaps == 1, "a punctual frame is presented");
    check(count_colour(read_frame(), 0, 255, 0) > 1000, "a punctual frame shows the walls");

    // A late frame in the spinning view: the camera turns, nothing is drawn or swapped.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    projection_mode = 1;
    rotate_x = rotate_y = 0;
    skip_frame = 1;
    RenderFrame();
    check(rotate_x == -0.05f && rotate_y == 0.005f, "a late frame still turns the camera");
    check(count_colour(read_frame(), 255, 0, 0) == 320 * 240, "a late frame draws nothing");
    check(swaps == 1, "a late frame presents nothing");

    // The fixed-function path draws the picture the shaders draw.
    projection_mode = 0;
    skip_frame = 0;
    shaders = 1;
    RenderFrame();
    const std::vector<unsigned char> with_shaders = read_frame();
    // As with option "s": no program in use (this probe built one for the shader path).
    shaders = 0;
    glUseProgram(0);
    RenderFrame();
    const std::vector<unsigned char> fixed = read_frame();
    int differ = 0;
    for (size_t i = 0; i < fixed.size(); i += 4)
        differ += fixed[i] != with_shaders[i] || fixed[i + 1] != with_shaders[i + 1] ||
                  fixed[i + 2] != with_shaders[i + 2];
    // Edge pixels may round differently between the two pipelines; the picture is the same.
    check(differ < 320 * 240 / 200, "the fixed-function path draws the same picture");
    check(count_colour(fixed, 0, 255, 0) > 1000, "the fixed-function path shows the walls");

    SDL_Quit();
    if (failures) return 1;
    std::puts("PASS");
    return 0;
}

// Frame time of coopwell-gl2's 3D scene: the first layout with its ducks and farmer, drawn into
// a 640 x 480 window (scale 2) and finished, on the shader path and the fixed-function path, in
// the flat view and in a turned view lit by the head-light.
// Needs a display; under Xvfb with Mesa's software OpenGL:
//   xvfb-run -s "-screen 0 1024x768x24 +extension GLX" build/bench/bench_gl2
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <string>

#include "coopwell.h"
#include "gl2.h"
#include "sdl_layer.h"

// The parts of a front-end that the benchmark does not use: the game loop never runs.
const RasterOps *raster = nullptr;
void PollKeys() {}
void RenderFrame() {}
void RenderBackground() {}

int scale = 2;
int shaders = 1;

static bool OpenWindow() {
    static int opened = -1;
    if (opened < 0) {
        opened = 0;
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
            if (SDL_SetVideoMode(320 * scale, 240 * scale, 32, SDL_OPENGL)) {
                InitGL();  // with the shaders built, so both paths can be timed
                start_game();
                SetupLevel();
                LoadLevel();
                StartLevel();
                opened = 1;
            }
        }
    }
    return opened == 1;
}

static void BM_SceneFrame(benchmark::State &state) {
    if (!OpenWindow()) {
        state.SkipWithError("no OpenGL window (is there a display?)");
        return;
    }
    shaders = static_cast<int>(state.range(0));
    if (!shaders) glUseProgram(0);
    // The flat view, or the hand-turned view lit by the head-light.
    Camera camera;
    camera.view = static_cast<int>(state.range(1));
    camera.turn = camera.tilt = camera.view == VIEW_FLAT ? 0.0f : 0.4f;
    for (auto _ : state) {
        DrawScene(camera);
        SDL_GL_SwapBuffers();
        glFinish();
    }
    state.SetLabel(std::string(shaders ? "shaders" : "fixed function") +
                   (camera.view == VIEW_FLAT ? ", flat" : ", turned"));
}
BENCHMARK(BM_SceneFrame)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();

// coopwell-gl2's side of a frame: the camera moved on, what to show decided, and the picture
// presented. The scene (gl2_scene.cpp) only draws what it is given.
#include <GL/glew.h>

#include "coopwell.h"
#include "gl2.h"
#include "sdl_layer.h"

// The camera the input layer's keys set (sdl_layer.h).
static Camera input_camera() {
    Camera camera;
    camera.view = projection_mode;
    camera.turn = rotate_x;
    camera.tilt = rotate_y;
    return camera;
}

// The picture as it stands, held (dimmed, under its banner) or not, to the window.
static void show_picture(bool held) {
    DrawScene(input_camera());
    if (held) DrawHeldOverlay();
    SDL_GL_SwapBuffers();
    if (glGetError() != GL_NO_ERROR) die("Error rendering frame\n");
}

void RenderFrame() {
    // The camera moves on at every frame, drawn or not.
    const Camera next = NextCamera(input_camera());
    rotate_x = next.turn;
    rotate_y = next.tilt;
    // A late frame costs no drawing, which lets a slow machine keep the game's pace.
    if (skip_frame) return;
    show_picture(false);
}

void RepaintWindow(int paused_picture) {
    // The window may have changed size (full screen and back).
    fit_viewport(scale * 320, scale * 240);
    // The next frame, which runs at once after a hold, draws everything anyway. A picture shown
    // again while the game is held leaves the camera where it is.
    if (paused_picture) show_picture(true);
}

// Every frame is drawn whole from the game state already.
void RedrawGame() {
    RenderFrame();
}

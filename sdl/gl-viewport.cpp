// The viewport of the two OpenGL programs: their picture as large as the window allows, in its
// own shape, centred; black borders in full screen.
#include <GL/gl.h>
#include <GL/glx.h>

#include "sdl_layer.h"

void fit_viewport(int width, int height) {
    // The window's real size: in full screen it is the screen's, larger than the picture asked
    // for. sdl12-compat's own OpenGL scaling (an extra copy of every frame) is off, so the
    // picture is fitted here.
    unsigned int w = unsigned(width), h = unsigned(height);
    Display *display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (display && drawable) {
        glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
        glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    }
    int box[4];
    fitted_box(width, height, int(w), int(h), box);
    glViewport(box[0], box[1], box[2], box[3]);
}

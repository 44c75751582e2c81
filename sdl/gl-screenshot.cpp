// The two OpenGL programs' half of a screenshot: the window's pixels as shown, and the flash.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xutil.h>

#include "sdl_layer.h"

bool ScreenshotPixels(std::vector<uint8_t> *rgb, int *width, int *height) {
    // What the window shows, from the X server: OpenGL's front buffer reads back black on some
    // drivers (Mesa's software ones among them), and the back buffer is undefined after a swap.
    Display *display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, drawable, &attributes)) return false;
    const int w = attributes.width, h = attributes.height;
    XImage *image =
        XGetImage(display, drawable, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return false;
    // Each channel's bits, wherever the visual keeps them, scaled to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return uint8_t(0);
        int shift = 0;
        while (!((mask >> shift) & 1)) shift++;
        const unsigned long max = mask >> shift;
        return uint8_t(((pixel & mask) >> shift) * 255 / max);
    };
    rgb->resize(size_t(w) * size_t(h) * 3);
    uint8_t *out = rgb->data();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            *out++ = channel(p, image->red_mask);
            *out++ = channel(p, image->green_mask);
            *out++ = channel(p, image->blue_mask);
        }
    XDestroyImage(image);
    *width = w;
    *height = h;
    return true;
}

void FlashWindow() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    SDL_GL_SwapBuffers();
}

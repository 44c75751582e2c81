// Screenshots (F12): the window's picture as a PNG in the player's pictures folder, named by the
// date and time, never in place of another file; a short white flash says it was taken.
#include <cstdio>
#include <string>
#include <vector>

#include "pictures.h"
#include "png_write.h"
#include "sdl_layer.h"

void take_screenshot(int paused_picture) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string path, error;
    if (!ScreenshotPixels(&rgb, &width, &height)) {
        std::fputs("screenshot: the window's picture cannot be read\n", stderr);
        return;
    }
    const std::vector<uint8_t> png = png::Encode(rgb.data(), width, height, 3, &error);
    if (png.empty() || !pictures::save("png", png.data(), png.size(), &path, &error)) {
        std::fprintf(stderr, "screenshot not saved: %s\n", error.c_str());
        return;
    }
    std::fprintf(stderr, "screenshot: %s\n", path.c_str());
    // The flash, then the picture again (the time it takes is caught up like any late frame).
    FlashWindow();
    SDL_Delay(80);
    RepaintWindow(paused_picture);
}

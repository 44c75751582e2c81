// coopwell-gl2's picture without a window: an OpenGL context of Mesa's through EGL on no display
// at all (the surfaceless platform), drawing into a framebuffer object that is read back.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// Opens the context and a width x height picture to draw in, and sets coopwell-gl2's scene up
// in it. False, with what is missing in *missing (one line), when no such context can be had.
bool open_offscreen_gl(int width, int height, std::string *missing);
// The picture drawn, as 8-bit RGB rows from the top (OpenGL's rows go upward).
void read_offscreen_picture(uint8_t *rgb);

}  // namespace render

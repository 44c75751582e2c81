// PNG output for the tools that paint pictures (the sprite sheet, the desktop icon), with no
// compression library: the image data goes into stored (uncompressed) deflate blocks, which
// every PNG reader takes.
#pragma once

#include <cstdint>
#include <vector>

namespace png {

// A PNG of `width` x `height` pixels of 8-bit samples, rows from the top, `channels` samples a
// pixel: 3 for RGB, 4 for RGBA (straight, not premultiplied, alpha).
std::vector<uint8_t> Encode(const uint8_t *samples, int width, int height, int channels);

// Encodes the picture and writes it to `path`. On failure says "PROGRAM: cannot write PATH:
// reason" on standard error and returns false.
bool Write(const char *path, const uint8_t *samples, int width, int height, int channels,
           const char *program);

}  // namespace png

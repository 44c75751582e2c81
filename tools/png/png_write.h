// PNG output through libpng, compressed: the tools that paint pictures (the sprite sheet, the
// desktop icon) and the window programs' screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png {

// A PNG of `width` x `height` pixels of 8-bit samples, rows from the top, `channels` samples a
// pixel: 3 for RGB, 4 for RGBA (straight, not premultiplied, alpha). Empty on failure (out of
// memory), with libpng's reason in *error when given.
std::vector<uint8_t> Encode(const uint8_t *samples, int width, int height, int channels,
                            std::string *error = nullptr);

// Puts `size` bytes into `path` whole or not at all, through files::write_file: written to a
// temporary file beside it, flushed to the disk, read back and renamed over it; a target that
// is not a regular file is refused. With `replace` false an existing `path` is never
// touched (the rename becomes a link that fails when the name is taken). On failure returns
// false with the reason in *error ("cannot write PATH: reason").
bool WriteFile(const char *path, const uint8_t *data, size_t size, bool replace,
               std::string *error);

// Encodes the picture and writes it to `path` as WriteFile does, replacing any file there. On
// failure says "PROGRAM: cannot write PATH: reason" on standard error and returns false.
bool Write(const char *path, const uint8_t *samples, int width, int height, int channels,
           const char *program);

}  // namespace png

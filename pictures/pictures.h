// Where the game's screenshots go and what they are called: $XDG_PICTURES_DIR/coopwell (the
// folder `xdg-user-dir PICTURES` names, else ~/Pictures/coopwell), one file per shot named by
// the date and time, never in place of another file. The window programs save PNGs there,
// coopwell-curses its screen as text with its colours.
#pragma once

#include <cstddef>
#include <string>

namespace pictures {

// The folder, made when missing. On failure returns "" with the reason in *error.
std::string folder(std::string *error);

// Saves `size` bytes as FOLDER/coopwell-YYYY-MM-DD-HHMMSS.EXTENSION (-2, -3, ... after the time
// for more in the same second), written whole or not at all. Returns true with the file's name
// in *path, or false with the reason in *error.
bool save(const char *extension, const void *data, size_t size, std::string *path,
          std::string *error);

}  // namespace pictures

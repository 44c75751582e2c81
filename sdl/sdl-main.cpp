// The program entry point. SDL 1.2 on Linux has no entry shim of its own, so this is it: each
// front-end supplies SDL_main. Kept in a file of its own so that a program that defines main
// itself simply does not pull this one in.
#include <cstring>

#include "files.h"
#include "sdl_layer.h"
#include "session.h"

int main(int argc, char **argv) {
    // Before SDL or the recording opens anything.
    files::keep_standard_descriptors_open();
    // --players is every SDL program's; its value never reaches the one-letter options.
    const char *slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char *program = slash ? slash + 1 : argc > 0 ? argv[0] : "coopwell";
    if (!take_players_option(argc, argv, program)) return 2;
    return SDL_main(argc, argv);
}

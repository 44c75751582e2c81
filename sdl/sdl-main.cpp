// The program entry point. SDL 1.2 on Linux has no entry shim of its own, so this is it: each
// front-end supplies SDL_main. Kept in a file of its own so that a program that defines main
// itself simply does not pull this one in.
#include "files.h"
#include "sdl_layer.h"

int main(int argc, char **argv) {
    // Before SDL or the recording opens anything.
    files::keep_standard_descriptors_open();
    return SDL_main(argc, argv);
}

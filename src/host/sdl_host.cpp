// The SDL2 host: runs the program in a desktop window with keyboard, mouse and
// sound. Being filled in; for now it only runs the program.
#include "host/sdl_host.h"

#include "app/main.h"

int sdl_host_run(int argc, char** argv) { return pixor_main(argc, argv); }

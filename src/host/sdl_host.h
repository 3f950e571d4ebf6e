// The SDL2 host: the program in a desktop window with keyboard, mouse and sound.
#pragma once

// Runs the program in a window; returns the exit status.
int sdl_host_run(int argc, char** argv);

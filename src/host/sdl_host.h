// The SDL2 host: the program in a desktop window with keyboard, mouse and sound.
#pragma once

// Runs the program in a window; returns the exit status.
int sdl_host_run(int argc, char** argv);

// The two halves of sdl_host_run around the program, for tests that drive the
// host in-process: open installs the host (the window appears at the first
// graphics mode set), close removes the window and shuts SDL down.
void sdl_host_open();
void sdl_host_close();

// A private X server for the window tests, and xdotool to drive it.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts Xvfb on a display number it picks itself, with extra_args before its
// screen; the server dies with the test process, even when that crashes.
// Returns its pid, or -1, and the display name (":N") in display.
pid_t xvfb_start(const std::vector<std::string>& extra_args, std::string& display);
void xvfb_stop(pid_t pid);

// Runs xdotool on the display (empty: the one in DISPLAY) with a time limit;
// its output without the trailing line end, or "" when it failed.
std::string xdotool(const std::string& display, const std::string& args);

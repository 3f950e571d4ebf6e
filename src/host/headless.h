// The headless host: runs the program against a script of input lines (see the
// README), with a virtual clock, PNG shots and an optional trace file.
#pragma once

// Runs the program under the script named by PIXOR_SCRIPT; returns the exit status.
int headless_host_run(int argc, char** argv);

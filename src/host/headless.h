// The headless host: runs the program against a script of input lines (see the
// README), with a virtual clock, PNG shots and an optional trace file.
#pragma once

// Runs the program under the script named by PIXOR_SCRIPT; returns the exit status.
int headless_host_run(int argc, char** argv);

#include <cstddef>

// In-process use by tests and benchmarks: parses the script text and installs
// the headless host (no trace, no PNG shots unless the script asks). Returns
// false with the line number and reason in error when the script is bad.
bool headless_start(const char* script_text, char* error, size_t error_size);
bool headless_script_done();  // every input line has been applied
void headless_stop();         // uninstalls the host

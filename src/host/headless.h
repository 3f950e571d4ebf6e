// The headless host: runs the program against a script of input lines (see the
// README), with a virtual clock, PNG shots and an optional trace file.
#pragma once
#include <cstddef>

// Runs the program under the script named by PIXOR_SCRIPT, with the trace of
// PIXOR_TRACE and the heap limit of PIXOR_HEAP_LIMIT; returns the exit status
// (2 for a bad script or setting, before the program starts).
int headless_host_run(int argc, char** argv);

// In-process use by tests and benchmarks: checks the script text whole, keeps a
// copy to read as the run goes and installs the headless host (no trace, no PNG
// shots unless the script asks). Returns false with the line number and reason
// in error when the script is bad.
// As in a run of the binary, a poll that finds the script used up ends the
// process with status 3, and a program that reads its input a million times
// without a shift-state read ends it with status 4: tests stop polling once
// headless_script_done, or check those ends in a death test.
bool headless_start(const char* script_text, char* error, size_t error_size);
bool headless_script_done();  // every input line has been applied
void headless_stop();         // uninstalls the host and closes the trace

// Appends the trace lines of the platform events to path from now on.
bool headless_open_trace(const char* path);

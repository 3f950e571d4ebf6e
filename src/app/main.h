// Start-up, the main menu loop and shut-down.
#pragma once
#include <cstdint>

#include "platform/dos_file.h"

extern const char main_title[];

// The program itself: returns the exit status (255 after a fatal start-up error).
int pixor_main(int argc, char** argv);
// The interrupt 24h handler: disk errors fail the request, others abort.
CriticalAction on_critical_error(uint16_t ax);
// Puts every module of the program back to its start values (the buffers
// forgotten), so that a second run in one process (tests) begins like the
// first; the platform belongs to the host and stays.
void reset_program_modules();
// Called at every pass of the main menu loop, after the bar and before the
// command is read, so that a test can look at the program between commands.
// Null unless a test sets it.
extern void (*main_menu_observer)();

// DOS program execution: "command.com" stands for the host's command
// interpreter, run in the terminal Pixor was started from and waited for.
#pragma once
#include <cstdint>

// Runs the program and waits; returns its exit status or -1 when it did not run.
int16_t dos_exec(const char* program, const char* arg0);

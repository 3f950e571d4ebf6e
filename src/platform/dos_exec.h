// DOS program execution: "command.com" stands for the host's command
// interpreter, run in the terminal Pixor was started from and waited for.
#pragma once
#include <cstdint>

// Runs the program and waits; returns its exit status or -1 when it did not run.
// Only "command.com" (in any case, without a directory) exists: it is the
// installed host's run_shell. Nothing is looked up in the current directory.
int16_t dos_exec(const char* program, const char* arg0);

// False on a host without a command interpreter (a web page), where
// "command.com" cannot run at all.
bool dos_has_shell();

// For hosts with a terminal: runs the user's shell ($SHELL when it is an
// absolute path, else /bin/sh) with the terminal's input and output and waits
// for it. Returns its exit status (128 + the signal when one ended it), or -1
// when it could not be started.
int dos_run_host_shell();

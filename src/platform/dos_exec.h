// DOS program execution: "command.com" stands for the host's command
// interpreter, run in the terminal Pixor was started from (or in a terminal
// window of its own) and waited for.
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

// What a host's shell gives when it found no terminal to run in.
inline constexpr int DOS_EXEC_NO_TERMINAL = -2;

// True when standard input is a terminal and Pixor is in its foreground, so a
// shell can take it over.
bool dos_terminal_in_foreground();

// For hosts on a desktop: the shell of dos_run_host_shell in the terminal in
// the foreground, else in a terminal window of its own ($TERMINAL, a command
// name, else x-terminal-emulator), waited for until the shell itself ends
// (some terminals hand their window to a server and return at once).
// Returns the shell's status as dos_run_host_shell does, or
// DOS_EXEC_NO_TERMINAL when no terminal could run it.
int dos_run_desktop_shell();

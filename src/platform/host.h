// What a host (the SDL2 window or the headless script runner) provides to the
// platform layer. One table of plain functions, installed once at start.
#pragma once
#include <cstdint>

struct HostOps {
  void (*poll)();                    // at every BIOS shift-state read: deliver pending input
  void (*delay_ms)(uint32_t ms);     // a wait; the headless host only advances its clock
  void (*speaker)(uint16_t hz);      // PC speaker tone at hz, 0 switches it off
  void (*video_mode)(uint8_t mode);  // after every BIOS mode set
  int (*run_shell)();                // the command interpreter, waited for; null: the host has none
  // The program's document: its name ("" before it has one) and 1 while it
  // has changes not saved; told at the start and whenever either changes.
  // Null: the host shows neither.
  void (*document)(const char* name, int16_t changed);
};

// The silent default: no input, no waiting, no sound, no shell (run_shell
// gives -1), no document shown. Tests, benchmarks and fuzzers copy it and
// replace what they watch.
extern const HostOps host_silent;

// Installs ops (null restores host_silent). Also removes any read watch.
void host_install(const HostOps* ops);
const HostOps& host();

// The input services call host_poll at a shift-state read and while waiting
// for a key, and host_input_read at every other read (key check, mouse
// status). A host may watch those other reads: on_limit runs when `reads` of
// them come in a row without a poll, which means that the program waits on
// input without ever reaching the shift state, where a script moves on.
void host_poll();
void host_input_read();
void host_watch_reads(uint32_t reads, void (*on_limit)());  // reads 0: no watch

// Ending from outside. A host catches SIGTERM, SIGHUP and SIGINT at start
// (which also remembers the start folder for rescue.h); the handler only
// notes the signal. The next host_poll then saves the program's changed work
// and ends the process as the signal would (rescue_and_end). A signal ignored
// when Pixor started (nohup) stays ignored.
void host_catch_end_signals();
void host_release_end_signals();  // the default handlers again
int host_end_requested();         // the signal that asks for the end, 0 while none
// Readable once an end has been asked for: for a host that sleeps where a
// signal does not wake it, so that it can wake itself. -1 before catching.
int host_end_wake_fd();

// Saving the work of a program that is ended from outside (a signal, the
// display going away) while its font has changes: the font goes beside its
// file as NAME.save, and the file itself is left as it was.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

// What there is to save: the font's bytes in its file's own format and the
// name of its file as the program holds it ("" before it has one). A size of
// 0 means no changes: nothing is written.
struct RescueWork {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  const char* name = "";
};
using RescueSource = RescueWork (*)();

// The program names its source once at start; null: nothing to save.
void rescue_set_source(RescueSource source);

// Hosts, at start: the current folder is where pixor.save goes.
void rescue_remember_start_folder();

// Writes bytes as NAME.save beside the file that name stands for (DOS names
// as dos_open matches them), or pixor.save in the start folder when name is
// "" or nothing can be written beside it; NAME.save.1, .2, ... when the name
// is taken. Goes through safe_replace; written gets the path (PATH_MAX
// bytes). False, with errno, when nothing could be written.
bool rescue_write(const uint8_t* bytes, size_t size, const char* name, char* written);

// Saves the source's work, says on standard error where it went, and ends the
// process: as the signal would, or with status 1 for signal 0 (the display
// went away).
[[noreturn]] void rescue_and_end(int signal);

// At start with the font's name: one line on standard error when a rescue of
// it exists that is newer than the file (or the file is gone).
void rescue_note_newer(const char* name);

// The File menu: loading and saving font files, the command shell, Quit and
// Initialize; owns the current file name.
#pragma once
#include <cstdint>

inline constexpr int FILE_NAME_BYTES = 64;

extern char file_name[FILE_NAME_BYTES];

int16_t file_menu();  // 1 when Quit was confirmed
int16_t file_load();  // 1 when a font was read
// Loads the font named on the command line, whatever the length of its path;
// a name that cannot be used leaves file_name empty. 1 when a font was read.
int16_t file_load_named(const char* name);
int16_t file_save();  // 1 when the font was written

void file_menu_reset_state();  // the module's start values

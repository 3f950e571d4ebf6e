// The File menu: loading and saving font files, the command shell, Quit and
// Initialize, on the document (editor/document.h), which owns the name.
#pragma once
#include <cstdint>

int16_t file_menu();  // 1 when Quit was confirmed
// Loads the document's name, or asks for one when it has none; 1 when a font was read.
int16_t file_load();
// Loads the font named on the command line, whatever the length of its path;
// a name that cannot be used leaves the name empty. 1 when a font was read.
int16_t file_load_named(const char* name);
int16_t file_save();  // 1 when the font was written

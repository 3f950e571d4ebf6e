// Fixtures shared by the test binaries: putting the modules of the program and
// the platform back to their start values, level by level of the stack, and
// the three work buffers. Each test program calls the reset of its own level,
// which resets every level below it too.
#pragma once

// Start values everywhere up to the level, no host installed.
void reset_platform_state();
void reset_ui_state();       // gfx, input and ui too, with save_under allocated and clear
void reset_font_state();     // and font, with the canvas allocated and clear
void reset_editor_state();   // and editor, with scratch allocated and clear
void reset_program_state();  // every module of the program
